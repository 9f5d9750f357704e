// @ts-check
// The studio: open or start a game, edit its map and header, see what the
// program's loader says of every edit and what the playtester finds after
// each pause, play it with the player itself, keep it in the browser's
// storage, download it, publish it. The game file is read and written by
// agm.js; the loader and the playtester answer from a worker
// (studio-worker.js); the work is kept in the page's system folder through
// ../shared/storage.js and ../shared/kept-folder.js, as the player keeps its saves.
import { t, apply as applyTexts, lang } from './texts.js';
import * as S from '../shared/storage.js';
import { KeptFolder } from '../shared/kept-folder.js';
import loading from '../shared/loading.js';
import * as A from './agm.js';
import * as Z from './zip.js';
import * as U from './undo.js';
import { zipFolder } from './publish.js';
const StudioDir = S.SystemDir + '/studio';
const CurrentFile = StudioDir + '/current.txt';
const SampleDir = S.ProgramDir + '/games/sample';
const TemplateFiles = ['tiles.png', 'jump.wav', 'stomp.wav', 'clear.wav', 'over.wav', 'bgm.mid',
  'select.wav', 'accept.wav'];
const SolvePauseMs = 700;   // the playtester starts after this pause in editing
const Zooms = [0.25, 0.5, 1, 2];
// hopscape-solve --map's colours.
const Colour = { route: '#1e3ce6', jump: '#00be3c', stomp: '#ff5a00', start: '#00e600', goal: '#ffd200',
  never: '#c800c8', notYet: '#ff8c00', walker: '#ff2828', bouncer: '#28a0ff', lone: '#ffff00', why: '#ff3030' };
// A cell drawn without its tile sheet: a plain colour by what the code
// means, and the code itself.
const PlainCell = ['#20242c', '#2f9e44', '#8a8f99', '#b03a3a', '#2d6cc0', '#b0452d', '#c9a400'];
const PlainDecor = '#4a4452';

// The page's elements by id: each of the kind the page's HTML gives it.
/** @type {(id: string) => any} */
const $ = (id) => document.getElementById(id);
applyTexts();
document.title = t('title');

// ---- State ------------------------------------------------------------------
let module = null, FS = null, keeper = null, store = null;
// The system folder, held by one tab at a time, as the player holds it.
const keptFolder = new KeptFolder(S.SystemDir, { who: 'hopscape studio' });
let holding = false;         // this tab holds the system folder
let game = null;             // {folder, file, doc, model, bytes, files: Set of names}
const undoHistory = new U.History();  // the steps to undo and redo
let tool = 'paint', code = 2, zoom = 1;
let cursor = { row: 0, col: 0 };
let drag = null;             // the stroke or rectangle under way
let selection = null;        // the select tool's rectangle: {r0, c0, r1, c1}, r0 <= r1, c0 <= c1
let grid = false;            // grid lines over the map
let sheet = null;            // {image, cells: Map(cell -> canvas), width}
let sheetMissing = '';       // the tile sheet's name, as the game gives it, when it is not there
let checked = { ok: null, failure: null };
let solved = null;           // the last 'solved' answer for the current bytes
let solving = null;          // {id, worker, timer}
let checker = null;
let nextId = 1;

// ---- Test hook -----------------------------------------------------------------
const test = {
  ready: false, lang, checks: [], solves: [], cancelled: 0, downloads: [],
  get game() { return game; },
  get checked() { return checked; },
  get solved() { return solved; },
  get cursor() { return cursor; },
  get holding() { return holding; },
  get undoBytes() { return undoHistory.bytes; },
  get selection() { return selection; },
  get zoom() { return zoom; },
  get grid() { return grid; },
  get searching() { return !!(solving && solving.worker); },
  bytes: () => game && game.bytes,
  setTool, setCode, select, applyAt, fillRect, setField, undo, redo, addRow, removeRow, addColumn,
  removeColumn, resizeTo, flood, line, selectRect, copy, cut, paste, moveSelection, fit, openPath, newGame, download, publish, play, closePlay, saveNow: () => keeper && keeper.write(),
  get module() { return module; },
  systemDir: S.SystemDir,
};
window.studioTest = test;
// ---- Messages ------------------------------------------------------------------
function say(text, error = false) {
  const s = $('status');
  s.textContent = text;
  s.classList.toggle('error', error);
}
function message(text) {
  $('message-text').textContent = text;
  $('message').showModal();
  return new Promise((r) => $('message').addEventListener('close', r, { once: true }));
}

// ---- Files in the system folder ------------------------------------------------
const exists = (p) => FS.analyzePath(p).exists;
const isFile = (p) => exists(p) && FS.isFile(FS.stat(p).mode);
function listFiles(dir, prefix = '') {
  const out = [];
  for (const n of FS.readdir(dir)) {
    if (n === '.' || n === '..') continue;
    const p = `${dir}/${n}`;
    if (FS.isDir(FS.stat(p).mode)) out.push(...listFiles(p, `${prefix}${n}/`));
    else out.push(prefix + n);
  }
  return out;
}
function writeFile(path, data) {
  FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
  FS.writeFile(path, data);
}
// A folder name under the studio's own that is not taken yet.
function freeFolder(name) {
  const base = (name || 'game').replace(/[^\p{L}\p{N}_.-]+/gu, '-').replace(/^[.-]+/, '') || 'game';
  for (let n = 1; ; n++) {
    const folder = `${StudioDir}/${n === 1 ? base : `${base}-${n}`}`;
    if (!exists(folder)) return folder;
  }
}
function inside(name) { return !!S.safeParts(name.replace(/\\/g, '/')); }

// ---- Opening ------------------------------------------------------------------------
// Files as {path, data} (a game's folder): copied into a studio folder of
// their own, then opened there. Every file goes along, not only those the
// game names: a sound may be chosen later. Among several game files the
// author chooses one.
async function openFiles(files) {
  const games = files.filter((f) => /\.agm$/i.test(f.path) && S.safeParts(f.path));
  if (!games.length) {
    await message(t('noGameFile'));
    return false;
  }
  const gameFile = games.length === 1 ? games[0] : await chooseGame(games);
  if (!gameFile) return false;
  const parts = S.safeParts(gameFile.path);
  const base = parts.slice(0, -1).join('/');
  const folder = freeFolder(parts[parts.length - 1].replace(/\.agm$/i, ''));
  for (const f of files) {
    const p = S.safeParts(f.path);
    if (!p) continue;
    const rel = p.join('/');
    if (base && !rel.startsWith(base + '/')) continue;
    writeFile(`${folder}/${base ? rel.slice(base.length + 1) : rel}`, f.data);
  }
  return openPath(`${folder}/${parts[parts.length - 1]}`);
}

// Resolves to the game file the author chooses among `games`, by its title
// and its path; null when the choice is cancelled.
/** @param {{path: string, data: Uint8Array}[]} games */
function chooseGame(games) {
  const box = $('choose-dialog');
  const list = $('choose-list');
  list.textContent = '';
  let chosen = null;
  for (const g of [...games].sort((a, b) => (a.path < b.path ? -1 : 1))) {
    let title = '';
    try {
      title = A.parse(g.data).model.fields.GameTitle;
    } catch (e) { /* the loader says why once it is opened */ }
    const li = document.createElement('li');
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = title ? `${title} — ${g.path}` : g.path;
    b.addEventListener('click', () => {
      chosen = g;
      box.close();
    });
    li.append(b);
    list.append(li);
  }
  return new Promise((resolve) => {
    box.addEventListener('close', () => resolve(chosen), { once: true });
    box.showModal();
    list.querySelector('button').focus();
  });
}

// A game elsewhere in the file system (the sample, the library): copied
// with the files it names.
async function copyAndOpen(path) {
  const dir = path.slice(0, path.lastIndexOf('/'));
  const file = path.slice(path.lastIndexOf('/') + 1);
  const files = [{ path: file, data: FS.readFile(path) }];
  for (const name of namesOf(path)) {
    if (!inside(name) || !isFile(`${dir}/${name}`)) continue;
    files.push({ path: name, data: FS.readFile(`${dir}/${name}`) });
  }
  return openFiles(files);
}

// Opens a game kept in the studio's folder.
async function openPath(path) {
  const bytes = FS.readFile(path);
  let parsed;
  try {
    parsed = A.parse(bytes);
  } catch (err) {
    // What the loader says of it, else the reader's own words.
    const folder = path.slice(0, path.lastIndexOf('/'));
    const answer = await ask({ type: 'check', files: filesOf(folder, path.slice(folder.length + 1), bytes, null), game: path.slice(folder.length + 1), lang });
    await message(t('cannotOpen', answer.failure ? answer.failure.text : err.message));
    return false;
  }
  const folder = path.slice(0, path.lastIndexOf('/'));
  game = { folder, file: path.slice(folder.length + 1), doc: parsed.doc, model: parsed.model, bytes };
  undoHistory.clear();
  cursor = { row: 0, col: 0 };
  drag = null;
  selection = null;
  solved = null;
  writeFile(CurrentFile, new TextEncoder().encode(path));
  // A reload, or "Edit here", comes back to this game, not to a new copy
  // of the one the address named first.
  const params = new URLSearchParams(location.search);
  params.set('game', path);
  history.replaceState(history.state, '', `${location.pathname}?${params}${location.hash}`);
  $('game-name').textContent = game.file;
  await loadSheet();
  buildPalette();
  buildFields();
  sizeMap();
  // The view starts at the top left: an older, larger map's scroll
  // position would show none of this one.
  scroller.scrollLeft = 0;
  scroller.scrollTop = 0;
  changed(false);
  return true;
}

function namesOf(gamePath) {
  const p = module.ccall('hopscape_named_files', 'number', ['string'], [gamePath]);
  const text = module.UTF8ToString(p);
  module._free(p);
  return text.split('\n').filter(Boolean);
}

async function newGame() {
  const folder = freeFolder('new-game');
  for (const f of TemplateFiles) writeFile(`${folder}/${f}`, FS.readFile(`${SampleDir}/${f}`));
  const rows = 12, cols = 20;
  const map = [];
  for (let r = 0; r < rows; r++) {
    const row = [];
    for (let c = 0; c < cols; c++) row.push(r >= 8 || c < 3 || c >= cols - 3 ? 2 : 0);
    map.push(row);
  }
  map[7][4] = 1;
  map[7][15] = 6;
  map[7][9] = 5;
  const model = A.newModel({
    GameTitle: t('newTitle'), GameNote: '', TileSheetFile: 'tiles.png', TimeLimit: '2400', WalkAnimPeriod: '6',
    JumpSoundFile: 'jump.wav', EnemySoundFile: 'stomp.wav', ClearSoundFile: 'clear.wav',
    GameOverSoundFile: 'over.wav', BgmFile: 'bgm.mid',
  }, map, { CustomLook: '1', MenuStyle: '0', SelectSoundFile: 'select.wav', AcceptSoundFile: 'accept.wav' });
  writeFile(`${folder}/new-game.agm`, A.write(null, model));
  return openPath(`${folder}/new-game.agm`);
}

