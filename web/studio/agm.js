// @ts-check
// The game file as the studio reads and writes it. The reader follows the
// program's own (items ended by a comma or a line end, whole lines for the
// map) on the file's bytes: every delimiter is ASCII and never the second
// byte of a Shift_JIS character, so what the studio does not edit is kept
// byte for byte. The writer replaces only the items and rows that changed;
// a file opened and written unchanged gives its own bytes back.
// Used by the studio page and its workers (no DOM).

const CRLF = '\r\n';
const Blank = (b) => b === 0x20 || b === 0x09;

// ---- Text encodings ---------------------------------------------------------
// The loader reads a file that is valid UTF-8 as UTF-8 (a leading BOM
// dropped), any other as code page 932.
function isUtf8(bytes) {
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return true;
  } catch (e) {
    return false;
  }
}
const hasBom = (b) => b.length >= 3 && b[0] === 0xef && b[1] === 0xbb && b[2] === 0xbf;
const sjisDecoder = new TextDecoder('shift_jis');
const utf8Decoder = new TextDecoder('utf-8');
// Code page 932 has no character for a lone byte 80 (the browser's
// Shift_JIS reads it as U+0080, which no byte pair gives).
const decode = (bytes, encoding) => (encoding === 'utf-8' ? utf8Decoder.decode(bytes)
  : sjisDecoder.decode(bytes).replace(/\u0080/g, '\ufffd'));

// Character -> its code page 932 bytes, as Windows writes them: the first
// of duplicates, and never the NEC-selected IBM rows (lead bytes ED, EE)
// whose characters all stand again in rows FA to FC.
let sjisTable = null;
function sjisCodes() {
  if (sjisTable) return sjisTable;
  sjisTable = new Map();
  const pair = new Uint8Array(2);
  for (let lead = 0x81; lead <= 0xfc; lead++) {
    if ((lead > 0x9f && lead < 0xe0) || lead === 0xed || lead === 0xee) continue;
    pair[0] = lead;
    for (let trail = 0x40; trail <= 0xfc; trail++) {
      if (trail === 0x7f) continue;
      pair[1] = trail;
      const s = sjisDecoder.decode(pair);
      if (s.length !== 1 || s === '\ufffd') continue;
      const code = s.codePointAt(0);
      if (!sjisTable.has(code)) sjisTable.set(code, (lead << 8) | trail);
    }
  }
  return sjisTable;
}

// The text's code page 932 bytes, or null when a character does not fit.
function encodeSjis(text) {
  const table = sjisCodes();
  const out = [];
  for (const ch of text) {
    const c = ch.codePointAt(0);
    if (c < 0x80) out.push(c);
    else if (c >= 0xff61 && c <= 0xff9f) out.push(c - 0xff61 + 0xa1);
    else {
      const b = table.get(c);
      if (b === undefined) return null;
      out.push(b >> 8, b & 0xff);
    }
  }
  return Uint8Array.from(out);
}
const encodeUtf8 = (text) => new TextEncoder().encode(text);

// ---- Numbers as the reader scans them ------------------------------------------
// An optional sign, digits, an optional point and digits: {value, used, digits}.
function scanNumber(s) {
  let i = 0, negative = false, value = 0, digits = false;
  if (s[i] === '+' || s[i] === '-') negative = s[i++] === '-';
  while (i < s.length && s[i] >= '0' && s[i] <= '9') { value = value * 10 + (s.charCodeAt(i++) - 48); digits = true; }
  if (s[i] === '.') {
    i++;
    let scale = 0.1;
    while (i < s.length && s[i] >= '0' && s[i] <= '9') { value += scale * (s.charCodeAt(i++) - 48); scale /= 10; digits = true; }
  }
  return { value: negative ? -value : value, used: i, digits };
}
// Rounded to the nearest whole number, ties to even.
function roundEven(v) {
  const r = Math.round(v);
  return Math.abs(v % 1) === 0.5 && r % 2 !== 0 ? r - 1 : r;
}
// A number item's value as the reader takes it: null when it is not one.
function numberOf(text) {
  const t = String(text);
  if (t === '') return 0;
  const n = scanNumber(t);
  let rest = n.used;
  while (rest < t.length && (t[rest] === ' ' || t[rest] === '\t')) rest++;
  return n.digits && rest === t.length ? roundEven(n.value) : null;
}
// The tile code of a pair of characters (blanks dropped).
function tileCodeOfPair(a, b) {
  let s = '';
  for (const c of [a, b]) {
    if (c === undefined) break;
    if (c === ' ' || c === '\t') continue;
    s += c.codePointAt(0) < 0x80 ? c : '\x7f';
  }
  const n = scanNumber(s);
  return n.digits ? roundEven(n.value) : 0;
}
// A code as the map writes it: two characters.
function pairOf(code) {
  if (code >= 0 && code <= 99) return String(code).padStart(2, '0');
  if (code >= -9 && code < 0) return String(code);
  throw new RangeError(`tile code ${code} does not fit two characters`);
}

