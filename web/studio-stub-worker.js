// A stand-in for the studio's worker (studio-worker.js, the program's own
// loader and playtester built for the page), answering its messages in the
// same shape until that worker is part of the site. The page uses it only
// when studio-worker.js is missing.
//
// check: the reader's own failures (items, numbers, map rows, the extended
// section), the enemy and start limits and the tile sheet, worded as the
// program words them (in English). solve: progress for the budget's time,
// then "budget", unless the page primed an answer for this game file
// (browser tests prime it with hopscape-solve's own answer).
'use strict';
importScripts('studio-agm.js');

const A = self.hopscapeAgm;
const primed = new Map();  // SHA-256 of the .agm (hex) -> {solved, png}

const Names = { 5: 'Invalid procedure call or argument', 6: 'Overflow', 7: 'Out of memory',
  9: 'Subscript out of range', 13: 'Type mismatch', 53: 'File not found', 62: 'Input past end of file',
  481: 'Invalid picture' };
const HeaderWhat = ['the game title (header item 1)', 'the game note (header item 2)',
  'the tile sheet file (header item 3)', 'the time limit (header item 4)',
  'the walk animation period (header item 5)', 'the row count (header item 6)',
  'the column count (header item 7)', 'the jump sound file (header item 8)',
  'the enemy sound file (header item 9)', 'the clear sound file (header item 10)',
  'the game-over sound file (header item 11)', 'the music file (header item 12)'];
const HeaderField = ['GameTitle', 'GameNote', 'TileSheetFile', 'TimeLimit', 'WalkAnimPeriod',
  'row count', 'column count', 'JumpSoundFile', 'EnemySoundFile', 'ClearSoundFile',
  'GameOverSoundFile', 'BgmFile'];

class Failure extends Error {
  constructor(number, detail, where) {
    super(detail);
    this.number = number;
    this.where = Object.assign({ line: 0, item: 0, field: '', row: -1, col: -1, file: '' }, where);
  }
}

function lines(bytes) {
  const text = A.decode(bytes, A.isUtf8(bytes) ? 'utf-8' : 'shift_jis').replace(/^\ufeff/, '');
  return text;
}

