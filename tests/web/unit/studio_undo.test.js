// The studio's undo (web/studio/undo.js): steps applied, undone and redone
// against maps edited as plain nested arrays, and the history's bounds.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as U from '../../../web/studio/undo.js';

// A map of rows × cols with a different code in every cell (-9 to 99).
function mapOf(rows, cols) {
  const cells = new Int16Array(rows * cols);
  for (let i = 0; i < cells.length; i++) cells[i] = (i * 7) % 109 - 9;
  const origin = new Int32Array(rows);
  for (let r = 0; r < rows; r++) origin[r] = r;
  return { rows, cols, cells, origin };
}
// The map as nested arrays, and back.
const plain = (m) => ({
  grid: Array.from({ length: m.rows }, (_, r) => Array.from(m.cells.subarray(r * m.cols, (r + 1) * m.cols))),
  origin: Array.from(m.origin),
});
function check(map, expected, what) {
  assert.equal(map.rows, expected.grid.length, `${what}: rows`);
  assert.equal(map.cols, expected.grid[0].length, `${what}: columns`);
  assert.equal(map.cells.length, map.rows * map.cols, `${what}: cells`);
  assert.deepEqual(plain(map), expected, what);
}

// Each edit: the step made of the map, and the same edit on nested arrays.
const edits = [
  ['two cells, one given twice', (m) => U.cellsStep(m, [3, 3, 2 * m.cols + 2], 6),
    (p) => { p.grid[0][3] = 6; p.grid[2][2] = 6; }],
  ['a cell already of the code is left out', (m) => U.cellsStep(m, [0, 1], m.cells[0]),
    (p) => { p.grid[0][1] = p.grid[0][0]; }],
  ['a fill from its lower right corner', (m) => U.fillStep(m, 3, 4, 1, 2, -1),
    (p) => { for (let r = 1; r <= 3; r++) for (let c = 2; c <= 4; c++) p.grid[r][c] = -1; }],
  ['a fill over the edges, clipped', (m) => U.fillStep(m, -2, -3, 0, 99, 2),
    (p) => { p.grid[0].fill(2); }],
  ['a row added below the first', (m) => U.rowAddStep(m, 0),
    (p) => { p.grid.splice(1, 0, [...p.grid[0]]); p.origin.splice(1, 0, -1); }],
  ['a row added below the middle', (m) => U.rowAddStep(m, 2),
    (p) => { p.grid.splice(3, 0, [...p.grid[2]]); p.origin.splice(3, 0, -1); }],
  ['a row added below the last', (m) => U.rowAddStep(m, m.rows - 1),
    (p) => { p.grid.push([...p.grid[p.grid.length - 1]]); p.origin.push(-1); }],
  ['the first row removed', (m) => U.rowRemoveStep(m, 0), (p) => { p.grid.shift(); p.origin.shift(); }],
  ['a middle row removed', (m) => U.rowRemoveStep(m, 2), (p) => { p.grid.splice(2, 1); p.origin.splice(2, 1); }],
  ['the last row removed', (m) => U.rowRemoveStep(m, m.rows - 1), (p) => { p.grid.pop(); p.origin.pop(); }],
  ['a column added right of the first', (m) => U.colAddStep(m, 0), (p) => { for (const r of p.grid) r.splice(1, 0, r[0]); }],
  ['a column added right of the middle', (m) => U.colAddStep(m, 3), (p) => { for (const r of p.grid) r.splice(4, 0, r[3]); }],
  ['a column added right of the last', (m) => U.colAddStep(m, m.cols - 1), (p) => { for (const r of p.grid) r.push(r[r.length - 1]); }],
  ['the first column removed', (m) => U.colRemoveStep(m, 0), (p) => { for (const r of p.grid) r.shift(); }],
  ['a middle column removed', (m) => U.colRemoveStep(m, 2), (p) => { for (const r of p.grid) r.splice(2, 1); }],
  ['the last column removed', (m) => U.colRemoveStep(m, m.cols - 1), (p) => { for (const r of p.grid) r.pop(); }],
];

test('each step alone: applied, undone and redone gives the exact maps', () => {
  for (const [what, make, edit] of edits) {
    const map = mapOf(5, 6);
    const before = plain(map);
    const expected = plain(map);
    edit(expected);
    const step = make(map);
    assert.ok(step, what);
    check(map, before, `${what}: making the step changes nothing`);
    U.apply(map, step, 'after');
    check(map, expected, `${what}: applied`);
    U.apply(map, step, 'before');
    check(map, before, `${what}: undone`);
    U.apply(map, step, 'after');
    check(map, expected, `${what}: redone`);
  }
});

test('all steps one after another through the history, back to the start and forward again', () => {
  const map = mapOf(7, 9);
  const history = new U.History();
  const states = [plain(map)];
  for (const [what, make, edit] of edits) {
    const expected = plain(map);
    edit(expected);
    const step = make(map);
    history.push(step);
    U.apply(map, step, 'after');
    check(map, expected, what);
    states.push(expected);
  }
  for (let i = states.length - 2; i >= 0; i--) {
    U.apply(map, history.undo(), 'before');
    check(map, states[i], `undone to step ${i}`);
  }
  assert.equal(history.undo(), null);
  for (let i = 1; i < states.length; i++) {
    U.apply(map, history.redo(), 'after');
    check(map, states[i], `redone to step ${i}`);
  }
  assert.equal(history.redo(), null);
});

