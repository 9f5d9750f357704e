// @ts-check
// The studio's undo: each step keeps what it changed, never a copy of the
// map, and the steps kept are bounded in number and in bytes. The map is
// {rows, cols, cells: Int16Array (row by row), origin: Int32Array (each
// row's row in the file as opened, -1 for a new one)}; a step applied to
// the map it was made from gives the next map, byte for byte, and its
// 'before' side gives the map back.
// Used by the studio page and by its unit tests in Node (no DOM).

const MaxBytes = 64 << 20;  // what all steps kept may hold together
const MaxSteps = 500;
const StepOverhead = 64;    // an estimate of a step object's own bytes

// ---- Steps --------------------------------------------------------------------------
// {kind: 'cells', at, before, after}: the cells' indexes (Int32Array) and
//   their codes before and after (Int16Array).
// {kind: 'fill', r0, c0, r1, c1, value, before}: a rectangle (inclusive)
//   set to one code; before holds its old codes row by row.
// {kind: 'rowAdd', at}: row `at` copied below itself.
// {kind: 'rowRemove', at, codes, origin}: row `at` removed; its codes and
//   where it stood in the file come back with it.
// {kind: 'colAdd', at} and {kind: 'colRemove', at, codes}: the same for columns.
// {kind: 'resize', from: [rows, cols], to: [rows, cols], lost, lostOrigin}:
//   the map cut or grown at its bottom and right (new cells empty, 0);
//   lost holds the cells cut, row by row, lostOrigin the rows cut.
// Other kinds (the header's fields) are the page's own: the history keeps
// them, apply() leaves the map alone.

// The cells given (repeats once) set to value; null when none changes.
function cellsStep(map, indexes, value) {
  const cells = map.cells;
  const at = [...new Set(indexes)].filter((i) => cells[i] !== value);
  if (at.length === 0) return null;
  const before = Int16Array.from(at, (i) => cells[i]);
  return { kind: 'cells', at: Int32Array.from(at), before, after: new Int16Array(at.length).fill(value) };
}

// The rectangle between two corners (clipped to the map) set to value;
// null when it is off the map or already all of that code.
function fillStep(map, ra, ca, rb, cb, value) {
  const r0 = Math.max(0, Math.min(ra, rb)), r1 = Math.min(map.rows - 1, Math.max(ra, rb));
  const c0 = Math.max(0, Math.min(ca, cb)), c1 = Math.min(map.cols - 1, Math.max(ca, cb));
  if (r0 > r1 || c0 > c1) return null;
  const w = c1 - c0 + 1;
  const before = new Int16Array((r1 - r0 + 1) * w);
  let same = true;
  for (let r = r0; r <= r1; r++) {
    const row = map.cells.subarray(r * map.cols + c0, r * map.cols + c1 + 1);
    before.set(row, (r - r0) * w);
    if (same) for (let i = 0; i < w; i++) if (row[i] !== value) { same = false; break; }
  }
  if (same) return null;
  return { kind: 'fill', r0, c0, r1, c1, value, before };
}

// Rows and columns: null for one that is not on the map, or for the
// map's last row or column removed.
const isRow = (map, at) => Number.isInteger(at) && at >= 0 && at < map.rows;
const isColumn = (map, at) => Number.isInteger(at) && at >= 0 && at < map.cols;
const rowAddStep = (map, at) => (isRow(map, at) ? { kind: 'rowAdd', at } : null);
const colAddStep = (map, at) => (isColumn(map, at) ? { kind: 'colAdd', at } : null);
function rowRemoveStep(map, at) {
  if (!isRow(map, at) || map.rows < 2) return null;
  const codes = map.cells.slice(at * map.cols, (at + 1) * map.cols);
  return { kind: 'rowRemove', at, codes, origin: map.origin[at] };
}
function colRemoveStep(map, at) {
  if (!isColumn(map, at) || map.cols < 2) return null;
  return { kind: 'colRemove', at, codes: columnOf(map, at) };
}

// The cells given (each once) set to the codes given; null when none
// changes. indexes: numbers, values: the code of each.
function cellsToStep(map, indexes, values) {
  const at = [], after = [];
  for (let k = 0; k < indexes.length; k++) {
    if (map.cells[indexes[k]] !== values[k]) {
      at.push(indexes[k]);
      after.push(values[k]);
    }
  }
  if (at.length === 0) return null;
  const before = Int16Array.from(at, (i) => map.cells[i]);
  return { kind: 'cells', at: Int32Array.from(at), before, after: Int16Array.from(after) };
}