// ---- The fields ---------------------------------------------------------------
const HeaderFields = ['GameTitle', 'GameNote', 'TileSheetFile', 'TimeLimit', 'WalkAnimPeriod',
  'RowCount', 'ColCount', 'JumpSoundFile', 'EnemySoundFile', 'ClearSoundFile',
  'GameOverSoundFile', 'BgmFile'];
const TextFields = new Set(['GameTitle', 'GameNote', 'TileSheetFile', 'JumpSoundFile',
  'EnemySoundFile', 'ClearSoundFile', 'GameOverSoundFile', 'BgmFile', 'SelectSoundFile',
  'AcceptSoundFile']);
const ColourRoles = ['PanelColour', 'OutlineColour', 'TextColour', 'DisabledColour', 'OnColour',
  'OffColour', 'CursorColour'];
const ColourFields = [];
for (const role of ColourRoles) for (const part of ['Red', 'Green', 'Blue']) ColourFields.push(role + part);
const SpeedFields = ['MaxRunSpeed', 'MaxFallSpeed', 'JumpSpeed', 'BounceSpeed'];
const LookFields = [...ColourFields, ...SpeedFields, 'SelectSoundFile', 'AcceptSoundFile'];
const DefaultLook = {
  PanelColour: [255, 255, 255], OutlineColour: [0, 0, 0], TextColour: [255, 255, 255],
  DisabledColour: [128, 128, 128], OnColour: [255, 0, 0], OffColour: [0, 0, 255],
  CursorColour: [100, 100, 100], MaxRunSpeed: 4, MaxFallSpeed: 10, JumpSpeed: 15, BounceSpeed: 10,
};
function defaultLookValues() {
  const v = {};
  for (const role of ColourRoles) ['Red', 'Green', 'Blue'].forEach((p, i) => { v[role + p] = String(DefaultLook[role][i]); });
  for (const s of SpeedFields) v[s] = String(DefaultLook[s]);
  v.SelectSoundFile = '';
  v.AcceptSoundFile = '';
  return v;
}

// ---- Reading ----------------------------------------------------------------------
class ParseError extends Error {}

class ByteReader {
  constructor(bytes, encoding) {
    this.b = bytes;
    this.enc = encoding;
    this.pos = encoding === 'utf-8' && hasBom(bytes) ? 3 : 0;
    this.line = 1;
  }
  atEnd() { return this.pos >= this.b.length; }
  // One item: its text, and the byte range the studio replaces (from its
  // first character to the delimiter, without a CR before a line feed).
  // A quoted text runs to its closing quote or the line end, commas
  // included; what stands between the closing quote and the delimiter is
  // no part of it.
  item(what) {
    const b = this.b;
    while (this.pos < b.length && Blank(b[this.pos])) this.pos++;
    if (this.atEnd()) throw new ParseError(`the file ends before ${what}`);
    const start = this.pos, line = this.line;
    const toDelimiter = (i) => {
      while (i < b.length && b[i] !== 0x2c && b[i] !== 0x0a) i++;
      return i;
    };
    let textStart = start, textEnd, end;
    if (b[start] === 0x22) {
      textStart = start + 1;
      textEnd = textStart;
      while (textEnd < b.length && b[textEnd] !== 0x22 && b[textEnd] !== 0x0a) textEnd++;
      end = toDelimiter(textEnd < b.length && b[textEnd] === 0x22 ? textEnd + 1 : textEnd);
      // A CR that ends the text is the line end's, as the reader takes it.
      if (textEnd > textStart && b[textEnd - 1] === 0x0d && (end >= b.length || b[end] === 0x0a)) textEnd--;
    } else {
      end = textEnd = toDelimiter(start);
      while (textEnd > textStart && (Blank(b[textEnd - 1]) || b[textEnd - 1] === 0x0d)) textEnd--;
    }
    let rangeEnd = end;
    if ((end >= b.length || b[end] === 0x0a) && rangeEnd > start && b[rangeEnd - 1] === 0x0d) rangeEnd--;
    const comma = end < b.length && b[end] === 0x2c;
    if (end < b.length) {
      if (b[end] === 0x0a) this.line++;
      this.pos = end + 1;
    } else {
      this.pos = end;
    }
    return { text: decode(b.subarray(textStart, textEnd), this.enc), start, end: rangeEnd, line, comma };
  }
  // A whole line: its byte range without the line end, and the line end.
  wholeLine() {
    const b = this.b, start = this.pos;
    let end = start;
    while (end < b.length && b[end] !== 0x0a) end++;
    let contentEnd = end;
    if (end < b.length && contentEnd > start && b[contentEnd - 1] === 0x0d) contentEnd--;
    this.pos = end < b.length ? end + 1 : end;
    this.line++;
    return { start, end: contentEnd, next: this.pos };
  }
}