// ---- The tile sheet and the palette -------------------------------------------------
async function loadSheet() {
  sheet = null;
  const name = game.model.fields.TileSheetFile.replace(/\\/g, '/');
  const path = `${game.folder}/${name}`;
  sheetMissing = inside(name) && isFile(path) ? '' : game.model.fields.TileSheetFile;
  showSheetNote();
  if (sheetMissing) return;
  try {
    const image = await createImageBitmap(new Blob([FS.readFile(path)]));
    sheet = { image, sprites: new Map(), name };
    for (const cell of [3, 7, 9]) sheet.sprites.set(cell, spriteCanvas(image, cell));
  } catch (err) {
    say(t('noSheet', err.message || err), true);
  }
}
function showSheetNote() {
  const note = $('sheet-note');
  note.textContent = sheetMissing ? t('sheetMissing', sheetMissing) : '';
  note.hidden = !sheetMissing;
}
// A sprite with its mask: shown where the mask is black.
function spriteCanvas(image, cell) {
  const c = document.createElement('canvas');
  c.width = c.height = 32;
  const g = c.getContext('2d');
  g.drawImage(image, 32 * cell, 32, 32, 32, 0, 0, 32, 32);
  const mask = g.getImageData(0, 0, 32, 32);
  g.clearRect(0, 0, 32, 32);
  g.drawImage(image, 32 * cell, 0, 32, 32, 0, 0, 32, 32);
  const img = g.getImageData(0, 0, 32, 32);
  for (let i = 0; i < img.data.length; i += 4) {
    const black = mask.data[i] === 0 && mask.data[i + 1] === 0 && mask.data[i + 2] === 0;
    img.data[i + 3] = black ? 255 : 0;
  }
  g.putImageData(img, 0, 0);
  return c;
}
function drawCode(g, c, x, y, size) {
  const cell = A.sheetCellOf(c);
  if (sheet && cell >= 0 && 32 * cell + 32 <= sheet.image.width) {
    g.drawImage(sheet.image, 32 * cell, 0, 32, 32, x, y, size, size);
  } else {
    drawPlainCode(g, c, x, y, size);
    return;
  }
  const sprite = A.spriteOf(c);
  if (sprite !== undefined && sheet) g.drawImage(sheet.sprites.get(sprite), x, y, size, size);
}
function drawPlainCode(g, c, x, y, size) {
  g.fillStyle = c >= 0 && c < PlainCell.length ? PlainCell[c] : PlainDecor;
  g.fillRect(x, y, size, size);
  g.strokeStyle = 'rgba(0,0,0,0.5)';
  g.lineWidth = 1;
  g.strokeRect(x + 0.5, y + 0.5, size - 1, size - 1);
  if (size < 12) return;
  g.fillStyle = c === 6 || c === 2 ? '#000' : '#fff';
  g.font = `bold ${Math.round(size * 0.45)}px monospace`;
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(A.pairOf(c), x + size / 2, y + size / 2 + 1);
}
function codeName(c) {
  if (c >= 0 && c <= 6) return t('names').split('|')[c];
  return t('decor');
}
function codeHint(c) {
  if (c >= 0 && c <= 6) return t('hints').split('|')[c];
  return t('decorHint', A.sheetCellOf(c));
}
function buildPalette() {
  const box = $('palette');
  box.textContent = '';
  // Codes whose cell the sheet holds; decor beyond it would draw black.
  const cells = sheet ? Math.floor(sheet.image.width / 32) : 15;
  const codes = [0, 1, 2, 3, 4, 5, 6];
  for (let c = 7; c <= 99 && c + 5 < cells; c++) codes.push(c);
  for (let c = -5; c <= -1; c++) codes.push(c);
  for (const c of codes) {
    const b = document.createElement('button');
    b.type = 'button';
    b.setAttribute('role', 'option');
    b.dataset.code = String(c);
    const cv = document.createElement('canvas');
    cv.width = cv.height = 32;
    drawCode(cv.getContext('2d'), c, 0, 0, 32);
    const label = document.createElement('span');
    label.className = 'code-name';
    label.textContent = `${A.pairOf(c)} ${codeName(c)}`;
    b.title = `${A.pairOf(c)} ${codeName(c)}: ${codeHint(c)}`;
    b.append(cv, label);
    b.dataset.find = `${A.pairOf(c)} ${c} ${codeName(c)} ${codeHint(c)}`.toLowerCase();
    b.addEventListener('click', () => setCode(c));
    box.append(b);
  }
  filterPalette();
  setCode(code);
}
// The palette's codes whose code or name holds what is typed in the
// search box; the first ten shown answer to the keys 1 to 9 and 0.
function filterPalette() {
  const q = $('palette-search').value.trim().toLowerCase();
  let n = 0;
  for (const b of $('palette').children) {
    b.hidden = !!q && !b.dataset.find.includes(q) && b.dataset.code !== q;
    if (!b.hidden && n < 10) b.dataset.key = String(++n % 10);
    else delete b.dataset.key;
  }
}
function pickByNumber(n) {
  const b = [...$('palette').children].find((x) => x.dataset.key === String(n));
  if (b) setCode(Number(b.dataset.code));
}
function setCode(c) {
  code = c;
  for (const b of $('palette').children) b.setAttribute('aria-selected', String(Number(b.dataset.code) === c));
  if (tool === 'erase' || tool === 'pick' || tool === 'select') setTool('paint');
}
// The shortcut sheet: every key, in the page's language.
function showKeys() {
  const table = $('keys-table');
  table.textContent = '';
  for (const entry of t('keySheet').split('\n')) {
    const [keys, what] = entry.split('\t');
    const tr = document.createElement('tr');
    const th = document.createElement('th');
    th.scope = 'row';
    for (const [i, key] of keys.split(' / ').entries()) {
      if (i) th.append(' / ');
      const kbd = document.createElement('kbd');
      kbd.textContent = key;
      th.append(kbd);
    }
    const td = document.createElement('td');
    td.textContent = what;
    tr.append(th, td);
    table.append(tr);
  }
  if (!$('keys-dialog').open) $('keys-dialog').showModal();
}
function setTool(name) {
  tool = name;
  // A rectangle or a line waiting for its other end is the old tool's.
  if (drag && (drag.kind === 'rect' || drag.kind === 'line')) {
    drag = null;
    drawMap(Overlays);
  }
  for (const b of /** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('[data-tool]'))) b.setAttribute('aria-pressed', String(b.dataset.tool === name));
  document.body.classList.toggle('select', name === 'select');
}

// ---- Editing and undo ----------------------------------------------------------------
// A step is one of studio-undo.js's map steps, or {kind: 'field', group,
// name, before, after, ext: [before, after]}. Steps keep what changed,
// and the history keeps them within its bounds.
function push(step) {
  undoHistory.push(step);
  if (undoHistory.noticeDue()) say(t('undoDropped', U.MaxSteps, U.MaxBytes >> 20));
  applyStep(step, 'after');
}
function applyStep(step, side) {
  const m = game.model;
  if (step.kind === 'field') {
    m[step.group][step.name] = step[side];
    if (step.ext) m.ext = step.ext[side === 'after' ? 1 : 0];
    if (step.name === 'TileSheetFile') loadSheet().then(() => { buildPalette(); drawMap(); });
    changed(true);
    return;
  }
  const what = U.apply(m.map, step, side);
  if (what.shape) {
    // The cursor stays on the map: a row or column undone may have held it.
    cursor = { row: Math.min(cursor.row, m.map.rows - 1), col: Math.min(cursor.col, m.map.cols - 1) };
    if (selection) selection = clipRect(selection);
    sizeMap(Overlays);  // the tiles: changed() below
  }
  changed(false, what);
}
function undo() {
  const step = undoHistory.undo();
  if (step) applyStep(step, 'before');
}
function redo() {
  const step = undoHistory.redo();
  if (step) applyStep(step, 'after');
}
function cellsStep(indexes, value) {
  const step = U.cellsStep(game.model.map, indexes, value);
  if (step) push(step);
}
const cellIndex = (row, col) => row * game.model.map.cols + col;
const onMap = (row, col) => game && row >= 0 && col >= 0 && row < game.model.map.rows && col < game.model.map.cols;

function applyAt(row, col) {
  if (!onMap(row, col)) return;
  select(row, col);
  if (tool === 'pick') setCode(game.model.map.cells[cellIndex(row, col)]);
  else if (tool === 'paint' || tool === 'erase') cellsStep([cellIndex(row, col)], tool === 'erase' ? 0 : code);
}
function fillRect(r0, c0, r1, c1, value = tool === 'erase' ? 0 : code) {
  const step = U.fillStep(game.model.map, r0, c0, r1, c1, value);
  if (step) push(step);
}

// A bucket fill: the 4-connected cells of the code at (row, col).
function flood(row, col, value = tool === 'erase' ? 0 : code) {
  if (!onMap(row, col)) return;
  select(row, col);
  const step = U.floodStep(game.model.map, row, col, value);
  if (step) push(step);
}
function line(r0, c0, r1, c1, value = code) {
  const step = U.lineStep(game.model.map, r0, c0, r1, c1, value);
  if (step) push(step);
}

// ---- The selection, copy, cut, paste, move -------------------------------------------------
// The clipboard is kept as text in the browser (any game of the studio
// pastes it, in any tab) and given to the system's clipboard where the
// browser lets a page write it.
const ClipboardKey = 'hopscape-studio-clipboard';
function clipRect(r) {
  const m = game.model.map;
  const c = { r0: Math.max(0, r.r0), c0: Math.max(0, r.c0), r1: Math.min(m.rows - 1, r.r1), c1: Math.min(m.cols - 1, r.c1) };
  return c.r0 <= c.r1 && c.c0 <= c.c1 ? c : null;
}
function selectRect(ra, ca, rb, cb) {
  selection = clipRect({ r0: Math.min(ra, rb), c0: Math.min(ca, cb), r1: Math.max(ra, rb), c1: Math.max(ca, cb) });
  drawMap(Overlays);
  return selection;
}
// The selection, else the cell at the cursor.
const copied = () => selection || { r0: cursor.row, c0: cursor.col, r1: cursor.row, c1: cursor.col };
function copy() {
  if (!game) return null;
  const { r0, c0, r1, c1 } = copied();
  const text = U.pieceText(U.pieceOf(game.model.map, r0, c0, r1, c1));
  try {
    localStorage.setItem(ClipboardKey, text);
  } catch (err) {
    say(t('notCopied', err.message || err), true);
  }
  if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).catch(() => {});
  say(t('copied', r1 - r0 + 1, c1 - c0 + 1));
  return text;
}
function cut() {
  if (!mayEdit() || copy() === null) return;
  const { r0, c0, r1, c1 } = copied();
  fillRect(r0, c0, r1, c1, 0);
}
// The clipboard's cells with their top left at the cursor, selected after.
function paste() {
  if (!mayEdit()) return;
  let text = null;
  try {
    text = localStorage.getItem(ClipboardKey);
  } catch (err) { /* no storage: nothing to paste */ }
  const piece = text && U.pieceOfText(text);
  if (!piece) return refuse(t('nothingToPaste'));
  const step = U.pasteStep(game.model.map, piece, cursor.row, cursor.col);
  if (step) push(step);
  selectRect(cursor.row, cursor.col, cursor.row + piece.rows - 1, cursor.col + piece.cols - 1);
  return step;
}
function moveSelection(dr, dc) {
  if (!mayEdit() || !selection) return;
  const { r0, c0, r1, c1 } = selection;
  const step = U.moveStep(game.model.map, r0, c0, r1, c1, dr, dc);
  if (step) push(step);
  selectRect(r0 + dr, c0 + dc, r1 + dr, c1 + dc);
}