// The cells 4-connected to (row, col) with its code set to value (a
// bucket fill); null off the map or when the code is value already.
function floodStep(map, row, col, value) {
  const { rows, cols, cells } = map;
  if (!Number.isInteger(row) || !Number.isInteger(col) || row < 0 || col < 0 || row >= rows || col >= cols) return null;
  const from = cells[row * cols + col];
  if (from === value) return null;
  // A stack of cells to look at; seen marks the cells taken, which read
  // in order give the step's cells in order.
  const seen = new Uint8Array(rows * cols);
  const stack = new Int32Array(rows * cols);
  let top = 0, n = 0;
  const take = (j) => {
    if (!seen[j] && cells[j] === from) {
      seen[j] = 1;
      stack[top++] = j;
      n++;
    }
  };
  take(row * cols + col);
  while (top > 0) {
    const i = stack[--top], c = i % cols;
    if (i >= cols) take(i - cols);
    if (i + cols < cells.length) take(i + cols);
    if (c > 0) take(i - 1);
    if (c < cols - 1) take(i + 1);
  }
  const at = new Int32Array(n);
  for (let i = 0, k = 0; k < n; i++) if (seen[i]) at[k++] = i;
  return { kind: 'cells', at, before: new Int16Array(n).fill(from), after: new Int16Array(n).fill(value) };
}

// The cells of a straight line between two cells (both ends in), one per
// step along its longer axis.
function lineCells(r0, c0, r1, c1) {
  const n = Math.max(Math.abs(r1 - r0), Math.abs(c1 - c0));
  const out = [];
  for (let k = 0; k <= n; k++) {
    const f = n === 0 ? 0 : k / n;
    out.push([Math.round(r0 + (r1 - r0) * f), Math.round(c0 + (c1 - c0) * f)]);
  }
  return out;
}
// The line's cells on the map set to value.
function lineStep(map, r0, c0, r1, c1, value) {
  const at = lineCells(r0, c0, r1, c1).filter(([r, c]) => r >= 0 && c >= 0 && r < map.rows && c < map.cols)
    .map(([r, c]) => r * map.cols + c);
  return cellsStep(map, at, value);
}

// ---- Pieces of a map: copy, paste, move ----------------------------------------------
// A piece is {rows, cols, cells: Int16Array}; as text, rows of the codes
// as the map writes them (two characters each), one line a row.
function pieceOf(map, r0, c0, r1, c1) {
  const rows = r1 - r0 + 1, cols = c1 - c0 + 1;
  const cells = new Int16Array(rows * cols);
  for (let r = 0; r < rows; r++) cells.set(map.cells.subarray((r0 + r) * map.cols + c0, (r0 + r) * map.cols + c1 + 1), r * cols);
  return { rows, cols, cells };
}
const pairText = (c) => (c >= 0 ? String(c).padStart(2, '0') : String(c));
function pieceText(piece) {
  const lines = [];
  for (let r = 0; r < piece.rows; r++) {
    lines.push(Array.from(piece.cells.subarray(r * piece.cols, (r + 1) * piece.cols), pairText).join(''));
  }
  return lines.join('\n');
}
// The piece a text stands for, or null: rows of equal length, each code
// two digits (00 to 99) or a minus and a digit.
function pieceOfText(text) {
  const lines = String(text).replace(/\r/g, '').split('\n');
  while (lines.length && lines[lines.length - 1] === '') lines.pop();
  if (lines.length === 0 || lines[0].length === 0 || lines[0].length % 2) return null;
  const cols = lines[0].length / 2, rows = lines.length;
  if (cols > 1023 || rows * cols > (4 << 20)) return null;
  const cells = new Int16Array(rows * cols);
  for (let r = 0; r < rows; r++) {
    if (lines[r].length !== 2 * cols || !/^(?:\d\d|-\d)+$/.test(lines[r])) return null;
    for (let c = 0; c < cols; c++) cells[r * cols + c] = Number(lines[r].substr(2 * c, 2));
  }
  return { rows, cols, cells };
}
// The piece laid with its top left at (row, col), clipped to the map.
function pasteStep(map, piece, row, col) {
  const at = [], values = [];
  for (let r = Math.max(0, -row); r < piece.rows && row + r < map.rows; r++) {
    for (let c = Math.max(0, -col); c < piece.cols && col + c < map.cols; c++) {
      at.push((row + r) * map.cols + col + c);
      values.push(piece.cells[r * piece.cols + c]);
    }
  }
  return cellsToStep(map, at, values);
}
// The rectangle's cells moved by (dr, dc), the cells they leave empty
// (0); what goes past the map's edge is lost.
function moveStep(map, r0, c0, r1, c1, dr, dc) {
  if (dr === 0 && dc === 0) return null;
  const piece = pieceOf(map, r0, c0, r1, c1);
  const next = new Map();
  for (let r = r0; r <= r1; r++) for (let c = c0; c <= c1; c++) next.set(r * map.cols + c, 0);
  for (let r = 0; r < piece.rows; r++) {
    for (let c = 0; c < piece.cols; c++) {
      const tr = r0 + r + dr, tc = c0 + c + dc;
      if (tr >= 0 && tc >= 0 && tr < map.rows && tc < map.cols) next.set(tr * map.cols + tc, piece.cells[r * piece.cols + c]);
    }
  }
  const at = [...next.keys()].sort((a, b) => a - b);
  return cellsToStep(map, at, at.map((i) => next.get(i)));
}