// A game file's bytes -> {doc, model}. doc keeps where every item and row
// stands; model is what the studio edits. Throws ParseError where the
// file cannot be edited (the loader's check names the fault).
function parse(bytes) {
  const encoding = isUtf8(bytes) ? 'utf-8' : 'shift_jis';
  const r = new ByteReader(bytes, encoding);
  const doc = { bytes, encoding, bom: encoding === 'utf-8' && hasBom(bytes), items: {}, rows: [], ext: null };
  const model = { fields: {}, ext: false, extFields: {} };
  for (const f of HeaderFields) {
    const it = r.item(f);
    doc.items[f] = it;
    model.fields[f] = it.text;
  }
  const rows = numberOf(model.fields.RowCount), cols = numberOf(model.fields.ColCount);
  if (rows === null || cols === null || rows < 1 || cols < 1 || cols > 1023 || rows * cols > MaxCells) {
    throw new ParseError('the map size cannot be read');
  }
  delete model.fields.RowCount;
  delete model.fields.ColCount;
  doc.rowCount = rows;
  doc.colCount = cols;
  doc.mapStart = r.pos;
  const cells = new Int16Array(rows * cols);
  for (let row = 0; row < rows; row++) {
    if (r.atEnd()) throw new ParseError(`the file ends before map row ${row + 1}`);
    const line = r.wholeLine();
    const chars = Array.from(decode(bytes.subarray(line.start, line.end), encoding));
    for (let c = 0; c < cols && 2 * c < chars.length; c++) {
      cells[row * cols + c] = tileCodeOfPair(chars[2 * c], chars[2 * c + 1]);
    }
    doc.rows.push(line);
  }
  doc.cells = cells;
  doc.mapEnd = r.pos;
  const origin = new Int32Array(rows);
  for (let i = 0; i < rows; i++) origin[i] = i;
  model.map = { rows, cols, cells: cells.slice(), origin };
  if (!r.atEnd()) {
    const marker = r.wholeLine();
    if (decode(bytes.subarray(marker.start, marker.end), encoding) === '16') {
      const ext = { items: {}, marker };
      ext.items.CustomLook = r.item('CustomLook');
      ext.items.MenuStyle = r.item('MenuStyle');
      model.ext = true;
      model.extFields.CustomLook = ext.items.CustomLook.text;
      model.extFields.MenuStyle = ext.items.MenuStyle.text;
      ext.lookEnd = r.pos;
      if (numberOf(ext.items.CustomLook.text) === 1) {
        for (const f of LookFields) {
          ext.items[f] = r.item(f);
          model.extFields[f] = ext.items[f].text;
        }
        ext.lookEnd = r.pos;
      }
      doc.ext = ext;
    }
  }
  if (!model.ext) {
    model.extFields = { CustomLook: '0', MenuStyle: '0', ...defaultLookValues() };
  } else if (numberOf(model.extFields.CustomLook) !== 1) {
    Object.assign(model.extFields, defaultLookValues());
  }
  return { doc, model };
}
const MaxCells = 4 << 20;