test('a step that would change nothing is none', () => {
  const map = mapOf(4, 4);
  assert.equal(U.cellsStep(map, [5, 5], map.cells[5]), null);
  assert.equal(U.cellsStep(map, [], 3), null);
  map.cells.fill(2, 0, 8);
  assert.equal(U.fillStep(map, 0, 0, 1, 3, 2), null);
  assert.equal(U.fillStep(map, 5, 0, 9, 3, 1), null, 'rows below the map');
  assert.equal(U.fillStep(map, 0, -4, 3, -1, 1), null, 'columns left of the map');
});

test('a row or column off the map, or the last one removed, is no step', () => {
  const map = mapOf(3, 4);
  for (const at of [-1, 3, 1.5, undefined]) {
    assert.equal(U.rowAddStep(map, at), null, `row ${at}`);
    assert.equal(U.rowRemoveStep(map, at), null, `row ${at}`);
  }
  for (const at of [-1, 4]) {
    assert.equal(U.colAddStep(map, at), null, `column ${at}`);
    assert.equal(U.colRemoveStep(map, at), null, `column ${at}`);
  }
  const line = mapOf(1, 1);
  assert.equal(U.rowRemoveStep(line, 0), null);
  assert.equal(U.colRemoveStep(line, 0), null);
  assert.ok(U.rowAddStep(line, 0) && U.colAddStep(line, 0));
});

test('steps keep what changed, not the map', () => {
  // The largest width: 500 row steps and a column step hold a few MB at most.
  const map = mapOf(1024, 1023);
  const history = new U.History();
  for (let i = 0; i < 250; i++) {
    for (const step of [U.rowAddStep(map, 10 + i), U.rowRemoveStep(map, 20 + i)]) {
      history.push(step);
      U.apply(map, step, 'after');
    }
  }
  assert.equal(history.dropped, 0);
  assert.ok(history.bytes < 2 << 20, `${history.bytes} bytes kept`);
  const col = U.colRemoveStep(map, 500);
  // A column's codes, a rectangle's old codes, and a little for the step.
  const fill = U.fillStep(map, 0, 0, 9, 99, 3);
  for (const [step, held] of [[col, 2 * 1024], [fill, 2 * 1000]]) {
    assert.ok(U.bytesOf(step) >= held && U.bytesOf(step) < held + 128, `${step.kind}: ${U.bytesOf(step)} bytes`);
  }
});

test('past its bounds the history drops the oldest steps and says so once', () => {
  const step = (n) => ({ kind: 'cells', at: new Int32Array(n), before: new Int16Array(n), after: new Int16Array(n) });
  const cases = [
    // [bounds, steps' cell counts, steps kept (newest last), dropped]
    ['within bytes', { maxBytes: 1000 }, [10, 10, 10], [10, 10, 10], 0],
    ['bytes: the oldest go', { maxBytes: 500 }, [10, 20, 30, 10], [30, 10], 2],
    ['one step over the bound stays alone', { maxBytes: 100 }, [10, 50], [50], 1],
    ['steps: the oldest go', { maxSteps: 2 }, [1, 2, 3, 4], [3, 4], 2],
  ];
  for (const [what, bounds, sizes, kept, dropped] of cases) {
    const h = new U.History(bounds);
    let said = 0;
    for (const n of sizes) {
      h.push(step(n));
      if (h.noticeDue()) said++;
    }
    assert.deepEqual(h.done.map((s) => s.at.length), kept, what);
    assert.equal(h.dropped, dropped, what);
    assert.equal(said, dropped ? 1 : 0, `${what}: told once`);
    assert.equal(h.bytes, h.done.reduce((n, s) => n + U.bytesOf(s), 0), `${what}: bytes counted`);
  }
});

test('undone steps are let go by a new step and counted no more', () => {
  const h = new U.History({ maxBytes: 10000 });
  const map = mapOf(3, 3);
  for (const code of [1, 2, 3]) h.push(U.cellsStep(map, [0, 1, 2], code));
  h.undo();
  h.undo();
  assert.ok(h.canRedo);
  h.push(U.cellsStep(map, [4], 7));
  assert.equal(h.canRedo, false);
  assert.equal(h.done.length, 2);
  assert.equal(h.bytes, h.done.reduce((n, s) => n + U.bytesOf(s), 0));
  h.clear();
  assert.equal(h.canUndo, false);
  assert.equal(h.bytes, 0);
});