// The map made rows × cols: cut or grown at the bottom and the right.
// null when that is its size already or not a size.
function resizeStep(map, rows, cols) {
  if (!Number.isInteger(rows) || !Number.isInteger(cols) || rows < 1 || cols < 1) return null;
  if (rows === map.rows && cols === map.cols) return null;
  const lost = [];
  for (let r = 0; r < map.rows; r++) {
    for (let c = r < rows ? cols : 0; c < map.cols; c++) lost.push(map.cells[r * map.cols + c]);
  }
  return { kind: 'resize', from: [map.rows, map.cols], to: [rows, cols], lost: Int16Array.from(lost),
    lostOrigin: map.origin.slice(Math.min(rows, map.rows)) };
}
function resize(map, rows, cols, lost, lostOrigin) {
  const cells = new Int16Array(rows * cols);
  const keepCols = Math.min(cols, map.cols);
  for (let r = 0; r < Math.min(rows, map.rows); r++) {
    cells.set(map.cells.subarray(r * map.cols, r * map.cols + keepCols), r * cols);
  }
  const origin = new Int32Array(rows).fill(-1);
  origin.set(map.origin.subarray(0, Math.min(rows, map.rows)));
  if (lost) {
    // Back to the larger size: the cells and rows cut come back.
    let k = 0;
    for (let r = 0; r < rows; r++) {
      for (let c = r < map.rows ? map.cols : 0; c < cols; c++) cells[r * cols + c] = lost[k++];
    }
    if (lostOrigin.length) origin.set(lostOrigin, map.rows);
  }
  Object.assign(map, { rows, cols, cells, origin });
}

// ---- Changing the map's shape ----------------------------------------------------------
function insertRow(map, at, codes, origin) {
  const { rows, cols } = map;
  const cells = new Int16Array((rows + 1) * cols);
  cells.set(map.cells.subarray(0, at * cols));
  cells.set(codes, at * cols);
  cells.set(map.cells.subarray(at * cols), (at + 1) * cols);
  const origins = new Int32Array(rows + 1);
  origins.set(map.origin.subarray(0, at));
  origins[at] = origin;
  origins.set(map.origin.subarray(at), at + 1);
  Object.assign(map, { rows: rows + 1, cells, origin: origins });
}
function removeRow(map, at) {
  const { rows, cols } = map;
  const cells = new Int16Array((rows - 1) * cols);
  cells.set(map.cells.subarray(0, at * cols));
  cells.set(map.cells.subarray((at + 1) * cols), at * cols);
  const origins = new Int32Array(rows - 1);
  origins.set(map.origin.subarray(0, at));
  origins.set(map.origin.subarray(at + 1), at);
  Object.assign(map, { rows: rows - 1, cells, origin: origins });
}
function insertColumn(map, at, codes) {
  const { rows, cols } = map, n = cols + 1, old = map.cells;
  const cells = new Int16Array(rows * n);
  for (let r = 0; r < rows; r++) {
    cells.set(old.subarray(r * cols, r * cols + at), r * n);
    cells[r * n + at] = codes[r];
    cells.set(old.subarray(r * cols + at, (r + 1) * cols), r * n + at + 1);
  }
  Object.assign(map, { cols: n, cells });
}
function removeColumn(map, at) {
  const { rows, cols } = map, n = cols - 1, old = map.cells;
  const cells = new Int16Array(rows * n);
  for (let r = 0; r < rows; r++) {
    cells.set(old.subarray(r * cols, r * cols + at), r * n);
    cells.set(old.subarray(r * cols + at + 1, (r + 1) * cols), r * n + at);
  }
  Object.assign(map, { cols: n, cells });
}
function columnOf(map, at) {
  const codes = new Int16Array(map.rows);
  for (let r = 0; r < map.rows; r++) codes[r] = map.cells[r * map.cols + at];
  return codes;
}