// ---- Writing -----------------------------------------------------------------------
// An item the file cannot hold as the studio has it.
class FormatError extends Error {
  constructor(field, problem) {
    super(`${field}: ${problem === 'lineBreak' ? 'a line break' : 'a double quote with a comma or an outer blank'} cannot be written`);
    this.field = field;
    this.problem = problem;
  }
}
// What the reader takes from `raw` written as an item, ended by a comma
// or by a line end (the two ways the writer ends items).
function readsBack(raw, value) {
  return [',', CRLF].every((end) => new ByteReader(encodeUtf8(raw + end), 'utf-8').item('').text === value);
}
// Why `value` cannot be written as the item `field`, or null: a text is
// written quoted (it may then hold commas and outer blanks), or bare when
// it holds a double quote; a number is written bare.
function itemProblem(field, value) {
  try {
    itemText(field, value);
    return null;
  } catch (err) {
    if (err instanceof FormatError) return err.problem;
    throw err;
  }
}
function itemText(field, value) {
  value = String(value);
  const forms = TextFields.has(field) ? [`"${value}"`, value] : [value];
  for (const raw of forms) if (readsBack(raw, value)) return raw;
  throw new FormatError(field, /[\r\n]/.test(value) ? 'lineBreak' : TextFields.has(field) ? 'quote' : 'number');
}

// The file for `model` (opened as `doc`, or new when doc is null), as
// bytes in the encoding the authoring tool writes: Shift_JIS when every
// character fits (and its bytes cannot pass for UTF-8), else UTF-8.
function write(doc, model) {
  const pieces = [];  // {raw: [start, end]} of doc's bytes, or {text}
  const raw = (start, end) => { if (end > start) pieces.push({ raw: [start, end] }); };
  const text = (t) => { if (t) pieces.push({ text: t }); };
  const map = model.map;
  const values = { ...model.fields, RowCount: String(map.rows), ColCount: String(map.cols) };
  // A written row: ASCII, the same bytes in either encoding.
  const rowText = (row) => pieces.push({ ascii: rowBytes(map, row) });
  const sameRow = (row) => {
    const o = map.origin[row], n = map.cols;
    if (!doc || o < 0 || n !== doc.colCount) return false;
    const a = map.cells, b = doc.cells, at = row * n, from = o * n;
    for (let c = 0; c < n; c++) if (a[at + c] !== b[from + c]) return false;
    return true;
  };
  const unchangedItem = (field, value, orig) =>
    (field === 'RowCount' || field === 'ColCount') ? numberOf(orig.text) === Number(value) : orig.text === value;

  if (!doc) {
    const line = (fields) => text(fields.map((f) => itemText(f, values[f])).join(',') + CRLF);
    line(['GameTitle', 'GameNote', 'TileSheetFile']);
    line(['TimeLimit', 'WalkAnimPeriod', 'RowCount', 'ColCount']);
    line(['JumpSoundFile', 'EnemySoundFile', 'ClearSoundFile', 'GameOverSoundFile', 'BgmFile']);
    for (let row = 0; row < map.rows; row++) {
      rowText(row);
      text(CRLF);
    }
  } else {
    let at = 0;
    for (const f of HeaderFields) {
      const it = doc.items[f];
      if (unchangedItem(f, values[f], it)) continue;
      raw(at, it.start);
      text(itemText(f, values[f]));
      at = it.end;
    }
    raw(at, doc.mapStart);
    // A header that ended with a comma runs into row 0: a line of its own now.
    const lastItem = doc.items.BgmFile;
    if (lastItem.comma && at > lastItem.start && !sameRow(0)) text(CRLF);
    for (let row = 0; row < map.rows; row++) {
      const o = map.origin[row];
      if (sameRow(row)) raw(doc.rows[o].start, doc.rows[o].end);
      else rowText(row);
      if (o >= 0 && doc.rows[o].next > doc.rows[o].end) raw(doc.rows[o].end, doc.rows[o].next);
      // The file's last line may have had no line end: one is needed
      // before anything that follows.
      else if (row < map.rows - 1 || model.ext || doc.mapEnd < doc.bytes.length) text(CRLF);
    }
  }
  writeExtended(doc, model, pieces, raw, text);
  return encodePieces(doc, pieces);
}

