// The player's export of saves and settings (web/shared/storage.js): what
// travels and what stays, the archive read back into another browser, and
// every archive the import refuses refused whole, before anything is
// written. Also the addresses a page may fetch a game or a run from.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as S from '../../../web/shared/storage.js';
import { fileSystem } from './stand_ins.js';

const Sys = S.SystemDir;
const t = (name, ...args) => [name, ...args].join(' ');

// A system folder with a game played: saves, settings, the library, and
// files that never travel. stored: whether the keeper's writes succeed.
function played({ stored = true } = {}) {
  const FS = fileSystem();
  const keeper = { writes: 0, write: async () => { keeper.writes++; return stored; } };
  FS.mkdirTree(`${Sys}/library`);
  FS.mkdirTree(`${Sys}/games/g`);
  FS.mkdirTree(`${Sys}/Sub.sav`);  // a folder named like a save
  const files = {
    'Hopscape Sample.sav': 'save', 'ホップ.sav': 'kana save', 'config.dat': 'keys', 'comfort.ini': 'comfort',
    '.hidden.sav': 'no', 'jump.wav': 'built-in sound', 'studio.txt': 'no', 'Game.sav.tmp': 'no',
    'games/g/g.agm': 'a game', 'library/library.txt': 'list',
    [`library/${'a'.repeat(64)}.png`]: 'thumb', [`library/${'b'.repeat(64)}.replay`]: 'run',
    'library/notes.png': 'no',
  };
  for (const [name, text] of Object.entries(files)) FS.writeFile(`${Sys}/${name}`, text);
  return { FS, keeper, store: new S.Store({ FS }, keeper) };
}
const contents = (FS, dir) => Object.fromEntries(FS.readdir(dir).filter((n) => n !== '.' && n !== '..' &&
  FS.isFile(FS.stat(`${dir}/${n}`).mode)).map((n) => [n, new TextDecoder().decode(FS.readFile(`${dir}/${n}`))]));

test('an export holds the saves, the settings and the library, and another browser takes them back', async () => {
  const { store } = played();
  const archive = JSON.parse(store.exportText());
  assert.equal(archive.format, S.ArchiveFormat);
  assert.equal(archive.version, S.ArchiveVersion);
  assert.deepEqual(archive.files.map((f) => f.name),
    ['Hopscape Sample.sav', 'comfort.ini', 'config.dat', 'ホップ.sav']);
  assert.deepEqual(archive.library.map((f) => f.name),
    [`${'a'.repeat(64)}.png`, `${'b'.repeat(64)}.replay`, 'library.txt']);

  const other = fileSystem();
  other.mkdirTree(Sys);
  other.writeFile(`${Sys}/config.dat`, 'older keys');
  other.writeFile(`${Sys}/Other.sav`, 'stays');
  const keeper = { write: async () => true };
  assert.equal(await new S.Store({ FS: other }, keeper).importText(store.exportText(), t), 7);
  assert.deepEqual(contents(other, Sys), {
    'Hopscape Sample.sav': 'save', 'ホップ.sav': 'kana save', 'config.dat': 'keys', 'comfort.ini': 'comfort',
    'Other.sav': 'stays',
  });
  assert.deepEqual(contents(other, `${Sys}/library`), {
    [`${'a'.repeat(64)}.png`]: 'thumb', [`${'b'.repeat(64)}.replay`]: 'run', 'library.txt': 'list',
  });
});