function addRow(at = cursor.row) {
  const m = game.model.map;
  if ((m.rows + 1) * m.cols > A.MaxCells) return refuse(t('cantMore', `${A.MaxCells} cells`));
  const step = U.rowAddStep(m, at);
  if (step) push(step);
}
function removeRow(at = cursor.row) {
  const m = game.model.map;
  if (m.rows <= 1) return refuse(t('cantLess'));
  const step = U.rowRemoveStep(m, at);
  if (step) push(step);
  select(Math.min(cursor.row, m.rows - 1), cursor.col);
}
function addColumn(at = cursor.col) {
  const m = game.model.map;
  if (m.cols + 1 > 1023) return refuse(t('cantMore', '1023 columns'));
  if (m.rows * (m.cols + 1) > A.MaxCells) return refuse(t('cantMore', `${A.MaxCells} cells`));
  const step = U.colAddStep(m, at);
  if (step) push(step);
}
function removeColumn(at = cursor.col) {
  const m = game.model.map;
  if (m.cols <= 1) return refuse(t('cantLess'));
  const step = U.colRemoveStep(m, at);
  if (step) push(step);
  select(cursor.row, Math.min(cursor.col, m.cols - 1));
}
// The map's size as typed: cut or grown at the bottom and the right.
function resizeTo(rows, cols) {
  const m = game.model.map;
  rows = Number(rows);
  cols = Number(cols);
  let problem = null;
  if (!Number.isInteger(rows) || !Number.isInteger(cols) || rows < 1 || cols < 1) problem = t('cantLess');
  else if (cols > 1023) problem = t('cantMore', '1023 columns');
  else if (rows * cols > A.MaxCells) problem = t('cantMore', `${A.MaxCells} cells`);
  if (problem) {
    showSize();
    return refuse(problem);
  }
  const step = U.resizeStep(m, rows, cols);
  if (step) push(step);
  return step;
}
function showSize() {
  if (!game) return;
  const m = game.model.map;
  for (const [id, v] of [['map-rows', m.rows], ['map-cols', m.cols]]) {
    const input = $(id);
    if (document.activeElement !== input || Number(input.value) !== v) input.value = String(v);
  }
}
function refuse(text) {
  say(text, true);
  return null;
}

// A header or extended-section field: written as typed, unless the file
// has no way to hold it (a line break; in a text, a quote with a comma or
// an outer blank; in a number, a comma or a quote).
function setField(name, value) {
  const m = game.model;
  const ext = A.LookFields.includes(name) || name === 'CustomLook' || name === 'MenuStyle';
  const group = ext ? 'extFields' : 'fields';
  const text = A.TextFields.has(name);
  value = text ? String(value) : String(value).trim();
  const problem = text ? A.itemProblem(name, value) : /[",\r\n]/.test(value) && 'number';
  if (problem) {
    fieldNote(name, t({ lineBreak: 'noLineBreak', quote: 'noQuote', number: 'noComma' }[problem]));
    return false;
  }
  if (m[group][name] === value) return true;
  const step = { kind: 'field', group, name, before: m[group][name], after: value };
  if (ext) {
    // Any of these needs the extended section; a file that had none gets
    // it back as it was once CustomLook and MenuStyle are as before.
    const e = { ...m.extFields, [name]: value };
    step.ext = [m.ext, !!game.doc.ext || A.numberOf(e.CustomLook) === 1 || e.MenuStyle !== '0'];
  }
  push(step);
  return true;
}

// ---- After every change: the file, the store, the loader, the playtester ------------------
// `what`: what a map step changed (see drawMap), else everything.
function changed(fieldsToo = true, what = undefined) {
  game.bytes = A.write(game.doc, game.model);
  writeFile(`${game.folder}/${game.file}`, game.bytes);
  showSize();
  $('undo').disabled = !undoHistory.canUndo;
  $('redo').disabled = !undoHistory.canRedo;
  if (fieldsToo) fillFields();
  drawMap(what);
  runCheck();
}

// The files the worker reads: the game file and those it names that
// stay in its folder.
function filesOf(folder, file, bytes, model) {
  const files = { [file]: bytes };
  const names = model ? A.namedFiles(model) : [];
  for (const n of names) {
    if (inside(n) && isFile(`${folder}/${n}`)) files[S.safeParts(n).join('/')] = FS.readFile(`${folder}/${n}`);
  }
  if (!model) {
    for (const n of listFiles(folder)) if (!files[n]) files[n] = FS.readFile(`${folder}/${n}`);
  }
  return files;
}

// ---- The worker ---------------------------------------------------------------------------
function newWorker() {
  return new Worker('studio-worker.js');
}
const waiting = new Map();  // id -> resolve, for the checker
function ask(msg) {
  if (!checker) {
    checker = newWorker();
    checker.onmessage = (e) => {
      const r = waiting.get(e.data.id);
      if (r && e.data.type !== 'progress') {
        waiting.delete(e.data.id);
        r(e.data);
      }
    };
    checker.onerror = (e) => console.warn('hopscape studio: the checker failed:', e.message);
  }
  const id = nextId++;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    checker.postMessage({ ...msg, id });
  });
}

// One check at a time: the edits made while it runs are checked together
// after it, so quick edits of a big map queue no copies of it. It starts
// in a task of its own: the copy of the file it sends stays out of the
// edit's.
let checking = false, checkAgain = false, checkQueued = false;
function runCheck() {
  if (checkQueued) return;
  checkQueued = true;
  setTimeout(() => {
    checkQueued = false;
    checkOnce();
  }, 0);
}
async function checkOnce() {
  if (checking) {
    checkAgain = true;
    return;
  }
  checking = true;
  try {
    await checkNow();
  } finally {
    checking = false;
    if (checkAgain) {
      checkAgain = false;
      checkOnce();
    }
  }
}
async function checkNow() {
  const g = game;
  const bytes = g.bytes;
  const answer = await ask({ type: 'check', files: filesOf(g.folder, g.file, bytes, g.model), game: g.file, lang });
  if (g !== game || bytes !== game.bytes) return;  // an edit came meanwhile
  if (answer.type === 'error') {
    checked = { ok: null, failure: null };
    say(t('workerFailed', answer.message), true);
  } else {
    checked = { ok: answer.ok, failure: answer.failure };
  }
  test.checks.push({ ok: checked.ok, failure: checked.failure });
  showCheck();
  scheduleSolve();
}