function lookLines(e) {
  const lines = [];
  const line = (fields) => lines.push(fields.map((f) => itemText(f, e[f])).join(','));
  for (const role of ColourRoles) line(['Red', 'Green', 'Blue'].map((p) => role + p));
  line(SpeedFields);
  line(['SelectSoundFile', 'AcceptSoundFile']);
  return lines.map((l) => l + CRLF).join('');
}

function writeExtended(doc, model, pieces, raw, text) {
  const e = model.extFields;
  const ext = doc && doc.ext;
  const custom = numberOf(e.CustomLook) === 1;
  if (!model.ext) {
    if (doc) raw(doc.mapEnd, doc.bytes.length);
    return;
  }
  if (!ext) {
    // A new extended section, right after the map; what followed the map
    // (ignored by the loader) stays after it.
    text('16' + CRLF + itemText('CustomLook', e.CustomLook) + ',' + itemText('MenuStyle', e.MenuStyle) + CRLF +
      (custom ? lookLines(e) : ''));
    if (doc) raw(doc.mapEnd, doc.bytes.length);
    return;
  }
  const origCustom = numberOf(ext.items.CustomLook.text) === 1;
  let at = doc.mapEnd;
  const replace = (f) => {
    const it = ext.items[f];
    if (it.text === e[f]) return;
    raw(at, it.start);
    text(itemText(f, e[f]));
    at = it.end;
  };
  replace('CustomLook');
  replace('MenuStyle');
  if (origCustom === custom) {
    if (custom) for (const f of LookFields) replace(f);
  } else {
    // The colours, speeds and menu sounds come or go with CustomLook 1,
    // on lines of their own after MenuStyle; what follows them (a skin)
    // stays as it was.
    raw(at, ext.items.MenuStyle.end);
    text(CRLF + (custom ? lookLines(e) : ''));
    at = ext.lookEnd;
  }
  raw(at, doc.bytes.length);
}

// A map row's bytes: two ASCII characters a cell.
const PairBytes = (() => {
  const table = new Uint8Array(2 * 109);
  for (let code = -9; code <= 99; code++) {
    const p = pairOf(code);
    table[2 * (code + 9)] = p.charCodeAt(0);
    table[2 * (code + 9) + 1] = p.charCodeAt(1);
  }
  return table;
})();
function rowBytes(map, row) {
  const out = new Uint8Array(2 * map.cols);
  const cells = map.cells.subarray(row * map.cols, (row + 1) * map.cols);
  for (let c = 0; c < cells.length; c++) {
    const k = cells[c] + 9;
    if (k < 0 || k > 108) pairOf(cells[c]);  // throws
    out[2 * c] = PairBytes[2 * k];
    out[2 * c + 1] = PairBytes[2 * k + 1];
  }
  return out;
}

// Where the doc's bytes are not ASCII (its BOM left out), found once.
function highBytesOf(doc) {
  if (!doc.highBytes) {
    const b = doc.bytes, at = [];
    for (let i = doc.bom ? 3 : 0; i < b.length; i++) if (b[i] >= 0x80) at.push(i);
    doc.highBytes = Int32Array.from(at);
  }
  return doc.highBytes;
}
function asciiRange(doc, start, end) {
  const at = highBytesOf(doc);
  let lo = 0, hi = at.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (at[mid] < start) lo = mid + 1;
    else hi = mid;
  }
  return lo === at.length || at[lo] >= end;
}
const asciiText = (t) => /^[\x00-\x7f]*$/.test(t);

