// The studio's game-file reader and writer (web/studio/agm.js) against the
// program's own reading. With HOPSCAPE_SIM naming a hopscape-sim, every
// reading is also compared with `hopscape-sim --fields`, the loader's; without
// it those comparisons are skipped (and say so), the hand-written
// expectations still hold.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import * as A from '../../../web/studio/agm.js';

const source = path.resolve(import.meta.dirname, '../../..');

const sim = process.env.HOPSCAPE_SIM || '';
const noSim = sim ? false : 'HOPSCAPE_SIM is not set: the loader\'s reading is not compared';
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'studio-agm-'));
after(() => fs.rmSync(work, { recursive: true, force: true }));

// The loader's reading of these bytes (hopscape-sim --fields, without the
// files it names, which the studio does not read), or {failed: message}
// when it refuses the file.
let files = 0;
function loaderReads(bytes) {
  const file = path.join(work, `game-${files++}.agm`);
  fs.writeFileSync(file, bytes);
  try {
    const { NamedFiles, ...fields } = JSON.parse(execFileSync(sim, ['--fields', file], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }));
    return fields;
  } catch (err) {
    if (err.status === 2) return { failed: String(err.stderr).trim() };
    throw err;
  }
}

// The studio's model in the shape of the loader's reading, without the skin
// (the studio keeps it as written).
function asLoaderReads(model) {
  const f = model.fields, e = model.extFields, map = model.map;
  const num = (v) => A.numberOf(v);
  const rows = [];
  for (let r = 0; r < map.rows; r++) rows.push(Array.from(map.cells.subarray(r * map.cols, (r + 1) * map.cols)));
  const custom = model.ext && num(e.CustomLook) === 1;
  return {
    GameTitle: f.GameTitle, GameNote: f.GameNote, TileSheetFile: f.TileSheetFile,
    TimeLimit: num(f.TimeLimit), WalkAnimPeriod: num(f.WalkAnimPeriod), RowCount: map.rows, ColCount: map.cols,
    JumpSoundFile: f.JumpSoundFile, EnemySoundFile: f.EnemySoundFile, ClearSoundFile: f.ClearSoundFile,
    GameOverSoundFile: f.GameOverSoundFile, BgmFile: f.BgmFile, Map: rows,
    ExtendedGame: model.ext, CustomLook: model.ext ? num(e.CustomLook) : 0, MenuStyle: model.ext ? num(e.MenuStyle) : 0,
    Palette: A.ColourRoles.map((role) => ['Red', 'Green', 'Blue'].map((p) => num(e[role + p]))),
    MaxRunSpeed: num(e.MaxRunSpeed), MaxFallSpeed: num(e.MaxFallSpeed), JumpSpeed: num(e.JumpSpeed),
    BounceSpeed: num(e.BounceSpeed),
    SelectSoundFile: custom ? e.SelectSoundFile : '', AcceptSoundFile: custom ? e.AcceptSoundFile : '',
  };
}
function withoutSkin(reading) {
  const { SkinRead, SkinPieces, ...rest } = reading;
  return rest;
}
// The loader reads the same fields from `bytes` as the studio's model says.
// With `badValues`, a file the loader refuses for a value out of range or
// not a number passes: the studio opens it for the author to mend.
function sameAsLoader(bytes, model, badValues = false) {
  if (!sim) return;
  const loader = loaderReads(bytes);
  if (badValues && loader.failed && /must (be a number|lie between)/.test(loader.failed)) return;
  assert.equal(loader.failed, undefined, `the loader refuses what the studio reads: ${loader.failed}`);
  const studio = asLoaderReads(model);
  // The loader drops MenuStyle 2 to 0 when the skin keyword is wrong; the
  // studio keeps the item as written.
  if (studio.MenuStyle === 2 && !loader.SkinRead) studio.MenuStyle = 0;
  assert.deepEqual(studio, withoutSkin(loader));
}

const utf8 = (s) => new TextEncoder().encode(s);
const sjis = (s) => {
  const b = A.encodeSjis(s);
  assert.ok(b, `"${s}" fits code page 932`);
  return b;
};
const concat = (...parts) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
};
const text = (bytes) => new TextDecoder().decode(bytes);
const Sounds = '"jump.wav","stomp.wav","clear.wav","over.wav","bgm.mid"';
const Map3 = '020202\r\n000102\r\n';