function showCheck() {
  const f = checked.failure;
  const line = $('loader-line');
  line.textContent = checked.ok ? t('loaderOk') : f ? f.text : '';
  line.classList.toggle('ok', !!checked.ok);
  for (const el of /** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#fields .message'))) { el.textContent = ''; el.hidden = true; }
  for (const el of document.querySelectorAll('#fields [aria-invalid]')) el.removeAttribute('aria-invalid');
  $('map-message').hidden = true;
  if (f) {
    const field = fieldOfFailure(f);
    if (field) {
      fieldNote(field, f.text);
    } else if (f.row >= 0) {
      $('map-message').textContent = f.text;
      $('map-message').hidden = false;
    } else if (f.item === 6 || f.item === 7 || /row|column/.test(f.field || '')) {
      $('map-message').textContent = f.text;
      $('map-message').hidden = false;
    }
  }
  updatePublish();
  drawMap(Overlays);
}
// The field a loader's message names: by its header item, else by name.
function fieldOfFailure(f) {
  const byItem = [null, 'GameTitle', 'GameNote', 'TileSheetFile', 'TimeLimit', 'WalkAnimPeriod', null, null,
    'JumpSoundFile', 'EnemySoundFile', 'ClearSoundFile', 'GameOverSoundFile', 'BgmFile'];
  if (f.item > 0) return byItem[f.item];
  const name = f.field || '';
  if (!name) return null;
  if (name === 'CustomLook' || name === 'MenuStyle' || A.SpeedFields.includes(name) ||
      name === 'SelectSoundFile' || name === 'AcceptSoundFile') return name;
  const role = A.ColourRoles.find((r) => name.startsWith(r));
  if (role) return role + 'Red';
  if (/^skin/i.test(name)) return 'MenuStyle';
  return null;
}
function fieldNote(name, text) {
  const input = document.querySelector(`#fields [name="${name}"]`);
  const note = $(`note-${name.replace(/(Red|Green|Blue)$/, '')}`) || $(`note-${name}`);
  if (input) input.setAttribute('aria-invalid', 'true');
  if (note) {
    note.textContent = text;
    note.hidden = false;
  }
}

// ---- The playtester --------------------------------------------------------------------
function stopSolve() {
  if (!solving) return;
  clearTimeout(solving.timer);
  if (solving.worker) {
    solving.worker.terminate();
    test.cancelled++;
  }
  solving = null;
}
function scheduleSolve() {
  stopSolve();
  solved = null;
  showReasons([]);
  drawMap(Overlays);
  updatePublish();
  if (!checked.ok) {
    $('verdict').textContent = checked.failure ? t('verdictLoad') : '';
    $('verdict').className = 'none';
    $('progress-line').textContent = '';
    return;
  }
  $('verdict').textContent = t('waiting');
  $('verdict').className = '';
  $('progress-line').textContent = '';
  const g = game, bytes = game.bytes;
  solving = { timer: setTimeout(() => startSolve(g, bytes), SolvePauseMs) };
}
function startSolve(g, bytes) {
  const id = nextId++;
  const worker = newWorker();
  solving = { id, worker, started: performance.now() };
  const seconds = Math.max(1, Number($('budget-seconds').value) || 20);
  const memoryMB = Math.max(16, Number($('budget-memory').value) || 512);
  test.solves.push({ id, started: true });
  worker.onmessage = (e) => {
    const m = e.data;
    if (!solving || solving.id !== id || m.id !== id) return;
    if (m.type === 'progress') {
      $('progress-line').textContent = t('searching', m.states, m.seconds.toFixed(1));
      test.solves[test.solves.length - 1].progress = m.states;
    } else if (m.type === 'solved') {
      worker.terminate();
      solving = null;
      solved = m;
      test.solves[test.solves.length - 1].outcome = m.outcome;
      showVerdict();
    } else if (m.type === 'error') {
      worker.terminate();
      solving = null;
      $('verdict').textContent = t('workerFailed', m.message);
    }
  };
  worker.onerror = (e) => {
    if (solving && solving.id === id) $('verdict').textContent = t('workerFailed', e.message);
  };
  worker.postMessage({ type: 'solve', id, files: filesOf(g.folder, g.file, bytes, g.model), game: g.file, lang,
    seconds, memoryMB, seed: 1 });
}
function showVerdict() {
  const v = $('verdict');
  const j = solved.json || {};
  if (solved.outcome === 'clear') {
    const frames = j.frames ?? (solved.route && solved.route.frames);
    v.textContent = t('verdictClear', (frames * 0.025).toFixed(2), frames, j.states);
    v.className = 'clear';
  } else if (solved.outcome === 'impossible') {
    v.textContent = t('verdictNone', j.states);
    v.className = 'none';
  } else if (solved.outcome === 'budget') {
    const limit = t(/mem/i.test(String(j.limit)) ? 'limitMemory' : 'limitTime');
    const outOfReach = warningsOf(solved).includes(NoGoalReached);
    v.textContent = t(outOfReach ? 'verdictOutOfReach' : 'verdictBudget', limit, j.states);
    v.className = outOfReach ? 'none' : '';
  } else {
    v.textContent = t('verdictLoad');
    v.className = 'none';
  }
  $('progress-line').textContent = '';
  solved.reasons = solved.outcome === 'load-failed' ? [] : reasonsOf(solved);
  showReasons(solved.reasons);
  drawMap(Overlays);
  updatePublish();
}
function showReasons(reasons) {
  const ul = $('verdict-reasons');
  ul.textContent = '';
  for (const r of reasons) {
    const li = document.createElement('li');
    li.textContent = r.text;
    if (r.cells.length) li.className = 'placed';
    ul.append(li);
  }
  ul.hidden = !reasons.length;
}

// ---- Why: the playtester's findings, in the author's words ---------------------------------
const NoGoalReached = 'no goal cell can be reached';
const warningsOf = (s) => (s.facts && s.facts.warnings) || (s.json && s.json.load_warnings) || [];
// Cells joined to `from` through cells that `pass` lets through, eight ways.
function spread(m, from, pass) {
  const seen = new Uint8Array(m.cells.length), todo = [...from];
  for (const i of from) seen[i] = 1;
  while (todo.length) {
    const at = todo.pop(), r = Math.floor(at / m.cols), c = at % m.cols;
    for (let dr = -1; dr <= 1; dr++) {
      for (let dc = -1; dc <= 1; dc++) {
        const rr = r + dr, cc = c + dc, i = rr * m.cols + cc;
        if (rr < 0 || cc < 0 || rr >= m.rows || cc >= m.cols || seen[i] || !pass(m.cells[i])) continue;
        seen[i] = 1;
        todo.push(i);
      }
    }
  }
  return seen;
}
// No goal cell reached, though the player's pass went to its end: walled
// off, behind hazards (the hazards at the edge of the player's reach are
// outlined), or only out of the jumps' reach.
function goalOutOfReach(f, m, goals) {
  const reached = f.reached;
  const touches = (area) => area.some((v, i) => v && reached[i]);
  const dry = Array.from(spread(m, goals, (c) => c !== 2 && c !== 3));
  if (touches(dry)) return { text: t('whyOutOfReach'), cells: goals };
  const wet = Array.from(spread(m, goals, (c) => c !== 2));
  if (!touches(wet)) return { text: t('whyWalledOff'), cells: goals };
  const edge = [];
  wet.forEach((v, i) => {
    if (!v || m.cells[i] !== 3) return;
    const r = Math.floor(i / m.cols), c = i % m.cols;
    for (let dr = -1; dr <= 1; dr++) {
      for (let dc = -1; dc <= 1; dc++) {
        const rr = r + dr, cc = c + dc;
        if (rr >= 0 && cc >= 0 && rr < m.rows && cc < m.cols && reached[rr * m.cols + cc]) {
          edge.push(i);
          return;
        }
      }
    }
  });
  return { text: t('whyHazards'), cells: goals.concat(edge) };
}
// Why the verdict is what it is: [{text, cells}], the cells outlined on the map.
function reasonsOf(s) {
  const j = s.json || {}, f = s.facts, m = game.model.map, out = [];
  const placed = !!(f && f.cols === m.cols && f.rows === m.rows);
  const goals = [];
  m.cells.forEach((c, i) => { if (c === 6) goals.push(i); });
  const shortTime = s.outcome !== 'clear' && Number.isFinite(j.time_limit) && j.time_limit <= 0;
  if (shortTime) out.push({ text: t('whyTimeLimit', j.time_limit), cells: [] });
  if (placed && f.startCell >= 0 && m.cells[f.startCell] === 2) {
    out.push({ text: t('whyStartInWall', Math.floor(f.startCell / m.cols), f.startCell % m.cols), cells: [f.startCell] });
  }
  let goalWhy = false;
  for (const w of warningsOf(s)) {
    let found;
    if (w === NoGoalReached) {
      goalWhy = true;
      out.push(placed && f.reached ? goalOutOfReach(f, m, goals) : { text: t('whyUnreachable'), cells: [] });
    } else if (w === 'no goal cell was reached within the budget') {
      goalWhy = true;
      out.push({ text: t('whyNotYet'), cells: placed ? goals : [] });
    } else if (w === 'no goal cell') {
      goalWhy = true;
      out.push({ text: t('whyNoGoal'), cells: [] });
    } else if (w.startsWith('no start cell')) {
      out.push({ text: t('whyNoStart'), cells: [] });
    } else if ((found = /^sound (.*) does not open$/.exec(w))) {
      out.push({ text: t('whySound', found[1]), cells: [] });
    } else if ((found = /^tile code (-?\d+) is drawn from sheet cell/.exec(w))) {
      // A missing sheet is said once, beside the map.
      if (!sheetMissing) out.push({ text: t('whyTileOutside', found[1]), cells: [] });
    } else {
      out.push({ text: w, cells: [] });
    }
  }
  if (s.outcome === 'impossible' && !goalWhy && !shortTime && goals.length) {
    out.push({ text: t('whyTooSlow', j.time_limit), cells: placed ? goals : [] });
  }
  return out;
}
function updatePublish() {
  const b = $('publish');
  const clear = !!(checked.ok && solved && solved.outcome === 'clear' && solved.replay);
  b.disabled = !clear;
  b.title = clear ? '' : t(checked.ok ? 'publishNeedsClear' : 'publishNeedsLoad');
}
function buildLegend() {
  const items = [['route', 'legendRoute'], ['jump', 'legendJump'], ['stomp', 'legendStomp'], ['start', 'f_start'],
    ['goal', 'f_goal'], ['never', 'legendNever'], ['walker', 'legendWalker'], ['bouncer', 'legendBouncer'],
    ['lone', 'legendLone'], ['why', 'legendWhy']];
  const ul = $('legend');
  for (const [k, text] of items) {
    const li = document.createElement('li');
    const i = document.createElement('i');
    i.style.background = Colour[k];
    li.append(i, k === 'start' ? codeName(1) : k === 'goal' ? codeName(6) : t(text));
    ul.append(li);
  }
}

// ---- The map view --------------------------------------------------------------------------
const scroller = $('scroller'), sizer = $('sizer'), canvas = $('map');
const cellSize = () => 32 * zoom;
// change: what drawMap is told (everything unless given).
function sizeMap(change = undefined) {
  if (!game) return;
  sizer.style.width = `${game.model.map.cols * cellSize()}px`;
  sizer.style.height = `${game.model.map.rows * cellSize()}px`;
  $('size-info').textContent = t('size', game.model.map.rows, game.model.map.cols);
  drawMap(change);
}
function setZoom(z, keep = cursor) {
  const cs0 = cellSize();
  const cx = keep.col * cs0 - scroller.scrollLeft, cy = keep.row * cs0 - scroller.scrollTop;
  zoom = z;
  sizeMap();
  scroller.scrollLeft = keep.col * cellSize() - cx;
  scroller.scrollTop = keep.row * cellSize() - cy;
  drawMap();
}
// The map's tiles are kept on a canvas of their own for the view: an
// edit draws again only the cells it changed, a row or column step moves
// the tiles past it and draws the line that came, a cursor or a finding
// only the marks over them. drawMap(change): {cells} (indexes), {rect:
// [r0, c0, r1, c1]}, {rows: [at, by]} or {cols: [at, by]} (see
// studio-undo.js), Overlays only the marks, anything else (nothing, an
// event) everything.
const Overlays = Object.freeze({ overlays: true });
const tiles = document.createElement('canvas');
let tilesView = null, tilesSheet = null;
/** @type {'all' | any[]} */
let tilesDirty = 'all';  // 'all', or the changes the tiles lack
let drawQueued = false;
function drawMap(change) {
  if (change && (change.cells || change.rect || change.rows || change.cols)) {
    if (tilesDirty !== 'all') tilesDirty.push(change);
  } else if (!change || !change.overlays) {
    tilesDirty = 'all';
  }
  if (drawQueued) return;
  drawQueued = true;
  requestAnimationFrame(() => {
    drawQueued = false;
    paintMap();
  });
}
function paintTiles(m, x0, y0, w, h, cs, c0, c1, r0, r1) {
  const view = { w, h, x0, y0, cs, rows: m.rows, cols: m.cols };
  const g = tiles.getContext('2d');
  const cell = (r, c) => {
    g.fillStyle = '#111';
    g.fillRect(c * cs - x0, r * cs - y0, cs, cs);
    drawCode(g, m.cells[r * m.cols + c], c * cs - x0, r * cs - y0, cs);
  };
  if (!tilesFollow(view)) {
    if (tiles.width !== w) tiles.width = w;
    if (tiles.height !== h) tiles.height = h;
    g.imageSmoothingEnabled = false;
    g.fillStyle = '#111';
    g.fillRect(0, 0, w, h);
    if (cs < PixelCells) paintPixels(g, m, x0, y0, cs, c0, c1, r0, r1);
    else {
      for (let r = r0; r <= r1; r++) {
        for (let c = c0; c <= c1; c++) drawCode(g, m.cells[r * m.cols + c], c * cs - x0, r * cs - y0, cs);
      }
    }
  } else if (tilesDirty.length === 1 && (tilesDirty[0].rows || tilesDirty[0].cols)) {
    // The tiles past the line move over by a cell; the line that came
    // (an insertion) or the edge they left (a removal) is drawn.
    const byRow = !!tilesDirty[0].rows;
    const [at, by] = tilesDirty[0].rows || tilesDirty[0].cols;
    const p = at * cs - (byRow ? y0 : x0), size = byRow ? h : w, rest = size - p - cs;
    if (rest > 0) {
      if (byRow) g.drawImage(tiles, 0, p + (by > 0 ? 0 : cs), w, rest, 0, p + (by > 0 ? cs : 0), w, rest);
      else g.drawImage(tiles, p + (by > 0 ? 0 : cs), 0, rest, h, p + (by > 0 ? cs : 0), 0, rest, h);
    }
    const from = by > 0 ? p : Math.max(p, size - cs), to = by > 0 ? p + cs : size;
    g.fillStyle = '#111';
    if (byRow) g.fillRect(0, from, w, to - from);
    else g.fillRect(from, 0, to - from, h);
    const first = Math.max(0, Math.floor(((byRow ? y0 : x0) + from) / cs));
    const last = Math.floor(((byRow ? y0 : x0) + to - 1) / cs);
    for (let i = first; i <= Math.min(last, byRow ? r1 : c1); i++) {
      if (byRow) for (let c = c0; c <= c1; c++) cell(i, c);
      else for (let r = r0; r <= r1; r++) cell(r, i);
    }
  } else {
    for (const ch of tilesDirty) {
      if (ch.rect) {
        const [ra, ca, rb, cb] = ch.rect;
        for (let r = Math.max(ra, r0); r <= Math.min(rb, r1); r++) {
          for (let c = Math.max(ca, c0); c <= Math.min(cb, c1); c++) cell(r, c);
        }
      } else {
        for (const i of ch.cells) {
          const r = Math.floor(i / m.cols), c = i % m.cols;
          if (r >= r0 && r <= r1 && c >= c0 && c <= c1) cell(r, c);
        }
      }
    }
  }
  tilesView = view;
  tilesSheet = sheet;
  tilesDirty = [];
}
// Cells smaller than this are drawn as one colour each (the tile's mean
// colour): a whole large map in view stays quick to draw.
const PixelCells = 4;
const meanColours = new Map();  // code -> [r, g, b], for the sheet drawn
let meanSheet = null;
function meanColour(c) {
  if (meanSheet !== sheet) {
    meanColours.clear();
    meanSheet = sheet;
  }
  let rgb = meanColours.get(c);
  if (!rgb) {
    const cv = document.createElement('canvas');
    cv.width = cv.height = 32;
    const g = cv.getContext('2d', { willReadFrequently: true });
    drawCode(g, c, 0, 0, 32);
    const d = g.getImageData(0, 0, 32, 32).data;
    rgb = [0, 0, 0];
    for (let i = 0; i < d.length; i += 4) for (let k = 0; k < 3; k++) rgb[k] += d[i + k] * d[i + 3] / 255;
    rgb = rgb.map((v) => Math.round(v / 1024));
    meanColours.set(c, rgb);
  }
  return rgb;
}
function paintPixels(g, m, x0, y0, cs, c0, c1, r0, r1) {
  const w = c1 - c0 + 1, h = r1 - r0 + 1;
  if (w <= 0 || h <= 0) return;
  const img = new ImageData(w, h);
  const d = img.data;
  for (let r = r0; r <= r1; r++) {
    for (let c = c0; c <= c1; c++) {
      const rgb = meanColour(m.cells[r * m.cols + c]), i = 4 * ((r - r0) * w + c - c0);
      d[i] = rgb[0];
      d[i + 1] = rgb[1];
      d[i + 2] = rgb[2];
      d[i + 3] = 255;
    }
  }
  const small = document.createElement('canvas');
  small.width = w;
  small.height = h;
  small.getContext('2d').putImageData(img, 0, 0);
  // Smaller than a pixel a cell, the picture is shrunk smoothly: a mean.
  g.imageSmoothingEnabled = cs < 1;
  g.drawImage(small, c0 * cs - x0, r0 * cs - y0, w * cs, h * cs);
  g.imageSmoothingEnabled = false;
}
// Whether the tiles drawn for the last view need only the changes since:
// the same view and sheet, cells changed, or one row or column that came
// or went with its top or left edge in view.
function tilesFollow(view) {
  const v = tilesView;
  if (tilesDirty === 'all' || !v || view.cs < PixelCells || sheet !== tilesSheet || ['w', 'h', 'x0', 'y0', 'cs'].some((k) => v[k] !== view[k])) return false;
  const lines = tilesDirty.filter((ch) => ch.rows || ch.cols);
  if (lines.length === 0) return v.rows === view.rows && v.cols === view.cols;
  if (tilesDirty.length > 1) return false;
  const byRow = !!lines[0].rows, [at, by] = lines[0].rows || lines[0].cols;
  const p = at * view.cs - (byRow ? view.y0 : view.x0);
  return (byRow ? v.rows + by === view.rows && v.cols === view.cols : v.cols + by === view.cols && v.rows === view.rows) &&
    p >= 0 && p < (byRow ? view.h : view.w);
}
function paintMap() {
  if (!game) return;
  const w = scroller.clientWidth, h = scroller.clientHeight;
  const x0 = scroller.scrollLeft, y0 = scroller.scrollTop;
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
  canvas.style.left = `${x0}px`;
  canvas.style.top = `${y0}px`;
  const m = game.model.map, cs = cellSize();
  const c0 = Math.max(0, Math.floor(x0 / cs)), c1 = Math.min(m.cols - 1, Math.floor((x0 + w) / cs));
  const r0 = Math.max(0, Math.floor(y0 / cs)), r1 = Math.min(m.rows - 1, Math.floor((y0 + h) / cs));
  paintTiles(m, x0, y0, w, h, cs, c0, c1, r0, r1);
  const g = canvas.getContext('2d');
  g.imageSmoothingEnabled = false;
  g.clearRect(0, 0, w, h);
  if (w > 0 && h > 0) g.drawImage(tiles, 0, 0);
  g.save();
  g.translate(-x0, -y0);
  if ($('show-findings').checked && solved && solved.facts) drawFindings(g, r0, r1, c0, c1);
  const f = checked.failure;
  if (f && f.row >= 0 && f.col >= 0) outline(g, f.row, f.col, '#ff3030', 3);
  if (grid) drawGrid(g, r0, r1, c0, c1);
  if (selection) {
    const s = selection, d = drag && drag.kind === 'move' ? drag : { dr: 0, dc: 0 };
    g.strokeStyle = '#ffd23c';
    g.lineWidth = 2;
    g.setLineDash([6, 4]);
    g.strokeRect((s.c0 + d.dc) * cs, (s.r0 + d.dr) * cs, (s.c1 - s.c0 + 1) * cs, (s.r1 - s.r0 + 1) * cs);
    g.setLineDash([]);
  }
  if (drag && drag.kind === 'line') {
    g.fillStyle = 'rgba(255, 255, 255, 0.45)';
    for (const [r, c] of U.lineCells(drag.r0, drag.c0, drag.r1, drag.c1)) g.fillRect(c * cs, r * cs, cs, cs);
  }
  if (drag && drag.kind === 'rect') {
    g.strokeStyle = '#fff';
    g.lineWidth = 2;
    g.setLineDash([4, 3]);
    const ra = Math.min(drag.r0, drag.r1), rb = Math.max(drag.r0, drag.r1);
    const ca = Math.min(drag.c0, drag.c1), cb = Math.max(drag.c0, drag.c1);
    g.strokeRect(ca * cs, ra * cs, (cb - ca + 1) * cs, (rb - ra + 1) * cs);
    g.setLineDash([]);
  }
  outline(g, cursor.row, cursor.col, '#ffffff', 2);
  g.restore();
  const here = onMap(cursor.row, cursor.col) ? m.cells[cellIndex(cursor.row, cursor.col)] : 0;
  $('cell-info').textContent = t('cell', cursor.row, cursor.col, `${A.pairOf(here)} ${codeName(here)}`);
}
function drawGrid(g, r0, r1, c0, c1) {
  const cs = cellSize();
  if (cs < 4) return;  // lines closer than that hide the map
  g.strokeStyle = 'rgba(255, 255, 255, 0.22)';
  g.lineWidth = 1;
  g.beginPath();
  for (let c = c0; c <= c1 + 1; c++) {
    const x = Math.round(c * cs) + 0.5;
    g.moveTo(x, r0 * cs);
    g.lineTo(x, (r1 + 1) * cs);
  }
  for (let r = r0; r <= r1 + 1; r++) {
    const y = Math.round(r * cs) + 0.5;
    g.moveTo(c0 * cs, y);
    g.lineTo((c1 + 1) * cs, y);
  }
  g.stroke();
}
function outline(g, row, col, colour, width) {
  const cs = cellSize();
  g.strokeStyle = colour;
  g.lineWidth = width;
  g.strokeRect(col * cs + width / 2, row * cs + width / 2, cs - width, cs - width);
}
// What the playtester found, as hopscape-solve --map draws it.
function drawFindings(g, r0, r1, c0, c1) {
  const f = solved.facts, m = game.model.map, k = zoom;
  if (f.cols !== m.cols || f.rows !== m.rows) return;
  const cs = cellSize();
  const notYet = solved.outcome === 'budget' && solved.json && solved.json.reach && solved.json.reach.cut_short;
  g.fillStyle = notYet ? Colour.notYet : Colour.never;
  g.globalAlpha = 0.45;
  for (let r = r0; r <= r1; r++) {
    for (let c = c0; c <= c1; c++) {
      const i = r * m.cols + c;
      if (f.reached && !f.reached[i] && m.cells[i] !== 2) g.fillRect(c * cs, r * cs, cs, cs);
    }
  }
  g.globalAlpha = 1;
  for (const e of f.enemies || []) {
    g.strokeStyle = e.walker ? Colour.walker : Colour.bouncer;
    g.globalAlpha = 0.6;
    g.lineWidth = 1.5;
    polyline(g, e.points, k);
    g.globalAlpha = 1;
    if (!e.meetsPlayer) outline(g, e.startRow, e.startCol, Colour.lone, 3);
  }
  const route = solved.route;
  if (route && route.points && route.points.length) {
    g.strokeStyle = Colour.route;
    g.lineWidth = 3;
    polyline(g, route.points, k);
    g.fillStyle = Colour.jump;
    for (const i of route.jumps || []) {
      const p = route.points[i];
      if (p) dot(g, p, 3 * Math.max(1, k), k);
    }
    g.fillStyle = Colour.stomp;
    for (const p of route.stomps || []) dot(g, p, 6 * Math.max(1, k), k);
  }
  for (let r = r0; r <= r1; r++) for (let c = c0; c <= c1; c++) if (m.cells[r * m.cols + c] === 6) outline(g, r, c, Colour.goal, 3);
  if (f.startCell >= 0) outline(g, Math.floor(f.startCell / f.cols), f.startCell % f.cols, Colour.start, 3);
  // Why the verdict: dashed, inside the goal's and the start's outlines.
  g.setLineDash([5, 3]);
  for (const why of solved.reasons || []) {
    for (const i of why.cells) {
      const r = Math.floor(i / m.cols), c = i % m.cols;
      if (r < r0 || r > r1 || c < c0 || c > c1) continue;
      g.strokeStyle = Colour.why;
      g.lineWidth = 3;
      g.strokeRect(c * cs + 5, r * cs + 5, cs - 10, cs - 10);
    }
  }
  g.setLineDash([]);
}
function polyline(g, points, k) {
  g.beginPath();
  points.forEach(([x, y], i) => (i ? g.lineTo : g.moveTo).call(g, (x + 16) * k, (y + 16) * k));
  g.stroke();
}
function dot(g, [x, y], radius, k) {
  g.beginPath();
  g.arc((x + 16) * k, (y + 16) * k, radius, 0, 2 * Math.PI);
  g.fill();
}
scroller.addEventListener('scroll', drawMap);
window.addEventListener('resize', drawMap);

function select(row, col) {
  if (!onMap(row, col)) return;
  cursor = { row, col };
  // Keep the cell in view.
  const cs = cellSize();
  if (col * cs < scroller.scrollLeft) scroller.scrollLeft = col * cs;
  if ((col + 1) * cs > scroller.scrollLeft + scroller.clientWidth) scroller.scrollLeft = (col + 1) * cs - scroller.clientWidth;
  if (row * cs < scroller.scrollTop) scroller.scrollTop = row * cs;
  if ((row + 1) * cs > scroller.scrollTop + scroller.clientHeight) scroller.scrollTop = (row + 1) * cs - scroller.clientHeight;
  drawMap(Overlays);
}

// Mouse, pen and touch: one pointer paints, fills, picks or selects; the
// select tool scrolls by dragging. Two fingers never edit: they zoom
// (pinch) and scroll; the second finger takes back what the first one's
// stroke had painted.
function cellAt(e) {
  const r = sizer.getBoundingClientRect();
  const cs = cellSize();
  return { row: Math.floor((e.clientY - r.top) / cs), col: Math.floor((e.clientX - r.left) / cs) };
}
const fingers = new Map();  // pointerId -> {clientX, clientY}, of touch pointers down on the map
// The right button erases with the tool; the middle one, or Alt with the
// left, picks the code under the cursor.
canvas.addEventListener('contextmenu', (e) => e.preventDefault());
canvas.addEventListener('pointerdown', (e) => {
  if (!game || e.button > 2) return;
  e.preventDefault();
  if (!mayEdit()) return;
  scroller.focus({ preventScroll: true });
  canvas.setPointerCapture(e.pointerId);
  if (e.pointerType === 'touch') {
    fingers.set(e.pointerId, { clientX: e.clientX, clientY: e.clientY });
    if (fingers.size > 1) {
      cancelDrag();
      startPinch();
      return;
    }
  }
  // A second button pressed during a stroke is no new one.
  if (drag && drag.kind !== 'line') return;
  const at = cellAt(e);
  if (!onMap(at.row, at.col)) return;
  select(at.row, at.col);
  const value = e.button === 2 || tool === 'erase' ? 0 : code;
  if (e.button === 1 || (e.altKey && e.button === 0)) setCode(game.model.map.cells[cellIndex(at.row, at.col)]);
  else if (drag && drag.kind === 'line') {
    // The second click of a line.
    drag.r1 = at.row;
    drag.c1 = at.col;
    drag.waiting = false;
  } else if (tool === 'fill') drag = { kind: 'rect', r0: at.row, c0: at.col, r1: at.row, c1: at.col, value };
  else if (tool === 'bucket') flood(at.row, at.col, value);
  else if (tool === 'line') drag = { kind: 'line', r0: at.row, c0: at.col, r1: at.row, c1: at.col, value, moved: false };
  else if (tool === 'select') {
    const s = selection;
    if (s && e.button === 0 && at.row >= s.r0 && at.row <= s.r1 && at.col >= s.c0 && at.col <= s.c1) {
      drag = { kind: 'move', row: at.row, col: at.col, dr: 0, dc: 0 };
    } else if (e.button === 0) {
      drag = { kind: 'select', r0: at.row, c0: at.col, r1: at.row, c1: at.col };
      selectRect(at.row, at.col, at.row, at.col);
    }
  } else if (tool === 'pick') applyAt(at.row, at.col);
  else {
    // One stroke is one step to undo.
    drag = { kind: 'stroke', value, cells: new Map() };
    strokeTo(at);
  }
});
function strokeTo(at) {
  if (!onMap(at.row, at.col)) return;
  const i = cellIndex(at.row, at.col);
  const cells = game.model.map.cells;
  if (!drag.cells.has(i)) drag.cells.set(i, cells[i]);
  cells[i] = drag.value;
  cursor = at;
  drawMap({ cells: [i] });
}
// A drag given up: a stroke's cells as they were, nothing kept.
function cancelDrag() {
  const d = drag;
  drag = null;
  if (d && d.kind === 'stroke') for (const [i, v] of d.cells) game.model.map.cells[i] = v;
  if (d) drawMap();
}
function midpoint() {
  const [a, b] = fingers.values();
  return { clientX: (a.clientX + b.clientX) / 2, clientY: (a.clientY + b.clientY) / 2,
    spread: Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY) };
}
function startPinch() {
  const m = midpoint();
  drag = { kind: 'pinch', x: m.clientX, y: m.clientY, spread: Math.max(1, m.spread) };
}
// The zoom steps are far apart: one step each time the fingers' spread
// doubles or halves; the map scrolls with their midpoint.
function pinchTo() {
  const m = midpoint();
  scroller.scrollLeft -= m.clientX - drag.x;
  scroller.scrollTop -= m.clientY - drag.y;
  drag.x = m.clientX;
  drag.y = m.clientY;
  const ratio = m.spread / drag.spread;
  if (ratio >= 1.6 || ratio <= 1 / 1.6) {
    const cs = cellSize(), r = sizer.getBoundingClientRect();
    const keep = { row: (m.clientY - r.top) / cs, col: (m.clientX - r.left) / cs };
    zoomBy(ratio > 1 ? 1 : -1, keep);
    drag.spread = Math.max(1, m.spread);
  }
}
canvas.addEventListener('pointermove', (e) => {
  if (fingers.has(e.pointerId)) fingers.set(e.pointerId, { clientX: e.clientX, clientY: e.clientY });
  if (!drag) return;
  if (drag.kind === 'pinch') {
    if (fingers.size > 1) pinchTo();
    return;
  }
  const at = cellAt(e);
  const m = game.model.map;
  const row = Math.max(0, Math.min(m.rows - 1, at.row)), col = Math.max(0, Math.min(m.cols - 1, at.col));
  if (drag.kind === 'rect' || drag.kind === 'select' || drag.kind === 'line') {
    if (drag.kind === 'line' && drag.waiting === undefined && (row !== drag.r0 || col !== drag.c0)) drag.moved = true;
    drag.r1 = row;
    drag.c1 = col;
    if (drag.kind === 'select') selectRect(drag.r0, drag.c0, row, col);
    drawMap(Overlays);
  } else if (drag.kind === 'move') {
    drag.dr = row - drag.row;
    drag.dc = col - drag.col;
    drawMap(Overlays);
  } else if (drag.kind === 'stroke') {
    strokeTo(at);
  }
});
function endDrag() {
  const d = drag;
  drag = null;
  if (!d) return;
  if (d.kind === 'rect') fillRect(d.r0, d.c0, d.r1, d.c1, d.value ?? (tool === 'erase' ? 0 : code));
  else if (d.kind === 'line') {
    // A click with no drag waits for the line's other end.
    if (!d.moved && d.waiting === undefined) {
      d.waiting = true;
      drag = d;
    } else line(d.r0, d.c0, d.r1, d.c1, d.value);
  } else if (d.kind === 'move') moveSelection(d.dr, d.dc);
  else if (d.kind === 'stroke') {
    // Painted as it went; undone as one step.
    const cells = game.model.map.cells;
    const at = [...d.cells.keys()].filter((i) => d.cells.get(i) !== cells[i]);
    for (const [i, v] of d.cells) cells[i] = v;
    if (at.length) cellsStep(at, d.value);
    drawMap({ cells: [...d.cells.keys()] });
  }
  drawMap(Overlays);
}
// A finger lifted from a pinch ends it: the one left down edits nothing
// until it is lifted too.
function pointerUp(e) {
  const wasFinger = fingers.delete(e.pointerId);
  if (drag && drag.kind === 'pinch') {
    if (fingers.size === 0) drag = null;
    return;
  }
  if (e.type === 'pointercancel' && drag && drag.kind === 'stroke') cancelDrag();
  else if (!wasFinger || fingers.size === 0) endDrag();
}
canvas.addEventListener('pointerup', pointerUp);
canvas.addEventListener('pointercancel', pointerUp);
scroller.addEventListener('wheel', (e) => {
  if (!e.ctrlKey) return;
  e.preventDefault();
  zoomBy(e.deltaY < 0 ? 1 : -1, cellAt(e));
}, { passive: false });
// The next zoom step in or out; from Fit's zoom, the nearest step that way.
function zoomBy(step, keep = cursor) {
  const next = step > 0 ? Zooms.find((z) => z > zoom) : [...Zooms].reverse().find((z) => z < zoom);
  if (next !== undefined) setZoom(next, keep);
}
// The zoom that shows the whole map in the view, at most the largest
// step; whole pixels a cell while a cell is a pixel or more.
function fit() {
  if (!game) return;
  const m = game.model.map;
  // Twice: the scroll bars the old zoom needed may go with the new one.
  for (let i = 0; i < 2; i++) {
    let cs = Math.min(32 * Zooms[Zooms.length - 1], scroller.clientWidth / m.cols, scroller.clientHeight / m.rows);
    if (cs >= 1) cs = Math.floor(cs);
    setZoom(cs / 32, { row: 0, col: 0 });
  }
  scroller.scrollLeft = 0;
  scroller.scrollTop = 0;
}
function toggleGrid() {
  grid = !grid;
  $('grid').setAttribute('aria-pressed', String(grid));
  drawMap(Overlays);
}

// The keyboard: tools, the cell cursor, undo and redo, zoom, play.
// Keys typed into a text field are the field's.
const TypedIn = 'input:not([type=checkbox]):not([type=radio]):not([type=button]):not([type=file]), textarea, select, [contenteditable]';
document.addEventListener('keydown', (e) => {
  if (!mayEdit() || !$('play-overlay').hidden || [...document.querySelectorAll('dialog')].some((d) => d.open)) return;
  const typing = e.target instanceof Element && e.target.matches(TypedIn);
  const ctrl = e.ctrlKey || e.metaKey;
  if (ctrl && !typing && (e.key === 'z' || e.key === 'Z')) {
    e.preventDefault();
    (e.shiftKey ? redo : undo)();
    return;
  }
  if (ctrl && !typing && (e.key === 'y' || e.key === 'Y')) {
    e.preventDefault();
    redo();
    return;
  }
  // Copy, cut and paste: the map's, unless text is selected on the page.
  const k = e.key.toLowerCase();
  if (ctrl && !typing && !e.altKey && (k === 'c' || k === 'x' || k === 'v')) {
    if (k !== 'v' && String(document.getSelection()).trim() !== '') return;
    e.preventDefault();
    ({ c: copy, x: cut, v: paste })[k]();
    return;
  }
  if (typing || ctrl || e.altKey) return;
  // Whatever was clicked last; Enter and Space stay with a focused
  // button or box, whose own keys they are.
  const activates = !(e.target === scroller || e.target === document.body || e.target === canvas);
  const keys = { b: 'paint', r: 'fill', f: 'bucket', l: 'line', e: 'erase', i: 'pick', v: 'select' };
  if (e.key === '?') showKeys();
  else if (/^[0-9]$/.test(e.key)) pickByNumber(Number(e.key));
  else if (k === 'g') toggleGrid();
  else if (k === 'w') fit();
  else if (e.key === 'Delete' && selection) fillRect(selection.r0, selection.c0, selection.r1, selection.c1, 0);
  else if (keys[k]) setTool(keys[k]);
  else if (e.key === '+' || e.key === '=') zoomBy(1);
  else if (e.key === '-') zoomBy(-1);
  else if (e.key.toLowerCase() === 'p') play(e.shiftKey);
  else if (e.key.startsWith('Arrow')) {
    e.preventDefault();
    const d = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] }[e.key];
    const to = { row: cursor.row + d[0], col: cursor.col + d[1] };
    if (!onMap(to.row, to.col)) return;
    if (drag && (drag.kind === 'rect' || drag.kind === 'line')) { drag.r1 = to.row; drag.c1 = to.col; }
    if (tool === 'select' && e.shiftKey) {
      // Shift and the arrows stretch the selection from where it began.
      const s = selection || { r0: cursor.row, c0: cursor.col, r1: cursor.row, c1: cursor.col };
      const anchor = s.anchor || { row: cursor.row, col: cursor.col };
      selectRect(anchor.row, anchor.col, to.row, to.col);
      selection.anchor = anchor;
    }
    select(to.row, to.col);
    if (e.shiftKey && (tool === 'paint' || tool === 'erase')) applyAt(to.row, to.col);
  } else if (!activates && (e.key === 'Enter' || e.key === ' ')) {
    e.preventDefault();
    if (tool === 'fill' || tool === 'line') {
      if (!drag) drag = { kind: tool === 'fill' ? 'rect' : 'line', r0: cursor.row, c0: cursor.col, r1: cursor.row, c1: cursor.col, moved: true };
      else endDrag();
      drawMap();
    } else if (tool === 'bucket') flood(cursor.row, cursor.col);
    else applyAt(cursor.row, cursor.col);
  } else if (e.key === 'Escape' && drag) {
    cancelDrag();
  } else if (e.key === 'Escape' && selection) {
    selection = null;
    drawMap(Overlays);
  }
});