// The pieces as bytes. ASCII is the same bytes in Shift_JIS and in UTF-8
// and never part of a longer character in either, so only the other
// pieces are encoded, and only they choose the encoding: Shift_JIS,
// unless a character does not fit or its bytes would pass for UTF-8
// (each ASCII piece stands as one space in that test).
function encodePieces(doc, pieces) {
  // Nothing changed: the file's own bytes.
  let next = 0;
  if (doc && pieces.every((p) => p.raw && p.raw[0] === next && ((next = p.raw[1]), true)) &&
      next === doc.bytes.length) {
    return doc.bytes.slice();
  }
  const from = (p) => (p.raw[0] === 0 && doc.bom ? 3 : p.raw[0]);
  // Each piece's text where it is not ASCII, else null.
  const texts = pieces.map((p) => {
    if (p.ascii) return null;
    if (p.raw) return asciiRange(doc, from(p), p.raw[1]) ? null : decode(doc.bytes.subarray(from(p), p.raw[1]), doc.encoding);
    return asciiText(p.text) ? null : p.text;
  });
  let encoding = 'shift_jis';
  const sjis = texts.map((t) => (t === null ? null : encodeSjis(t)));
  if (sjis.some((b, i) => b === null && texts[i] !== null)) {
    encoding = 'utf-8';
  } else if (texts.some((t) => t !== null)) {
    const space = Uint8Array.of(0x20), none = new Uint8Array(0);
    const asciiLength = (p) => (p.ascii ? p.ascii.length : p.raw ? p.raw[1] - from(p) : p.text.length);
    if (isUtf8(concat(sjis.map((b, i) => b || (asciiLength(pieces[i]) ? space : none))))) encoding = 'utf-8';
  }
  const parts = [];
  if (encoding === 'utf-8' && doc && doc.bom) parts.push(Uint8Array.of(0xef, 0xbb, 0xbf));
  const keepRaw = doc && doc.encoding === encoding;
  pieces.forEach((p, i) => {
    if (p.ascii) parts.push(p.ascii);
    else if (p.raw && (keepRaw || texts[i] === null)) parts.push(doc.bytes.subarray(from(p), p.raw[1]));
    else if (texts[i] === null) parts.push(encodeUtf8(p.text));
    else parts.push(encoding === 'utf-8' ? encodeUtf8(texts[i]) : sjis[i]);
  });
  return concat(parts);
}
function concat(parts) {
  let n = 0;
  for (const p of parts) n += p.length;
  const out = new Uint8Array(n);
  n = 0;
  for (const p of parts) { out.set(p, n); n += p.length; }
  return out;
}

// ---- The map ---------------------------------------------------------------------------
// The tile-sheet cell each code draws, and the sprite drawn over it.
function sheetCellOf(code) {
  if (code === 0 || code === 1 || code === 4 || code === 5) return 11;
  if (code === 2) return 12;
  if (code === 3) return 13;
  if (code === 6) return 14;
  return code + 5;
}
const spriteOf = (code) => ({ 1: 3, 4: 7, 5: 9 })[code];

// A game file's text for a new game: the text is given as the loader
// reads it; only its layout is the studio's.
function newModel(fields, map, extFields) {
  const rows = map.length, cols = map[0].length;
  const cells = new Int16Array(rows * cols);
  map.forEach((line, r) => line.forEach((code, c) => { cells[r * cols + c] = code; }));
  return {
    fields: { ...fields },
    ext: !!extFields,
    extFields: { CustomLook: '1', MenuStyle: '0', ...defaultLookValues(), ...(extFields || {}) },
    map: { rows, cols, cells, origin: new Int32Array(rows).fill(-1) },
  };
}

// A deep copy, for undo and for the copy of a level a test round plays.
function copyModel(m) {
  return {
    fields: { ...m.fields }, ext: m.ext, extFields: { ...m.extFields },
    map: { rows: m.map.rows, cols: m.map.cols, cells: m.map.cells.slice(), origin: m.map.origin.slice() },
  };
}

// The files the game names, '\' read as '/', each once (as the program lists them).
function namedFiles(model) {
  const names = [];
  const e = model.ext && numberOf(model.extFields.CustomLook) === 1 ? model.extFields : {};
  for (const n of [model.fields.TileSheetFile, model.fields.JumpSoundFile, model.fields.EnemySoundFile,
    model.fields.ClearSoundFile, model.fields.GameOverSoundFile, model.fields.BgmFile,
    e.SelectSoundFile, e.AcceptSoundFile]) {
    const name = (n || '').replace(/\\/g, '/');
    if (name && !names.includes(name)) names.push(name);
  }
  return names;
}

export {
  parse, write, ParseError, FormatError, itemProblem, encodeSjis, isUtf8, decode, numberOf, tileCodeOfPair, pairOf,
  sheetCellOf, spriteOf, newModel, copyModel, namedFiles, defaultLookValues,
  HeaderFields, TextFields, ColourRoles, ColourFields, SpeedFields, LookFields, MaxCells,
};