test('an archive the import refuses changes nothing, and says why', async () => {
  const good = JSON.parse(played().store.exportText());
  const file = (name, text) => ({ name, size: text.length, data: Buffer.from(text).toString('base64') });
  const cases = [
    ['not JSON', '{"format":', 'notArchive'],
    ['another format', { ...good, format: 'other' }, 'notArchive'],
    ['no list of files', { ...good, files: {} }, 'notArchive'],
    ['a library that is not a list', { ...good, library: 'x' }, 'notArchive'],
    ['another version', { ...good, version: 2 }, 'badVersion 2 1'],
    ['too many files', { ...good, files: Array.from({ length: 300 }, (_, i) => file(`${i}.sav`, 'x')) }, 'notArchive'],
    ['a name that climbs', { ...good, files: [file('../escape.sav', 'x')] }, 'badName ../escape.sav'],
    ['a name in a folder', { ...good, files: [file('games/g.sav', 'x')] }, 'badName games/g.sav'],
    ['a hidden save', { ...good, files: [file('.x.sav', 'x')] }, 'badName .x.sav'],
    ['a file that is no save', { ...good, files: [file('jump.wav', 'x')] }, 'badName jump.wav'],
    ['a library file among the saves', { ...good, files: [file('library.txt', 'x')] }, 'badName library.txt'],
    ['a save among the library', { ...good, library: [file('A.sav', 'x')] }, 'badName A.sav'],
    ['a name that is no text', { ...good, files: [{ ...file('a.sav', 'x'), name: 7 }] }, 'badName 7'],
    ['a size that does not match', { ...good, files: [{ ...file('a.sav', 'xy'), size: 3 }] }, 'badSize a.sav'],
    ['a size past the largest', { ...good, files: [{ ...file('a.sav', 'x'), size: (4 << 20) + 1 }] }, 'badSize a.sav'],
    ['broken base64', { ...good, files: [{ name: 'a.sav', size: 2, data: 'eHk*' }] }, 'badSize a.sav'],
    ['base64 cut short', { ...good, files: [{ name: 'a.sav', size: 2, data: 'eHk' }] }, 'badSize a.sav'],
    // The bad file last: the good ones before it are not written either.
    ['one bad file after good ones', { ...good, library: [...good.library, file('x.png', 'x')] }, 'badName x.png'],
  ];
  for (const [what, archive, why] of cases) {
    const { FS, keeper, store } = played();
    const before = [contents(FS, Sys), contents(FS, `${Sys}/library`)];
    FS.writeFile(`${Sys}/config.dat`, 'changed since the export');
    before[0]['config.dat'] = 'changed since the export';
    const text = typeof archive === 'string' ? archive : JSON.stringify(archive);
    await assert.rejects(store.importText(text, t), { message: why }, what);
    assert.deepEqual([contents(FS, Sys), contents(FS, `${Sys}/library`)], before, `${what}: nothing written`);
    assert.equal(keeper.writes, 0, `${what}: nothing stored`);
  }
});

test('an import the browser\'s storage does not keep is said to have failed', async () => {
  const { store } = played({ stored: false });
  await assert.rejects(store.importText(store.exportText(), t), { message: 'storageRefused' });
});

test('a game or a run is fetched only from this site, by an address of its kind', () => {
  const page = 'https://example.org/play/index.html?seed=1';
  const cases = [
    // [asked, a game's address, a run's address]
    ['games/a.agm', 'https://example.org/play/games/a.agm', null],
    ['/other/b.AGM#start', 'https://example.org/other/b.AGM', null],
    ['https://example.org/c.agm', 'https://example.org/c.agm', null],
    ['https://elsewhere.org/c.agm', null, null],
    ['//elsewhere.org/c.agm', null, null],
    ['javascript:alert(1)//.agm', null, null],
    ['games/a.txt', null, null],
    ['runs/best.replay', null, 'https://example.org/play/runs/best.replay'],
    ['runs/best.hopscape-replay#x', null, 'https://example.org/play/runs/best.hopscape-replay'],
    ['https://elsewhere.org/best.replay', null, null],
  ];
  for (const [asked, game, run] of cases) {
    assert.equal(S.gameAddress(asked, page)?.href ?? null, game, `game ${asked}`);
    assert.equal(S.replayAddress(asked, page)?.href ?? null, run, `run ${asked}`);
  }
});

test('a name a game gives its files stays in the game\'s folder', () => {
  const cases = [
    ['tiles.png', ['tiles.png']], ['sounds/./jump.wav', ['sounds', 'jump.wav']], ['a//b', ['a', 'b']],
    ['../x', null], ['a/../../x', null], ['/etc/passwd', null], ['C:/x', null], ['', null], ['.', null],
  ];
  for (const [name, parts] of cases) assert.deepEqual(S.safeParts(name), parts, JSON.stringify(name));
});