// ---- The header fields -----------------------------------------------------------------------
function buildFields() {
  const form = $('fields');
  form.textContent = '';
  const files = listFiles(game.folder).filter((n) => n !== game.file);
  const list = document.createElement('datalist');
  list.id = 'game-files';
  for (const n of files) {
    const o = document.createElement('option');
    o.value = n;
    list.append(o);
  }
  form.append(list);
  const group = (title, names, extra) => {
    const fs = document.createElement('fieldset');
    const lg = document.createElement('legend');
    lg.textContent = t(title);
    fs.append(lg);
    for (const n of names) fs.append(fieldBox(n));
    if (extra) extra(fs);
    form.append(fs);
    return fs;
  };
  group('game', ['GameTitle', 'GameNote']);
  group('files', ['TileSheetFile', 'JumpSoundFile', 'EnemySoundFile', 'ClearSoundFile', 'GameOverSoundFile', 'BgmFile'], (fs) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = t('addFiles');
    b.addEventListener('click', () => $('add-files').click());
    fs.append(b);
  });
  group('round', ['TimeLimit', 'WalkAnimPeriod']);
  const look = group('look', ['CustomLook', 'MenuStyle']);
  const colours = document.createElement('div');
  colours.id = 'look-values';
  for (const role of A.ColourRoles) colours.append(colourBox(role));
  const speeds = document.createElement('div');
  speeds.className = 'row4';
  for (const n of A.SpeedFields) speeds.append(fieldBox(n));
  colours.append(speeds, fieldBox('SelectSoundFile'), fieldBox('AcceptSoundFile'));
  look.append(colours);
  fillFields();
}
function fieldBox(name) {
  const div = document.createElement('div');
  const label = document.createElement('label');
  const input = document.createElement('input');
  input.name = name;
  input.id = `field-${name}`;
  if (name === 'CustomLook') {
    div.className = 'check';
    input.type = 'checkbox';
    label.append(input, document.createTextNode(t('f_CustomLook')));
    input.addEventListener('change', () => {
      if (mayEdit()) setField('CustomLook', input.checked ? '1' : '0');
      else input.checked = A.numberOf(valueOf('CustomLook')) === 1;
    });
    div.append(label);
  } else {
    input.type = 'text';
    label.htmlFor = input.id;
    label.textContent = t(`f_${name}`);
    if (!A.TextFields.has(name)) input.inputMode = 'numeric';
    if (/File$/.test(name)) input.setAttribute('list', 'game-files');
    input.addEventListener('change', () => commit(input));
    div.append(label, input);
  }
  const note = document.createElement('p');
  note.className = 'message';
  note.id = `note-${name}`;
  note.hidden = true;
  note.setAttribute('role', 'alert');
  div.append(note);
  return div;
}
function colourBox(role) {
  const div = document.createElement('div');
  const label = document.createElement('label');
  label.textContent = role;
  const row = document.createElement('div');
  row.className = 'colour';
  for (const part of ['Red', 'Green', 'Blue']) {
    const input = document.createElement('input');
    input.type = 'text';
    input.inputMode = 'numeric';
    input.name = role + part;
    input.ariaLabel = `${role} ${part}`;
    input.addEventListener('change', () => commit(input));
    row.append(input);
  }
  const swatch = document.createElement('span');
  swatch.className = 'swatch';
  swatch.id = `swatch-${role}`;
  row.append(swatch);
  const note = document.createElement('p');
  note.className = 'message';
  note.id = `note-${role}`;
  note.hidden = true;
  div.append(label, row, note);
  return div;
}
// A text field's value into the game: as typed, or back to the game's
// value when refused (or when this tab does not hold the game).
function commit(input) {
  if (!game || !input.name) return;
  if (!mayEdit() || !setField(input.name, input.value)) input.value = valueOf(input.name) ?? '';
}
// The field being typed in: committed before the tab may be closed or
// hands the game over.
function commitField() {
  const input = document.activeElement;
  if (input instanceof HTMLInputElement && input.type === 'text' && input.form === $('fields')) commit(input);
}
function valueOf(name) {
  const m = game.model;
  return name in m.fields ? m.fields[name] : m.extFields[name];
}
function fillFields() {
  const m = game.model;
  for (const input of $('fields').querySelectorAll('input[name]')) {
    if (input.type === 'checkbox') input.checked = m.ext && A.numberOf(m.extFields.CustomLook) === 1;
    else if (document.activeElement !== input || input.value !== valueOf(input.name)) input.value = valueOf(input.name) ?? '';
  }
  const custom = m.ext && A.numberOf(m.extFields.CustomLook) === 1;
  const values = $('look-values');
  if (values) for (const input of values.querySelectorAll('input')) input.disabled = !custom;
  for (const role of A.ColourRoles) {
    const sw = $(`swatch-${role}`);
    if (sw) sw.style.background = `rgb(${['Red', 'Green', 'Blue'].map((p) => Number(m.extFields[role + p]) || 0).join(',')})`;
  }
  $('size-info').textContent = t('size', m.map.rows, m.map.cols);
  showSize();
}
$('add-files').addEventListener('change', async (e) => {
  for (const f of e.target.files) writeFile(`${game.folder}/${f.name}`, new Uint8Array(await f.arrayBuffer()));
  e.target.value = '';
  buildFields();
  await loadSheet();
  buildPalette();
  changed(false);
});

