// The zip writer (web/studio/zip.js): what it writes read back by Node's
// own inflate and by an independent reader (Python's zipfile), names in
// UTF-8, each entry deflated only where that makes it smaller, and the
// date and time in DOS form.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { zip, crc32 } from '../../../web/studio/zip.js';

// Each entry of a zip as its central directory and local header give it.
function read(buf) {
  const view = new DataView(buf.buffer, buf.byteOffset, buf.byteLength);
  const end = buf.length - 22;
  assert.equal(view.getUint32(end, true), 0x06054b50, 'the end record closes the file');
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  assert.equal(at + view.getUint32(end + 12, true), end, 'the central directory runs up to the end record');
  const out = [];
  for (let i = 0; i < count; i++) {
    assert.equal(view.getUint32(at, true), 0x02014b50);
    const method = view.getUint16(at + 10, true);
    const packed = view.getUint32(at + 20, true);
    const size = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const local = view.getUint32(at + 42, true);
    const name = buf.subarray(at + 46, at + 46 + nameLength).toString('utf8');
    assert.equal(view.getUint32(local, true), 0x04034b50, `${name}: its local header`);
    assert.deepEqual(buf.subarray(local + 4, local + 30), buf.subarray(at + 6, at + 32),
      `${name}: the local header says what the central record says`);
    const body = buf.subarray(local + 30 + nameLength, local + 30 + nameLength + packed);
    const data = method === 8 ? zlib.inflateRawSync(body) : body;
    assert.equal(data.length, size, `${name}: its size`);
    out.push({
      name, method, data, flags: view.getUint16(at + 8, true), crc: view.getUint32(at + 16, true),
      time: view.getUint16(at + 12, true), date: view.getUint16(at + 14, true),
    });
    at += 46 + nameLength;
  }
  return out;
}

const repeated = new Uint8Array(4096).fill(7);
const random = Uint8Array.from({ length: 600 }, (_, i) => (i * 2654435761) >>> 24);

test('entries written are read back whole, by Node and by another reader', async () => {
  const entries = [
    ['game/game.agm', repeated],
    ['game/noise.bin', random],
    ['ゲーム/タイル.png', new TextEncoder().encode('kana in the name')],
    ['empty.txt', new Uint8Array(0)],
    ['index.html', new TextEncoder().encode('<!doctype html>\n'.repeat(40))],
  ].map(([name, data]) => ({ name, data }));
  const when = new Date(2026, 11, 14, 19, 5, 33);
  const buf = Buffer.from(await (await zip(entries, when)).arrayBuffer());
  const read_ = read(buf);
  assert.deepEqual(read_.map((e) => e.name), entries.map((e) => e.name));
  for (const [i, e] of read_.entries()) {
    assert.deepEqual(new Uint8Array(e.data), entries[i].data, `${e.name}: its bytes`);
    assert.equal(e.crc, crc32(entries[i].data), `${e.name}: its CRC`);
    assert.equal(e.flags & 0x0800, 0x0800, `${e.name}: the name is marked UTF-8`);
    assert.equal(e.time, (19 << 11) | (5 << 5) | 16, `${e.name}: the time, to two seconds`);
    assert.equal(e.date, ((2026 - 1980) << 9) | (12 << 5) | 14, `${e.name}: the date`);
  }
  // Deflated where that is smaller; the noise and the empty file stored.
  assert.deepEqual(read_.map((e) => e.method), [8, 0, 0, 0, 8]);

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zip-test-'));
  try {
    const file = path.join(dir, 'site.zip');
    fs.writeFileSync(file, buf);
    const listed = JSON.parse(execFileSync('/usr/bin/python3', ['-c', `
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
print(json.dumps([[i.filename, i.file_size, list(z.read(i.filename)[:4])] for i in z.infolist()]))
`, file], { encoding: 'utf8' }));
    assert.deepEqual(listed, entries.map((e) => [e.name, e.data.length, Array.from(e.data.subarray(0, 4))]));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the CRC-32 of known bytes', () => {
  const cases = [['', 0], ['a', 0xe8b7be43], ['123456789', 0xcbf43926],
    ['The quick brown fox jumps over the lazy dog', 0x414fa339]];
  for (const [text, crc] of cases) assert.equal(crc32(new TextEncoder().encode(text)), crc, JSON.stringify(text));
});

test('a year before 1980, which DOS dates cannot hold, is written as 1980', async () => {
  const buf = Buffer.from(await (await zip([{ name: 'a', data: new Uint8Array([1]) }], new Date(1975, 0, 2, 3, 4, 6))).arrayBuffer());
  assert.equal(read(buf)[0].date, (0 << 9) | (1 << 5) | 2);
});
