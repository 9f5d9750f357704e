// The studio's writer (web/studio/agm.js) after edits: the bytes of the
// text expected, in the encoding the file takes, at the sample's size and
// at the largest width.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import * as A from '../../../web/studio/agm.js';
import * as U from '../../../web/studio/undo.js';

const sample = fs.readFileSync(path.join(import.meta.dirname, '../../../games/sample/sample.agm'));
const sampleText = sample.toString('latin1');
const utf8 = (s) => new Uint8Array(Buffer.from(s, 'utf8'));
const setPair = (text, row, col, pair) => {
  const lines = text.split('\r\n');
  lines[3 + row] = lines[3 + row].slice(0, 2 * col) + pair + lines[3 + row].slice(2 * col + 2);
  return lines.join('\r\n');
};
const setRow = (text, row, line) => {
  const lines = text.split('\r\n');
  lines[3 + row] = line;
  return lines.join('\r\n');
};
const titled = (text, title) => text.replace('"Hopscape Sample"', `"${title}"`);

test('edits written in the encoding the file takes', () => {
  const cases = [
    // [what, file, edit of the model, expected bytes]
    ['nothing changed', sample, () => {}, sample],
    ['a cell', sample, (m) => { m.map.cells[10 * 60 + 20] = -3; },
      Buffer.from(setPair(sampleText, 10, 20, '-3'), 'latin1')],
    ['a Japanese title: Shift_JIS', sample, (m) => { m.fields.GameTitle = 'ホップの丘'; m.map.cells[0] = 6; },
      A.encodeSjis(setPair(titled(sampleText, 'ホップの丘'), 0, 0, '06'))],
    ['a title beyond Shift_JIS: UTF-8', sample, (m) => { m.fields.GameTitle = 'Hop 🐸'; },
      utf8(titled(sampleText, 'Hop 🐸'))],
    ['a UTF-8 file stays UTF-8 when a cell changes', utf8(titled(sampleText, 'Hop 🐸')),
      (m) => { m.map.cells[59] = 3; }, utf8(setPair(titled(sampleText, 'Hop 🐸'), 0, 59, '03'))],
    ['a Shift_JIS file stays Shift_JIS when a row changes', A.encodeSjis(titled(sampleText, 'ホップ')),
      (m) => { m.map.cells.fill(4, 60, 120); },
      A.encodeSjis(setRow(titled(sampleText, 'ホップ'), 1, '04'.repeat(60)))],
    // Half-width ﾃｱ is C3 B1 in Shift_JIS, which UTF-8 reads as ñ.
    ['Shift_JIS bytes that would pass for UTF-8: UTF-8', sample, (m) => { m.fields.GameTitle = 'ﾃｱ'; },
      utf8(titled(sampleText, 'ﾃｱ'))],
    ['the same two characters apart: Shift_JIS', sample, (m) => { m.fields.GameTitle = 'ﾃ'; m.fields.GameNote = 'ｱ'; },
      A.encodeSjis(titled(sampleText, 'ﾃ').replace('"A short walk over the hills."', '"ｱ"'))],
  ];
  for (const [what, file, edit, expected] of cases) {
    const { doc, model } = A.parse(new Uint8Array(file));
    edit(model);
    assert.deepEqual(Buffer.from(A.write(doc, model)), Buffer.from(expected), what);
  }
});

test('a map of the largest width after column and row steps', () => {
  const rows = 1024, cols = 1023;
  const lines = [];
  for (let r = 0; r < rows; r++) {
    let line = '';
    for (let c = 0; c < cols; c++) line += A.pairOf(((r + c) % 109) - 9);
    lines.push(line);
  }
  const head = '"Big","","tiles.png"\r\n2400,6,1024,1023\r\n"","","","",""\r\n';
  const file = Buffer.from(head + lines.join('\r\n') + '\r\n', 'latin1');
  const { doc, model } = A.parse(new Uint8Array(file));
  const steps = [U.colRemoveStep(model.map, 1022), U.colAddStep(model.map, 0), U.rowAddStep(model.map, 5)];
  for (const s of steps) U.apply(model.map, s, 'after');
  const expected = lines.map((l) => l.slice(0, 2) + l.slice(0, 2044));
  expected.splice(6, 0, expected[5]);
  assert.deepEqual(Buffer.from(A.write(doc, model)),
    Buffer.from(head.replace('1024,1023', '1025,1023') + expected.join('\r\n') + '\r\n', 'latin1'));
  for (const s of steps.reverse()) U.apply(model.map, s, 'before');
  assert.deepEqual(Buffer.from(A.write(doc, model)), file);
});

test('a new game written whole', () => {
  const fields = (title) => ({ GameTitle: title, GameNote: '', TileSheetFile: 'tiles.png', TimeLimit: '2400',
    WalkAnimPeriod: '6', JumpSoundFile: 'j.wav', EnemySoundFile: '', ClearSoundFile: '', GameOverSoundFile: '', BgmFile: '' });
  const text = (title) => `"${title}","","tiles.png"\r\n2400,6,2,3\r\n"j.wav","","","",""\r\n0201-5\r\n990006\r\n`;
  for (const [title, encode] of [['New game', (s) => Buffer.from(s, 'latin1')], ['新しいゲーム', A.encodeSjis]]) {
    const model = A.newModel(fields(title), [[2, 1, -5], [99, 0, 6]], null);
    assert.deepEqual(Buffer.from(A.write(null, model)), Buffer.from(encode(text(title))), title);
  }
});