// Stands in the summary as skipped, with its reason, when the loader's
// reading is not at hand.
test('the loader\'s reading is at hand (hopscape-sim --fields)', { skip: noSim }, () => {
  const fields = loaderReads(fs.readFileSync(path.join(source, 'games/sample/sample.agm')));
  assert.equal(fields.GameTitle, 'Hopscape Sample');
});

// ---- Every game file of the repository ----------------------------------------------
function gameFiles(dir) {
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) out.push(...gameFiles(p));
    else if (/\.agm$/i.test(e.name)) out.push(p);
  }
  return out;
}

test('every game file of the repository: read as the loader reads it, written back byte for byte', async (t) => {
  const all = [...gameFiles(path.join(source, 'tests')), ...gameFiles(path.join(source, 'games'))];
  assert.ok(all.length >= 10, `only ${all.length} game files found`);
  for (const file of all) {
    await t.test(path.relative(source, file), () => {
      const bytes = new Uint8Array(fs.readFileSync(file));
      let parsed;
      try {
        parsed = A.parse(bytes);
      } catch (err) {
        assert.ok(err instanceof A.ParseError, String(err));
        // What the studio cannot open, the loader cannot read either.
        if (sim) assert.ok(loaderReads(bytes).failed, `the loader reads ${file}; the studio: ${err.message}`);
        return;
      }
      assert.deepEqual(A.write(parsed.doc, parsed.model), bytes);
      sameAsLoader(bytes, parsed.model, true);
    });
  }
});