// ---- Play ----------------------------------------------------------------------------------
// The player itself, in a frame over the studio, plays the game as kept in
// the system folder: this tab lets the folder go while it plays, and
// takes it back after. "Play from here" plays a copy whose start is the
// selected cell (every other start cell empty); the edited game is left
// as it is.
async function play(fromHere = false) {
  if (!mayEdit() || !$('play-overlay').hidden) return;
  let path = `${game.folder}/${game.file}`;
  if (fromHere) {
    const copy = A.copyModel(game.model);
    const cells = copy.map.cells;
    for (let i = 0; i < cells.length; i++) if (cells[i] === 1) cells[i] = 0;
    cells[cellIndex(cursor.row, cursor.col)] = 1;
    path = `${game.folder}/${game.file.replace(/\.agm$/i, '')}.from-here.agm`;
    writeFile(path, A.write(game.doc, copy));
  }
  stopSolve();
  await keeper.write();
  await letGo();
  const frame = $('play-frame');
  $('play-overlay').hidden = false;
  const seed = new URLSearchParams(location.search).get('seed');
  frame.src = `index.html?game=${encodeURIComponent(path)}&round=1${seed ? `&seed=${encodeURIComponent(seed)}` : ''}`;
  frame.addEventListener('load', () => {
    const w = frame.contentWindow;
    // Escape comes back whoever has the focus.
    w.addEventListener('keydown', (e) => { if (e.key === 'Escape') { e.stopPropagation(); e.preventDefault(); closePlay(); } }, true);
    w.focus();
  }, { once: true });
  test.playing = path;
}
async function closePlay() {
  if ($('play-overlay').hidden) return;
  const frame = $('play-frame');
  // The frame's page goes, and with it its hold on the folder.
  const gone = new Promise((r) => frame.addEventListener('load', r, { once: true }));
  frame.src = 'about:blank';
  $('play-overlay').hidden = true;
  test.playing = null;
  await gone;
  if (!(await takeBack())) return;
  if (game && isFile(`${game.folder}/${game.file.replace(/\.agm$/i, '')}.from-here.agm`)) {
    FS.unlink(`${game.folder}/${game.file.replace(/\.agm$/i, '')}.from-here.agm`);
  }
  scroller.focus({ preventScroll: true });
  // The game is as it was: a verdict found stays; one cut short runs again.
  if (!solved) scheduleSolve();
}
$('play').addEventListener('click', () => play(false));
$('play-here').addEventListener('click', () => play(true));
$('play-close').addEventListener('click', closePlay);
// The player's own "Studio" button, in the frame, comes back here.
window.addEventListener('message', (e) => {
  if (e.origin === location.origin && e.source === $('play-frame').contentWindow &&
      e.data && e.data.type === 'hopscape-back-to-studio') closePlay();
});
window.addEventListener('keydown', (e) => {
  if (e.key === 'Escape' && !$('play-overlay').hidden) {
    e.preventDefault();
    closePlay();
  }
}, true);