// The program's reading, on the decoded text (as the loader reads it).
function check(files, game) {
  const bytes = files[game];
  const name = game.split('/').pop();
  const s = lines(bytes);
  let pos = 0, line = 1;
  const fail = (n, l, detail, where) => { throw new Failure(n, `${name}, line ${l}: ${detail}`, Object.assign({ line: l }, where)); };
  const item = (what, where) => {
    while (pos < s.length && (s[pos] === ' ' || s[pos] === '\t')) pos++;
    if (pos >= s.length) fail(62, line, `the file ends before ${what}`, where);
    const at = line;
    let text;
    if (s[pos] === '"') {
      let close = ++pos;
      while (close < s.length && s[close] !== '"' && s[close] !== '\n') close++;
      text = s.slice(pos, close);
      if (s[close] === '"') close++;
      pos = close;
      while (pos < s.length && s[pos] !== ',' && s[pos] !== '\n') pos++;
      if (text.endsWith('\r') && (pos >= s.length || s[pos] === '\n')) text = text.slice(0, -1);
    } else {
      let end = pos;
      while (end < s.length && s[end] !== ',' && s[end] !== '\n') end++;
      text = s.slice(pos, end).replace(/[ \t\r]+$/, '');
      pos = end;
    }
    if (pos < s.length) { if (s[pos] === '\n') line++; pos++; }
    return { text, line: at };
  };
  const number = (what, lo, hi, where) => {
    const it = item(what, where);
    const v = A.numberOf(it.text);
    if (v === null) fail(13, it.line, `${what} must be a number, not "${it.text}"`, where);
    if (v < lo || v > hi) fail(6, it.line, `${what} is ${it.text}; it must lie between ${lo} and ${hi}`, where);
    return { v, line: it.line };
  };
  const readLine = () => {
    let end = s.indexOf('\n', pos);
    if (end < 0) end = s.length;
    let l = s.slice(pos, end);
    pos = Math.min(end + 1, s.length + 1);
    line++;
    if (l.endsWith('\r')) l = l.slice(0, -1);
    return l;
  };
  const h = [];
  for (let i = 0; i < 12; i++) {
    const where = { item: i + 1, field: HeaderField[i] };
    if (i === 3 || i === 4) h.push(number(HeaderWhat[i], -32768, 32767, where).v);
    else if (i === 5) h.push(number(HeaderWhat[i], -2147483648, 2147483647, where));
    else if (i === 6) h.push(number(HeaderWhat[i], -32768, 32767, where));
    else h.push(item(HeaderWhat[i], where).text);
  }
  const rows = h[5].v, cols = h[6].v;
  if (rows < 1) fail(9, h[5].line, `the row count is ${rows}; a map needs at least 1 row`, { item: 6, field: 'row count' });
  if (cols < 1) fail(9, h[6].line, `the column count is ${cols}; a map needs at least 1 column`, { item: 7, field: 'column count' });
  const map = [];
  for (let r = 0; r < rows; r++) {
    if (pos >= s.length) fail(62, line, `the file ends before map row ${r + 1} of ${rows}`, { row: r });
    const chars = Array.from(readLine());
    const row = new Array(cols).fill(0);
    for (let c = 0; c < cols && 2 * c < chars.length; c++) row[c] = A.tileCodeOfPair(chars[2 * c], chars[2 * c + 1]);
    map.push(row);
  }
  if (pos < s.length && readLine() === '16') {
    const look = number('CustomLook (extended section)', -32768, 32767, { field: 'CustomLook' }).v;
    const style = number('MenuStyle (extended section)', -32768, 32767, { field: 'MenuStyle' }).v;
    if (look === 1) {
      for (let role = 0; role < 7; role++) {
        for (const part of ['red', 'green', 'blue']) {
          number(`the ${part} of colour ${role} (${A.ColourRoles[role]})`, 0, 255, { field: A.ColourRoles[role] });
        }
      }
      for (const f of A.SpeedFields) number(`${f} (extended section)`, -32768, 32767, { field: f });
      item('the select sound file (extended section)', { field: 'SelectSoundFile' });
      item('the accept sound file (extended section)', { field: 'AcceptSoundFile' });
    }
    if (style === 2 && item('the skin keyword (extended section)', { field: 'Skin' }).text === 'Skin') {
      const f6 = ['SrcX', 'SrcY', 'DstX', 'DstY', 'Width', 'Height'];
      for (let p = 0; p < 17; p++) for (const f of f6) number(`${f} of skin piece ${p}`, -32768, 32767, { field: 'Skin' });
    }
  }
  if (cols > 1023) fail(6, h[6].line, `the column count is ${cols}; it must lie between 1 and 1023`, { item: 7, field: 'column count' });
  const dir = game.includes('/') ? game.slice(0, game.lastIndexOf('/') + 1) : '';
  const sheet = dir + h[2].replace(/\\/g, '/');
  const sheetBytes = files[sheet];
  const sheetWhere = { item: 3, field: 'TileSheetFile', file: sheet };
  if (!sheetBytes) throw new Failure(53, `the tile sheet ${sheet} (header item 3 of ${name}) does not exist`, sheetWhere);
  const b = sheetBytes;
  const picture = (b[0] === 0x89 && b[1] === 0x50) || (b[0] === 0x42 && b[1] === 0x4d) ||
    (b[0] === 0x47 && b[1] === 0x49) || (b[0] === 0xff && b[1] === 0xd8);
  if (!picture) throw new Failure(481, `the tile sheet ${sheet} (header item 3 of ${name}) is not a picture`, sheetWhere);
  let bouncers = 0, walkers = 0;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const code = map[r][c];
      const at = { row: r, col: c };
      if ((code === 1 || code === 4) && r > 1023) {
        throw new Failure(6, `${name}: the start cell at row ${r + 1}, column ${c + 1} lies below row 1024`, at);
      }
      if (code === 4 && ++bouncers > 50) throw new Failure(9, `${name}: the bouncer start at row ${r + 1}, column ${c + 1} is the 51st; a map holds at most 50`, at);
      if (code === 5 && ++walkers > 100) throw new Failure(9, `${name}: the walker start at row ${r + 1}, column ${c + 1} is the 101st; a map holds at most 100`, at);
    }
  }
}

async function sha256(bytes) {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...d].map((x) => x.toString(16).padStart(2, '0')).join('');
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

self.onmessage = async (e) => {
  const m = e.data || {};
  try {
    if (m.type === 'stub-prime') {
      primed.set(m.sha256, { solved: m.solved, png: m.png });
    } else if (m.type === 'check') {
      try {
        check(m.files, m.game);
        self.postMessage({ type: 'checked', id: m.id, ok: true, failure: null });
      } catch (err) {
        if (!(err instanceof Failure)) throw err;
        const text = `${err.number} ： ${Names[err.number]}: ${err.message}`;
        self.postMessage({ type: 'checked', id: m.id, ok: false, failure: Object.assign({ number: err.number, text }, err.where) });
      }
    } else if (m.type === 'solve') {
      const answer = primed.get(await sha256(m.files[m.game]));
      const start = performance.now();
      const seconds = answer ? 0.4 : Math.max(0.5, Math.min(m.seconds || 5, 30));
      let states = 0;
      while ((performance.now() - start) / 1000 < seconds) {
        await sleep(100);
        states += 5000;
        self.postMessage({ type: 'progress', id: m.id, states, seconds: (performance.now() - start) / 1000 });
      }
      if (answer) {
        self.postMessage(Object.assign({}, answer.solved, { type: 'solved', id: m.id }));
      } else {
        self.postMessage({ type: 'solved', id: m.id, outcome: 'budget',
          json: { verdict: 'undecided', states, limit: 'time', frames: null, seconds },
          facts: null, route: null, replay: '', map: null });
      }
    } else if (m.type === 'preview') {
      const answer = primed.get(await sha256(m.files[m.game]));
      self.postMessage({ type: 'previewed', id: m.id, png: answer ? answer.png : null });
    } else {
      self.postMessage({ type: 'error', id: m.id, message: `unknown message ${m.type}` });
    }
  } catch (err) {
    self.postMessage({ type: 'error', id: m.id, message: String(err && err.message || err) });
  }
};