// The step's side ('after' or 'before') made true of the map. Returns
// what changed, for the view: {cells: Int32Array} of indexes, {rect:
// [r0, c0, r1, c1]}, {shape: true, rows: [at, by]} (a row inserted at
// `at`, by 1, or removed from there, by -1) or the same with cols, or
// null (not the map's step).
function apply(map, step, side) {
  const after = side === 'after';
  switch (step.kind) {
    case 'cells': {
      const v = after ? step.after : step.before;
      for (let i = 0; i < step.at.length; i++) map.cells[step.at[i]] = v[i];
      return { cells: step.at };
    }
    case 'fill': {
      const { r0, c0, r1, c1 } = step, w = c1 - c0 + 1;
      for (let r = r0; r <= r1; r++) {
        const start = r * map.cols + c0;
        if (after) map.cells.fill(step.value, start, start + w);
        else map.cells.set(step.before.subarray((r - r0) * w, (r - r0 + 1) * w), start);
      }
      return { rect: [r0, c0, r1, c1] };
    }
    case 'rowAdd':
      if (after) insertRow(map, step.at + 1, map.cells.subarray(step.at * map.cols, (step.at + 1) * map.cols), -1);
      else removeRow(map, step.at + 1);
      return { shape: true, rows: [step.at + 1, after ? 1 : -1] };
    case 'rowRemove':
      if (after) removeRow(map, step.at);
      else insertRow(map, step.at, step.codes, step.origin);
      return { shape: true, rows: [step.at, after ? -1 : 1] };
    case 'colAdd':
      if (after) insertColumn(map, step.at + 1, columnOf(map, step.at));
      else removeColumn(map, step.at + 1);
      return { shape: true, cols: [step.at + 1, after ? 1 : -1] };
    case 'colRemove':
      if (after) removeColumn(map, step.at);
      else insertColumn(map, step.at, step.codes);
      return { shape: true, cols: [step.at, after ? -1 : 1] };
    case 'resize':
      if (after) resize(map, step.to[0], step.to[1], null, null);
      else resize(map, step.from[0], step.from[1], step.lost, step.lostOrigin);
      return { shape: true };
    default:
      return null;
  }
}

// ---- The history ----------------------------------------------------------------------
// The bytes a step holds: its typed arrays and strings, and a little for itself.
function bytesOf(step) {
  let n = StepOverhead;
  for (const v of Object.values(step)) {
    if (ArrayBuffer.isView(v)) n += v.byteLength;
    else if (typeof v === 'string') n += 2 * v.length;
    else if (Array.isArray(v)) n += 8 * v.length;
  }
  return n;
}

// Steps to undo and to redo. Past maxSteps or maxBytes the oldest steps
// go (the newest always stays, however big).
class History {
  constructor({ maxBytes = MaxBytes, maxSteps = MaxSteps } = {}) {
    this.maxBytes = maxBytes;
    this.maxSteps = maxSteps;
    this.clear();
  }
  clear() {
    this.done = [];
    this.undone = [];
    this.bytes = 0;
    this.dropped = 0;    // steps dropped since the last clear
    this.noticed = false;
  }
  get canUndo() { return this.done.length > 0; }
  get canRedo() { return this.undone.length > 0; }
  // A new step: the steps undone are gone. Returns how many of the
  // oldest steps were dropped to make room.
  push(step) {
    step.bytes = bytesOf(step);
    for (const s of this.undone) this.bytes -= s.bytes;
    this.undone = [];
    this.done.push(step);
    this.bytes += step.bytes;
    let dropped = 0;
    while (this.done.length > 1 && (this.done.length > this.maxSteps || this.bytes > this.maxBytes)) {
      this.bytes -= this.done.shift().bytes;
      dropped++;
    }
    this.dropped += dropped;
    return dropped;
  }
  undo() {
    const step = this.done.pop();
    if (step) this.undone.push(step);
    return step || null;
  }
  redo() {
    const step = this.undone.pop();
    if (step) this.done.push(step);
    return step || null;
  }
  // True once, after steps were first dropped: the author is told then.
  noticeDue() {
    if (this.dropped === 0 || this.noticed) return false;
    this.noticed = true;
    return true;
  }
}

export {
  History, apply, bytesOf, cellsStep, fillStep, floodStep, lineCells, lineStep, pieceOf, pieceText, pieceOfText,
  pasteStep, moveStep, resizeStep, rowAddStep, rowRemoveStep, colAddStep, colRemoveStep,
  MaxBytes, MaxSteps,
};