// ---- One studio tab edits at a time --------------------------------------------------------
// The tab that holds the system folder edits; another says so, takes no
// edit and writes nothing until it holds the folder again. Then, if what
// is stored of its game is not what it shows (another tab edited it
// meanwhile), it reloads: the stored game wins over this tab's older copy.
const editor = () => [$('bar'), $('work'), document.querySelector('footer')];
function showOtherTab(playHere) {
  $('loading').hidden = true;
  $('other-tab').hidden = false;
  for (const el of editor()) el.inert = true;
  const b = $('edit-here');
  b.disabled = false;
  b.onclick = () => {
    b.disabled = true;
    playHere();
  };
  b.focus();
}
function hideOtherTab() {
  $('other-tab').hidden = true;
  for (const el of editor()) el.inert = false;
}
const mayEdit = () => holding && !!game;

async function letGo() {
  await keptFolder.letGo();
  holding = false;
}
// Resolves to true once this tab holds the folder with its game as
// stored; false when it reloads instead.
async function holdAgain(onWaiting) {
  await keptFolder.takeBack(onWaiting);
  if (!(await sameAsStored())) {
    location.reload();
    return false;
  }
  hideOtherTab();
  holding = true;
  keptFolder.resume();
  return true;
}
// Nothing changed here while another tab could write, and the game's
// folder is stored as this tab has it.
async function sameAsStored() {
  if (!game) return true;
  const here = exists(game.folder) ? listFiles(game.folder).map((n) => `${game.folder}/${n}`) : [];
  return keptFolder.storedAsHere(game.folder, here, (path) => FS.readFile(path));
}
async function takeBack() {
  return holdAgain(showOtherTab);
}
// Another tab asked for the folder (what this tab has is stored first,
// a field being typed in too), or took it: this tab stands still until
// its author asks to edit here again.
async function standStill(asked) {
  cancelDrag();
  if (asked && holding) commitField();
  holding = false;
  if (document.activeElement instanceof HTMLElement && document.activeElement !== document.body) document.activeElement.blur();
  await keptFolder.standStill(asked);
  stopSolve();
  // Back, as it was: a verdict cut short runs again.
  showOtherTab(() => holdAgain((playHere) => playHere()).then((kept) => { if (kept && game && !solved) scheduleSolve(); }));
}
keptFolder.onStandStill(standStill);