// ---- Hand-made files -----------------------------------------------------------------
// Each case: the file's bytes and what the studio must read from them
// (fields given; map rows when given). The loader's whole reading is
// compared too when HOPSCAPE_SIM is set.
const long = 'x'.repeat(5000);
const hand = [
  { name: 'a quoted title with commas (CR LF)',
    bytes: utf8(`"Hop, skip and jump","n","tiles.png"\r\n100,6,2,3\r\n${Sounds}\r\n${Map3}`),
    fields: { GameTitle: 'Hop, skip and jump', GameNote: 'n', TileSheetFile: 'tiles.png', BgmFile: 'bgm.mid' },
    map: [[2, 2, 2], [0, 1, 2]] },
  { name: 'a quoted note with commas and an ellipsis (LF)',
    bytes: utf8(`"T","Two walkers, a bouncer, …","tiles.png"\n100,6,2,3\n${Sounds}\n020202\n000102\n`),
    fields: { GameNote: 'Two walkers, a bouncer, …', TimeLimit: '100' }, map: [[2, 2, 2], [0, 1, 2]] },
  { name: 'text after a closing quote is dropped up to the comma',
    bytes: utf8(`"ab"cd,"n" x ,tiles.png\r\n100,6,2,3\r\n${Sounds}\r\n${Map3}`),
    fields: { GameTitle: 'ab', GameNote: 'n', TileSheetFile: 'tiles.png' } },
  { name: 'a bare text may hold quotes after its first character',
    bytes: utf8(`say "hi",a"b"c,tiles.png\r\n100,6,2,3\r\n${Sounds}\r\n${Map3}`),
    fields: { GameTitle: 'say "hi"', GameNote: 'a"b"c' } },
  { name: 'a quote left open ends at the line end',
    bytes: utf8(`"T","open, to the end\r\n"tiles.png",100,6,2,3\r\n${Sounds}\r\n${Map3}`),
    fields: { GameTitle: 'T', GameNote: 'open, to the end', TileSheetFile: 'tiles.png', WalkAnimPeriod: '6' } },
  { name: 'blanks: quoted kept, bare trimmed, empty items',
    bytes: utf8(`"  both  ", \t bare \t ,  "tiles.png"  \r\n, 6 ,2,3\r\n"",,"c",  ,"m"\r\n${Map3}`),
    fields: { GameTitle: '  both  ', GameNote: 'bare', TileSheetFile: 'tiles.png', TimeLimit: '', WalkAnimPeriod: '6',
      JumpSoundFile: '', EnemySoundFile: '', ClearSoundFile: 'c', GameOverSoundFile: '', BgmFile: 'm' } },
  { name: 'one item a line, numbers signed, decimal and quoted',
    bytes: utf8(`T\r\nn\r\ntiles.png\r\n+100\r\n"6"\r\n2.0\r\n3\r\nj\r\ne\r\nc\r\no\r\nm\r\n${Map3}`),
    fields: { GameTitle: 'T', TimeLimit: '+100', WalkAnimPeriod: '6', BgmFile: 'm' }, map: [[2, 2, 2], [0, 1, 2]] },
  { name: 'kanji and full-width forms in UTF-8 with a BOM',
    bytes: concat(Uint8Array.of(0xef, 0xbb, 0xbf),
      utf8(`"洞窟、ジャンプ，跳ぶ","ｶﾀｶﾅ＂全角＂","絵/tiles.png"\r\n100,6,2,3\r\n${Sounds}\r\n${Map3}`)),
    fields: { GameTitle: '洞窟、ジャンプ，跳ぶ', GameNote: 'ｶﾀｶﾅ＂全角＂', TileSheetFile: '絵/tiles.png' } },
  { name: 'kanji in Shift_JIS, trail bytes 5C and 7C among them',
    bytes: concat(sjis('"ソ表能ポー, 予","ｶﾀｶﾅ、十","art\\sheet.png"'), utf8(`\r\n100,6,2,3\r\n${Sounds}\r\n${Map3}`)),
    fields: { GameTitle: 'ソ表能ポー, 予', GameNote: 'ｶﾀｶﾅ、十', TileSheetFile: 'art\\sheet.png' } },
  { name: 'Shift_JIS bytes that decode to nothing',
    bytes: concat(utf8('"a'), Uint8Array.of(0x80, 0xa0, 0xfd), utf8(`b","n","t.png"\r\n100,6,2,3\r\n${Sounds}\r\n${Map3}`)),
    fields: { GameTitle: 'a\ufffd\ufffd\ufffdb' } },
  { name: 'map pairs with blanks, signs, letters and kanji (UTF-8)',
    bytes: utf8(`"T","","t.png"\r\n100,6,3,4\r\n${Sounds}\r\n 5 7-3ab\r\nあ55あ\r\n02\r\n`),
    map: [[5, 7, -3, 0], [0, 5, 0, 0], [2, 0, 0, 0]] },
  { name: 'map pairs with kanji (Shift_JIS)',
    bytes: concat(utf8(`"T","","t.png"\r\n100,6,1,4\r\n${Sounds}\r\n`), sjis('あ55あ0102'), utf8('\r\n')),
    map: [[0, 5, 1, 2]] },
  { name: 'a long title and a row of 1023 columns, the last row without a line end',
    bytes: utf8(`"${long}","","t.png"\r\n100,6,2,1023\r\n${Sounds}\r\n${'02'.repeat(1023)}\r\n${'01'.repeat(1023)}`),
    fields: { GameTitle: long } },
  // The rest of the line after that comma is map row 0.
  { name: 'the header on one line, ended by a comma and CR LF',
    bytes: utf8(`"T","","t.png",100,6,2,3,"j","e","c","o","m",\r\n${Map3}`),
    fields: { BgmFile: 'm' }, map: [[0, 0, 0], [2, 2, 2]] },
  { name: 'an extended section with quoted menu sounds holding commas',
    bytes: utf8(`"T","","t.png"\r\n100,6,2,3\r\n${Sounds}\r\n${Map3}16\r\n1,0\r\n${'1,2,3\r\n'.repeat(7)}5,11,16,9\r\n"sel, 1.wav" , acc.wav\r\n`),
    ext: { CustomLook: '1', MenuStyle: '0', PanelColourRed: '1', BounceSpeed: '9', SelectSoundFile: 'sel, 1.wav', AcceptSoundFile: 'acc.wav' } },
  { name: 'a marker with a blank opens no extended section',
    bytes: utf8(`"T","","t.png"\r\n100,6,2,3\r\n${Sounds}\r\n${Map3}16 \r\n1,0\r\n`),
    ext: { CustomLook: '0', MenuStyle: '0' }, noExt: true },
  { name: 'a skin after CustomLook 0, kept as written',
    bytes: utf8(`"T","","t.png"\n100,6,2,3\n${Sounds}\n020202\n000102\n16\n0,2\nSkin\n${'0,0,0,0,1,1\n'.repeat(17)}`),
    ext: { CustomLook: '0', MenuStyle: '2' } },
];

