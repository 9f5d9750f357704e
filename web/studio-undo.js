// The studio's undo: each step keeps what it changed, never a copy of the
// map, and the steps kept are bounded in number and in bytes. The map is
// {rows, cols, cells: Int16Array (row by row), origin: Int32Array (each
// row's row in the file as opened, -1 for a new one)}; a step applied to
// the map it was made from gives the next map, byte for byte, and its
// 'before' side gives the map back.
// Used by the studio page and by its unit tests in Node (no DOM).
'use strict';

(function (root) {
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

  root.hopscapeUndo = {
    History, apply, bytesOf, cellsStep, fillStep, rowAddStep, rowRemoveStep, colAddStep, colRemoveStep,
    MaxBytes, MaxSteps,
  };
})(typeof self !== 'undefined' ? self : globalThis);