// ---- Download and publish -------------------------------------------------------------------
function saveBlob(blob, name) {
  test.downloads.push({ name, blob });
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}
const gameName = () => game.file.replace(/\.agm$/i, '');
// The game's folder: the game file and the files it names.
function gameEntries(prefix) {
  const entries = [{ name: `${prefix}${game.file}`, data: game.bytes }];
  for (const n of A.namedFiles(game.model)) {
    const parts = S.safeParts(n);
    if (!parts || !isFile(`${game.folder}/${parts.join('/')}`)) continue;
    entries.push({ name: `${prefix}${parts.join('/')}`, data: FS.readFile(`${game.folder}/${parts.join('/')}`) });
  }
  return entries;
}
async function download() {
  const blob = await Z.zip(gameEntries(`${gameName()}/`));
  saveBlob(blob, `${gameName()}.zip`);
  say(t('downloaded', `${gameName()}.zip`));
  return blob;
}
async function publish() {
  if ($('publish').disabled) return null;
  say(t('publishing'));
  try {
    const preview = await ask({ type: 'preview', files: filesOf(game.folder, game.file, game.bytes, game.model), game: game.file, lang, pass: 10 });
    const blob = await zipFolder({
      name: gameName(), file: game.file, title: game.model.fields.GameTitle, note: game.model.fields.GameNote,
      entries: gameEntries(''), replay: solved.replay, preview: preview.png,
    });
    saveBlob(blob, `${gameName()}-web.zip`);
    say(t('published', `${gameName()}-web.zip`));
    return blob;
  } catch (err) {
    say(t('publishFailed', err.message || err), true);
    console.warn('hopscape studio:', err);
    return null;
  }
}
$('download').addEventListener('click', download);
$('publish').addEventListener('click', publish);

// ---- The open dialog -------------------------------------------------------------------------
function gamesUnder(dir) {
  if (!exists(dir)) return [];
  return listFiles(dir).filter((n) => /\.agm$/i.test(n) && !/\.from-here\.agm$/i.test(n)).map((n) => `${dir}/${n}`);
}
function titleOf(path) {
  try {
    return A.parse(FS.readFile(path)).model.fields.GameTitle || path.split('/').pop();
  } catch (e) {
    return path.split('/').pop();
  }
}
function showOpen() {
  const lists = $('open-lists');
  lists.textContent = '';
  const section = (title, paths, open, drafts = false) => {
    if (!paths.length) return;
    const h = document.createElement('h3');
    h.textContent = t(title);
    const ul = document.createElement('ul');
    for (const p of paths) {
      const li = document.createElement('li');
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = `${titleOf(p)} — ${p.split('/').slice(-2).join('/')}`;
      b.addEventListener('click', async () => {
        $('open-dialog').close();
        await open(p);
      });
      li.append(b);
      if (drafts) li.append(...draftButtons(p));
      ul.append(li);
    }
    lists.append(h, ul);
  };
  section('studioGames', gamesUnder(StudioDir), openPath, true);
  section('library', gamesUnder(S.GamesDir), copyAndOpen);
  section('samples', gamesUnder(SampleDir), copyAndOpen);
  // Shown again after a draft's change: it stays open.
  if (!$('open-dialog').open) $('open-dialog').showModal();
}
$('open').addEventListener('click', showOpen);

// ---- Drafts: renamed, duplicated, deleted ---------------------------------------------------
// A game made or opened in the studio lives in a folder of its own under
// the studio's; its rows in the open dialog rename its game file,
// duplicate its folder or delete it. Every change goes through the
// program's file system, so the keeper stores each file's change (a
// renamed or removed file's old record is deleted).
/** @param {string} path */
function draftButtons(path) {
  const open = !!game && `${game.folder}/${game.file}` === path;
  const button = (text, act) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'draft';
    b.textContent = t(text);
    b.dataset.draft = text;
    b.disabled = !holding;
    b.addEventListener('click', async () => {
      if (!holding) return;
      if (await act(path)) showOpen();
    });
    return b;
  };
  const remove = button('deleteDraft', deleteDraft);
  // The game being edited is not deleted from under the editor.
  if (open) remove.disabled = true;
  return [button('renameDraft', renameDraft), button('duplicateDraft', duplicateDraft), remove];
}

// A new name for a draft's game file, in its folder: true once renamed.
/** @param {string} path */
async function renameDraft(path) {
  const folder = path.slice(0, path.lastIndexOf('/'));
  const file = path.slice(folder.length + 1);
  const asked = prompt(t('renameAsk', file), file.replace(/\.agm$/i, ''));
  if (asked === null) return false;
  const name = asked.trim().replace(/\.agm$/i, '');
  if (!name || /[/\\:*?"<>|\x00-\x1f]/.test(name) || name.startsWith('.')) {
    await message(t('badDraftName', asked));
    return false;
  }
  const to = `${name}.agm`;
  if (to === file) return false;
  // Another file of that name, in any letter case (a server may not tell them apart).
  const taken = FS.readdir(folder).find((n) => n.toLowerCase() === to.toLowerCase() && n !== file);
  if (taken) {
    await message(t('draftNameTaken', taken));
    return false;
  }
  FS.rename(path, `${folder}/${to}`);
  if (game && game.folder === folder && game.file === file) {
    // The game being edited goes on under its new name; a reload finds it.
    game.file = to;
    const now = `${folder}/${to}`;
    writeFile(CurrentFile, new TextEncoder().encode(now));
    const params = new URLSearchParams(location.search);
    params.set('game', now);
    history.replaceState(history.state, '', `${location.pathname}?${params}${location.hash}`);
    $('game-name').textContent = to;
  }
  await keeper.write();
  return true;
}

// A copy of a draft's whole folder, beside it: true once written.
/** @param {string} path */
async function duplicateDraft(path) {
  const folder = path.slice(0, path.lastIndexOf('/'));
  const copy = freeFolder(folder.slice(folder.lastIndexOf('/') + 1));
  for (const name of listFiles(folder)) writeFile(`${copy}/${name}`, FS.readFile(`${folder}/${name}`));
  await keeper.write();
  return true;
}

// A draft deleted, once its author says so: its game file, and its folder
// with every file in it when no other game file is left there.
/** @param {string} path */
async function deleteDraft(path) {
  if (!confirm(t('deleteAsk', `${titleOf(path)} — ${path.split('/').slice(-2).join('/')}`))) return false;
  const folder = path.slice(0, path.lastIndexOf('/'));
  FS.unlink(path);
  if (gamesUnder(folder).length === 0) removeTree(folder);
  await keeper.write();
  return true;
}
/** @param {string} path */
function removeTree(path) {
  for (const n of FS.readdir(path)) {
    if (n === '.' || n === '..') continue;
    const p = `${path}/${n}`;
    if (FS.isDir(FS.stat(p).mode)) removeTree(p);
    else FS.unlink(p);
  }
  FS.rmdir(path);
}
$('new').addEventListener('click', newGame);
for (const id of ['open-files', 'open-folder']) {
  $(id).addEventListener('change', async (e) => {
    const files = await S.readPicked(e.target.files);
    e.target.value = '';
    $('open-dialog').close();
    await openFiles(files);
  });
}
document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', async (e) => {
  e.preventDefault();
  document.body.classList.remove('dragging');
  if (!holding) return;
  await openFiles(await S.readDropped(e.dataTransfer.items));
});

// ---- Tools' buttons ---------------------------------------------------------------------------
for (const b of /** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('[data-tool]'))) b.addEventListener('click', () => setTool(b.dataset.tool));
$('zoom-in').addEventListener('click', () => zoomBy(1));
$('zoom-out').addEventListener('click', () => zoomBy(-1));
$('row-add').addEventListener('click', () => addRow());
$('row-remove').addEventListener('click', () => removeRow());
$('col-add').addEventListener('click', () => addColumn());
$('col-remove').addEventListener('click', () => removeColumn());
for (const id of ['map-rows', 'map-cols']) {
  $(id).addEventListener('change', () => {
    if (mayEdit()) resizeTo($('map-rows').value, $('map-cols').value);
    else showSize();
  });
}
$('copy').addEventListener('click', copy);
$('cut').addEventListener('click', cut);
$('paste').addEventListener('click', paste);
$('zoom-fit').addEventListener('click', fit);
$('grid').addEventListener('click', toggleGrid);
$('show-keys').addEventListener('click', showKeys);
$('palette-search').addEventListener('input', filterPalette);
$('undo').addEventListener('click', undo);
$('redo').addEventListener('click', redo);
$('show-findings').addEventListener('change', drawMap);
for (const id of ['budget-seconds', 'budget-memory']) $(id).addEventListener('change', scheduleSolve);
setTool('paint');
buildLegend();

// ---- Start ----------------------------------------------------------------------------------------
async function start() {
  const params = new URLSearchParams(location.search);
  const asked = params.get('game');
  let opened = false;
  if (asked) opened = await openAsked(asked);
  if (!opened && isFile(CurrentFile)) {
    const path = new TextDecoder().decode(FS.readFile(CurrentFile));
    if (path.startsWith(StudioDir + '/') && isFile(path)) opened = await openPath(path);
  }
  if (!opened) opened = await copyAndOpen(`${SampleDir}/sample.agm`);
  $('loading').hidden = true;
  scroller.focus({ preventScroll: true });
  test.ready = true;
  keepOffline();
}

// Offline after one visit: the site's service worker (sw.js) keeps the
// studio's files with the player's, and what this page fetched.
function keepOffline() {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
  navigator.serviceWorker.register('sw.js')
    .then(() => navigator.serviceWorker.ready)
    .then((registration) => {
      const fetched = performance.getEntriesByType('resource').filter((e) => !/** @type {PerformanceResourceTiming} */ (e).workerStart).map((e) => e.name);
      if (registration.active) registration.active.postMessage({ type: 'keep', urls: [location.href, ...fetched] });
    })
    .catch((err) => console.warn('hopscape studio: no offline copy:', err));
}
async function openAsked(asked) {
  if (asked.startsWith(S.ProgramDir + '/') && !asked.split('/').includes('..')) {
    if (!isFile(asked)) return false;
    return asked.startsWith(StudioDir + '/') ? openPath(asked) : copyAndOpen(asked);
  }
  const url = S.gameAddress(asked, location.href);
  if (!url) {
    await message(t('notSameSite', asked));
    return false;
  }
  try {
    return await copyAndOpen(await S.fetchGame(store, url, namesOf, () => {}));
  } catch (err) {
    await message(t('gameFailed', err.message));
    return false;
  }
}

// The player's program lends its file system: the system folder kept in
// the browser's storage (IDBFS, as the player keeps it), the sample game,
// and its reading of the files a game names. Its main never runs here.
const config = {
  canvas: document.createElement('canvas'),
  noInitialRun: true,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  hopscapePage: {},
  preRun: [(m) => {
    module = m;
    FS = m.FS;
    keptFolder.mount(m, {
      onWaiting: showOtherTab,
      onHeld: () => {
        holding = true;
        hideOtherTab();
      },
    });
  }],
  onRuntimeInitialized() {
    keeper = keptFolder.keep(FS, {
      onFailed: (names, why) => say(t('notKept', names.join(', '), why), true),
    });
    store = new S.Store(module, keeper);
    // What is being typed is kept too, by the tab that holds the folder.
    keptFolder.retryWhenHidden(() => {
      if (!holding) return false;
      commitField();
      return true;
    });
    start().catch((err) => {
      console.error(err);
      say(String(err.message || err), true);
    });
  },
};
if (typeof createHopscape !== 'function') {
  say(t('downloadFailed'), true);
} else {
  // The program and its data, as the player's page has them.
  loading.attach(config, {
    progress: () => {},
    failed: (err) => say(`${t('downloadFailed')} (${err.message || err})`, true),
  });
  createHopscape(config).catch((err) => say(String(err.message || err), true));
}