// The author's tools' steps: each against the same edit made on nested arrays.
const toolEdits = [
  ['the map grown by rows and columns (new cells empty)', (m) => U.resizeStep(m, 7, 8),
    (p) => { for (const r of p.grid) r.push(0, 0); for (let i = 0; i < 2; i++) { p.grid.push(Array(8).fill(0)); p.origin.push(-1); } }],
  ['the map cut to 2 × 3', (m) => U.resizeStep(m, 2, 3),
    (p) => { p.grid = p.grid.slice(0, 2).map((r) => r.slice(0, 3)); p.origin = p.origin.slice(0, 2); }],
  ['fewer columns, more rows', (m) => U.resizeStep(m, 6, 4),
    (p) => { p.grid = p.grid.map((r) => r.slice(0, 4)); p.grid.push(Array(4).fill(0)); p.origin.push(-1); }],
  ['one row and one column', (m) => U.resizeStep(m, 1, 1), (p) => { p.grid = [[p.grid[0][0]]]; p.origin = [p.origin[0]]; }],
  ['a line from lower right to upper left', (m) => U.lineStep(m, 4, 5, 0, 1, 3),
    (p) => { for (let k = 0; k <= 4; k++) p.grid[4 - k][5 - k] = 3; }],
  ['a line past the edge, clipped', (m) => U.lineStep(m, 2, -2, 2, 8, 1), (p) => { p.grid[2].fill(1); }],
  ['a piece pasted over the right edge', (m) => U.pasteStep(m, { rows: 2, cols: 3, cells: Int16Array.of(1, 2, 3, -4, -5, 6) }, 3, 4),
    (p) => { p.grid[3][4] = 1; p.grid[3][5] = 2; p.grid[4][4] = -4; p.grid[4][5] = -5; }],
  ['a rectangle moved down and left, overlapping itself', (m) => U.moveStep(m, 1, 2, 2, 4, 1, -1),
    (p) => {
      const piece = [p.grid[1].slice(2, 5), p.grid[2].slice(2, 5)];
      for (let r = 1; r <= 2; r++) for (let c = 2; c <= 4; c++) p.grid[r][c] = 0;
      for (let r = 0; r < 2; r++) for (let c = 0; c < 3; c++) p.grid[2 + r][1 + c] = piece[r][c];
    }],
  ['a rectangle moved partly off the map', (m) => U.moveStep(m, 0, 0, 1, 1, -1, 0),
    (p) => { p.grid[0][0] = p.grid[1][0]; p.grid[0][1] = p.grid[1][1]; p.grid[1][0] = 0; p.grid[1][1] = 0; }],
];

test('the tools\' steps: applied, undone and redone give the exact maps', () => {
  for (const [what, make, edit] of toolEdits) {
    const map = mapOf(5, 6);
    const before = plain(map);
    const expected = plain(map);
    edit(expected);
    const step = make(map);
    assert.ok(step, what);
    check(map, before, `${what}: making the step changes nothing`);
    for (const [side, state] of [['after', expected], ['before', before], ['after', expected], ['before', before]]) {
      U.apply(map, step, side);
      check(map, state, `${what}: ${side}`);
    }
  }
});

test('a bucket fill takes the 4-connected cells of the same code only', () => {
  // 1s: a ring around a hole (0), a diagonal neighbour (not connected) and a
  // second area of 1s beyond a wall.
  const grid = [
    [1, 1, 1, 2, 1],
    [1, 0, 1, 2, 1],
    [1, 1, 1, 2, 2],
    [2, 2, 2, 1, 2],
  ];
  const map = { rows: 4, cols: 5, cells: Int16Array.from(grid.flat()), origin: Int32Array.from([0, 1, 2, 3]) };
  const before = plain(map);
  const step = U.floodStep(map, 0, 0, 7);
  U.apply(map, step, 'after');
  const expected = grid.map((r, i) => r.map((v, j) => (v === 1 && i < 3 && j < 3 && !(i === 1 && j === 1) ? 7 : v)));
  assert.deepEqual(plain(map).grid, expected);
  U.apply(map, step, 'before');
  check(map, before, 'undone');
  assert.equal(U.floodStep(map, 1, 1, 0), null, 'already that code');
  assert.equal(U.floodStep(map, 4, 0, 3), null, 'off the map');
  // The largest map floods whole in one step, its cells in order.
  const big = { rows: 4096, cols: 1024, cells: new Int16Array(4096 * 1024), origin: new Int32Array(4096) };
  const all = U.floodStep(big, 100, 100, 2);
  assert.equal(all.at.length, big.cells.length);
  assert.ok(all.at.every((v, i) => v === i));
});

test('a piece as text and back: rows of two-character codes; anything else is none', () => {
  const map = mapOf(5, 6);
  const piece = U.pieceOf(map, 1, 2, 3, 4);
  const text = U.pieceText(piece);
  assert.match(text, /^(?:(?:\d\d|-\d){3}\n){2}(?:\d\d|-\d){3}$/);
  assert.deepEqual(U.pieceOfText(text), piece);
  assert.deepEqual(U.pieceOfText(`${text}\r\n`.replace(/\n/g, '\r\n')), piece, 'CRLF and a last line break');
  for (const bad of ['', '0', '0102\n01', '01x2', '9-', '0102\n\n0102', 'hello world', '01 02']) {
    assert.equal(U.pieceOfText(bad), null, JSON.stringify(bad));
  }
});