test('hand-made files: the studio reads what the loader reads, and writes them back unchanged', async (t) => {
  for (const c of hand) {
    await t.test(c.name, () => {
      const { doc, model } = A.parse(c.bytes);
      for (const [k, v] of Object.entries(c.fields || {})) assert.equal(model.fields[k], v, k);
      for (const [k, v] of Object.entries(c.ext || {})) assert.equal(model.extFields[k], v, k);
      if (c.noExt) assert.equal(model.ext, false);
      if (c.map) assert.deepEqual(asLoaderReads(model).Map, c.map);
      assert.deepEqual(A.write(doc, model), c.bytes);
      sameAsLoader(c.bytes, model);
    });
  }
});

test('files the studio cannot open, nor the loader read', async (t) => {
  const cases = [
    ['the header ends', utf8('"T","","t.png"\r\n100,6,2,3\r\n"j","e"\r\n')],
    ['the map ends before its last row', utf8(`"T","","t.png"\r\n100,6,3,3\r\n${Sounds}\r\n${Map3}`)],
    ['no rows', utf8(`"T","","t.png"\r\n100,6,0,3\r\n${Sounds}\r\n`)],
  ];
  for (const [name, bytes] of cases) {
    await t.test(name, () => {
      assert.throws(() => A.parse(bytes), A.ParseError);
      if (sim) assert.ok(loaderReads(bytes).failed);
    });
  }
});

// ---- Edits -------------------------------------------------------------------------------
const sample = () => A.parse(new Uint8Array(fs.readFileSync(path.join(source, 'games/sample/sample.agm'))));
const sjisTitle = () => A.parse(new Uint8Array(fs.readFileSync(path.join(source, 'tests/fixtures/games/sjis_title.agm'))));
const lfFile = () => A.parse(new Uint8Array(fs.readFileSync(path.join(source, 'tests/fixtures/games/lf.agm'))));
const handFile = (name) => () => A.parse(hand.find((c) => c.name === name).bytes);

function addRow(m, at) {
  const { rows, cols } = m.map;
  const cells = new Int16Array((rows + 1) * cols);
  cells.set(m.map.cells.subarray(0, (at + 1) * cols));
  cells.set(m.map.cells.subarray(at * cols), (at + 1) * cols);
  const origin = new Int32Array(rows + 1);
  origin.set(m.map.origin.subarray(0, at + 1));
  origin[at + 1] = -1;
  origin.set(m.map.origin.subarray(at + 1), at + 2);
  m.map = { rows: rows + 1, cols, cells, origin };
}
function addColumn(m) {
  const { rows, cols } = m.map;
  const cells = new Int16Array(rows * (cols + 1));
  for (let r = 0; r < rows; r++) {
    cells.set(m.map.cells.subarray(r * cols, (r + 1) * cols), r * (cols + 1));
    cells[r * (cols + 1) + cols] = 7;
  }
  m.map = { rows, cols: cols + 1, cells, origin: m.map.origin.slice() };
}

test('one edit, written and read again: the loader reads the edit', async (t) => {
  const edits = [
    ['a title with commas', sample, (m) => { m.fields.GameTitle = 'Hop, skip and jump'; }],
    ['a note with commas after a comma-holding title', handFile('a quoted title with commas (CR LF)'),
      (m) => { m.fields.GameNote = 'Two walkers, a bouncer, …'; }],
    ['a title with quotes and no comma, written bare', sample, (m) => { m.fields.GameTitle = 'say "hi" now'; }],
    ['outer blanks and tabs kept', lfFile, (m) => { m.fields.GameNote = ' \tpadded, both ends\t '; }],
    ['an empty music name', sample, (m) => { m.fields.BgmFile = ''; }],
    ['a kanji title in a Shift_JIS file stays Shift_JIS', sjisTitle, (m) => { m.fields.GameTitle = '洞窟、その二, ｶﾀｶﾅ'; }],
    ['a title beyond code page 932 turns the file to UTF-8', sjisTitle, (m) => { m.fields.GameTitle = '𠮷野家, 🍚'; }],
    ['the title of a file with a BOM', handFile('kanji and full-width forms in UTF-8 with a BOM'),
      (m) => { m.fields.GameTitle = 'ほか, 別'; }],
    ['a text after a closing quote and junk', handFile('text after a closing quote is dropped up to the comma'),
      (m) => { m.fields.GameTitle = 'new, title'; }],
    ['a left-open quote', handFile('a quote left open ends at the line end'),
      (m) => { m.fields.GameNote = 'closed, now'; }],
    ['the last header item ended by a comma', handFile('the header on one line, ended by a comma and CR LF'),
      (m) => { m.fields.BgmFile = 'a, b.mid'; }],
    ['a number', sample, (m) => { m.fields.TimeLimit = '1234'; }],
    ['one cell', sample, (m) => { m.map.cells[5 * m.map.cols + 7] = 6; }],
    ['one cell of a kanji row', handFile('map pairs with kanji (Shift_JIS)'), (m) => { m.map.cells[1] = 3; }],
    ['a row added in the middle', sample, (m) => addRow(m, 4)],
    ['a row added after the last one without a line end',
      handFile('a long title and a row of 1023 columns, the last row without a line end'), (m) => addRow(m, 1)],
    ['a column added', lfFile, addColumn],
    ['a menu sound with a comma', sample, (m) => { m.extFields.SelectSoundFile = 'select, soft.wav'; }],
    ['CustomLook turned on', handFile('a skin after CustomLook 0, kept as written'),
      (m) => { m.extFields.CustomLook = '1'; m.extFields.AcceptSoundFile = 'ok, 2.wav'; }],
    ['an extended section added', lfFile, (m) => { m.ext = true; m.extFields.MenuStyle = '1'; }],
  ];
  for (const [name, open, edit] of edits) {
    await t.test(name, () => {
      const { doc, model } = open();
      edit(model);
      const bytes = A.write(doc, model);
      const again = A.parse(bytes);
      assert.deepEqual(asLoaderReads(again.model), asLoaderReads(model));
      sameAsLoader(bytes, model);
      // Written once more unchanged: the same bytes.
      assert.deepEqual(A.write(again.doc, again.model), bytes);
    });
  }
});

test('a new game is written as the loader reads it', () => {
  const map = [[2, 2, 2], [1, 5, 6]];
  const fields = { GameTitle: 'New, with a comma', GameNote: ' lead', TileSheetFile: 'tiles.png', TimeLimit: '2400',
    WalkAnimPeriod: '6', JumpSoundFile: 'jump.wav', EnemySoundFile: 'stomp.wav', ClearSoundFile: 'clear.wav',
    GameOverSoundFile: 'over.wav', BgmFile: 'say "bgm".mid' };
  const model = A.newModel(fields, map, { SelectSoundFile: 's, 1.wav', AcceptSoundFile: 'a.wav' });
  const bytes = A.write(null, model);
  assert.deepEqual(asLoaderReads(A.parse(bytes).model), asLoaderReads(model));
  assert.match(text(bytes), /^"New, with a comma"," lead","tiles.png"\r\n2400,6,2,3\r\n/);
  sameAsLoader(bytes, model);
});

test('texts the file cannot hold are refused, not written wrong', async (t) => {
  // [field, value, problem (null: it can be written)]
  const cases = [
    ['GameTitle', 'Hop, skip and jump', null],
    ['GameTitle', '  blanks  ', null],
    ['GameTitle', 'say "hi"', null],
    ['GameTitle', '', null],
    ['GameTitle', 'a "b", c', 'quote'],
    ['GameNote', '"quoted"', 'quote'],
    ['GameNote', ' "x', 'quote'],
    ['GameNote', 'x" ', 'quote'],
    ['GameNote', 'two\nlines', 'lineBreak'],
    ['BgmFile', 'cr\r', 'lineBreak'],
    ['SelectSoundFile', 'a,"b', 'quote'],
    ['TimeLimit', '1,2', 'number'],
    ['TimeLimit', '12', null],
    ['PanelColourRed', '1\n2', 'lineBreak'],
  ];
  for (const [field, value, problem] of cases) {
    await t.test(`${field} ${JSON.stringify(value)}`, () => {
      assert.equal(A.itemProblem(field, value), problem);
      const { doc, model } = sample();
      if (field in model.fields) model.fields[field] = value;
      else model.extFields[field] = value;
      if (problem) {
        assert.throws(() => A.write(doc, model), (err) => err instanceof A.FormatError && err.problem === problem);
      } else {
        const again = A.parse(A.write(doc, model)).model;
        assert.equal(field in again.fields ? again.fields[field] : again.extFields[field], value);
      }
    });
  }
});
