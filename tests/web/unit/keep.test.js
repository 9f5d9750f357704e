// The system folder's keeping (web/shared/keep.js, web/shared/kept-folder.js)
// against stand-ins for the file system, the browser's storage, the locks
// and the channel between tabs: what a write stores and never touches, a
// failed write said and tried again, one tab at a time with the hand-over,
// the taking over of a tab that does not answer and the letting go.
import test from 'node:test';
import assert from 'node:assert/strict';
import { Keeper, Tabs } from '../../../web/shared/keep.js';
import { KeptFolder } from '../../../web/shared/kept-folder.js';
import { Store, fileSystem, Locks, channels, tick } from './stand_ins.js';

const Dir = '/hopscape/system';
const bytes = (s) => new TextEncoder().encode(s);
const text = (record) => new TextDecoder().decode(record.contents);

// A file system with the system folder, watched by a keeper; log: what the
// keeper told the page.
function watched(store = new Store(), hooks = {}) {
  const FS = fileSystem(store);
  FS.mkdirTree(Dir);
  const log = { kept: [], failed: [], firstSaves: 0 };
  const keeper = new Keeper(FS, Dir, {
    onKept: (paths, all) => log.kept.push([paths, all]),
    onFailed: (names, why) => log.failed.push([names, why]),
    onFirstSave: () => log.firstSaves++,
    ...hooks,
  });
  keeper.watch();
  return { FS, keeper, store, log };
}

test('a write stores what the program changed, with its folders, and nothing else', async () => {
  const store = new Store();
  // What another tab stored before: never touched by this tab's writes.
  store.records.set(`${Dir}/other.sav`, { timestamp: new Date(0), mode: 0o100666, contents: bytes('theirs') });
  store.records.set(`${Dir}/gone.sav`, { timestamp: new Date(0), mode: 0o100666, contents: bytes('old') });
  const { FS, keeper, log } = watched(store, { held: (p) => p.endsWith('.held') });
  FS.writeFile(`${Dir}/gone.sav`, 'x');
  FS.mkdirTree(`${Dir}/library`);
  FS.writeFile(`${Dir}/library/library.txt`, 'list');
  FS.writeFile(`${Dir}/a.held`, 'never');
  FS.mkdirTree('/hopscape/games');
  FS.writeFile('/hopscape/games/outside.agm', 'not the folder');
  FS.unlink(`${Dir}/gone.sav`);
  assert.equal(await keeper.write(), true);
  assert.deepEqual([...store.records.keys()].sort(),
    [`${Dir}/library`, `${Dir}/library/library.txt`, `${Dir}/other.sav`]);
  assert.equal(text(store.records.get(`${Dir}/other.sav`)), 'theirs');
  assert.equal(text(store.records.get(`${Dir}/library/library.txt`)), 'list');
  assert.equal(store.records.get(`${Dir}/library`).contents, undefined, 'a folder is stored as a folder');
  assert.equal(keeper.pending, false);
  assert.deepEqual(log.failed, []);
});

test('a change made while a write is under way is stored by one more write', async () => {
  const { FS, keeper, store } = watched();
  FS.writeFile(`${Dir}/config.dat`, 'one');
  const first = keeper.write();
  FS.writeFile(`${Dir}/config.dat`, 'two');
  FS.writeFile(`${Dir}/comfort.ini`, 'three');
  const second = keeper.write();
  const third = keeper.write();
  assert.equal(second, third, 'one write follows the one under way, whoever asks');
  await first;
  await second;
  assert.equal(text(store.records.get(`${Dir}/config.dat`)), 'two');
  assert.equal(text(store.records.get(`${Dir}/comfort.ini`)), 'three');
  assert.equal(keeper.pending, false);
});

test('a write the storage refuses is said, kept nothing of, and tried again', async () => {
  const { FS, keeper, store, log } = watched();
  FS.writeFile(`${Dir}/Game.sav.tmp`, 'partial');
  FS.rename(`${Dir}/Game.sav.tmp`, `${Dir}/Game.sav`);
  FS.writeFile(`${Dir}/config.dat`, 'settings');
  store.failNext = 'QuotaExceededError';
  assert.equal(await keeper.write(), false);
  // The temporary file that is gone is not named; nothing of the write is stored.
  assert.deepEqual(log.failed, [[['Game.sav', 'config.dat'], 'QuotaExceededError']]);
  assert.equal(store.records.size, 0);
  assert.equal(log.firstSaves, 0);
  // Another write of other files says that something is still unkept...
  FS.writeFile(`${Dir}/comfort.ini`, 'x');
  assert.equal(await keeper.write(), false);
  assert.deepEqual(log.kept.at(-1), [[`${Dir}/comfort.ini`], false]);
  // ...until the page, hidden, tries the failed ones again.
  assert.equal(await keeper.retry(), true);
  assert.equal(text(store.records.get(`${Dir}/Game.sav`)), 'partial');
  assert.equal(log.firstSaves, 1);
  FS.writeFile(`${Dir}/Game.sav`, 'again');
  await keeper.write();
  assert.equal(log.firstSaves, 1, 'the first save is said once');
});

test('a tab standing still stores what it wrote, then nothing more', async () => {
  const { FS, keeper, store } = watched();
  FS.writeFile(`${Dir}/config.dat`, 'before');
  await keeper.stop();
  assert.equal(text(store.records.get(`${Dir}/config.dat`)), 'before');
  FS.writeFile(`${Dir}/config.dat`, 'after');
  await keeper.write();
  assert.equal(text(store.records.get(`${Dir}/config.dat`)), 'before');
});

// Two tabs of the site, meeting through the same locks and channel.
function twoTabs(askTimeoutMs = 1000) {
  const locks = new Locks();
  const channel = channels();
  const tab = () => new Tabs({ locks, channel: channel(), askTimeoutMs });
  return [tab(), tab(), locks];
}

test('one tab holds the folder; the next waits, and plays when asked to, after the first stored', async () => {
  const [a, b] = twoTabs();
  await a.claim(() => assert.fail('the first tab waits'));
  assert.equal(a.state, 'playing');
  let takeOver = null;
  const bHolds = b.claim((playHere) => { takeOver = playHere; });
  await tick();
  assert.equal(b.state, 'waiting');
  assert.ok(takeOver, 'the waiting tab is offered to play here');
  const order = [];
  a.onHandOver = async () => {
    await tick(20);  // its files being stored
    order.push('a stored');
  };
  a.onTakenOver = () => order.push('a taken over');
  takeOver();
  await bHolds;
  order.push('b holds');
  assert.deepEqual(order, ['a stored', 'b holds']);
  assert.equal(a.state, 'stood-still');
  assert.equal(b.state, 'playing');
});

test('a tab that does not answer is taken over, and told once', async () => {
  const [a, b] = twoTabs(30);
  await a.claim(() => {});
  let told = 0;
  a.onTakenOver = () => told++;
  a.heard = () => {};  // frozen: it hears nothing
  const bHolds = b.claim((playHere) => playHere());
  await bHolds;
  await tick();
  assert.equal(b.state, 'playing');
  assert.equal(a.state, 'stood-still');
  assert.equal(told, 1);
});

test('a tab that lets the folder go hands it to the one in line, and waits to take it back', async () => {
  const [a, b] = twoTabs();
  await a.claim(() => {});
  const bHolds = b.claim(() => {});
  await tick();
  a.release();
  await bHolds;
  assert.equal(b.state, 'playing');
  let waited = false;
  const aHolds = a.claim(() => { waited = true; });
  await tick();
  assert.ok(waited, 'the tab that let go waits in line again');
  b.release();
  await aHolds;
  assert.equal(a.state, 'playing');
});

test('without Web Locks a tab plays at once', async () => {
  const tabs = new Tabs({ locks: null, channel: null });
  await tabs.claim(() => assert.fail('nothing to wait for'));
  assert.equal(tabs.state, 'playing');
});

// A page's program: its file system and the calls its start makes.
function program(store) {
  const FS = fileSystem(store);
  const deps = new Set();
  return {
    FS, deps,
    addRunDependency: (id) => deps.add(id),
    removeRunDependency: (id) => deps.delete(id),
  };
}

test('a page reads the folder only once it holds it, and the program waits for that', async () => {
  const locks = new Locks();
  const channel = channels();
  const first = new KeptFolder(Dir, { tabs: new Tabs({ locks, channel: channel() }) });
  const m1 = program(new Store());
  first.mount(m1, { onWaiting: () => assert.fail('the first page waits') });
  await tick(5);
  assert.equal(m1.deps.size, 0, 'the first page\'s program starts');
  const second = new KeptFolder(Dir, { tabs: new Tabs({ locks, channel: channel() }) });
  const m2 = program(new Store());
  const seen = [];
  second.mount(m2, { onWaiting: () => seen.push('waiting'), onHeld: () => seen.push('held'), onRead: () => seen.push('read') });
  await tick(5);
  assert.deepEqual(seen, ['waiting']);
  assert.deepEqual([...m2.deps], ['system-folder'], 'the second page\'s program waits');
  first.tabs.release();
  await tick(5);
  assert.deepEqual(seen, ['waiting', 'held', 'read']);
  assert.equal(m2.deps.size, 0);
});

test('the program\'s fsync stores only what this tab wrote, and the program waits for it', async () => {
  const store = new Store();
  store.records.set(`${Dir}/theirs.sav`, { timestamp: new Date(0), mode: 0o100666, contents: bytes('theirs') });
  const folder = new KeptFolder(Dir, { tabs: new Tabs({ locks: null, channel: null }) });
  const m = program(store);
  folder.mount(m, { onWaiting: () => {} });
  await tick(5);
  const populated = m.FS.wholesale;
  folder.keep(m.FS, {});
  m.FS.writeFile(`${Dir}/mine.sav`, 'mine');
  const done = await new Promise((resolve) => {
    m.FS.filesystems.IDBFS.syncfs({}, false, resolve);
    assert.equal(folder.keeping, true, 'the program\'s pass waits for the write');
  });
  assert.equal(done, null);
  assert.equal(folder.keeping, false);
  assert.equal(m.FS.wholesale, populated, 'no wholesale copy');
  assert.equal(text(store.records.get(`${Dir}/mine.sav`)), 'mine');
  assert.equal(text(store.records.get(`${Dir}/theirs.sav`)), 'theirs');
});

test('a page asked for the folder stores what it wrote; one it was taken from writes nothing more', async () => {
  for (const asked of [true, false]) {
    const store = new Store();
    const folder = new KeptFolder(Dir, { tabs: new Tabs({ locks: null, channel: null }) });
    const m = program(store);
    folder.mount(m, { onWaiting: () => {} });
    await tick(5);
    folder.keep(m.FS, {});
    const stoodStill = [];
    folder.onStandStill(async (a) => {
      stoodStill.push(a);
      await folder.standStill(a);
    });
    m.FS.writeFile(`${Dir}/config.dat`, 'this tab\'s');
    if (asked) await folder.tabs.onHandOver();
    else {
      folder.tabs.onTakenOver();
      await tick(5);
    }
    assert.deepEqual(stoodStill, [asked]);
    assert.equal(store.records.has(`${Dir}/config.dat`), asked, asked ? 'asked: stored' : 'taken: not stored');
    m.FS.writeFile(`${Dir}/config.dat`, 'later');
    await tick(5);
    assert.notEqual(store.records.get(`${Dir}/config.dat`)?.contents && text(store.records.get(`${Dir}/config.dat`)), 'later');
  }
});

test('a page that let the folder go writes again only once it is back and finds it as it left it', async () => {
  const store = new Store();
  const folder = new KeptFolder(Dir, { tabs: new Tabs({ locks: new Locks(), channel: null }) });
  const m = program(store);
  folder.mount(m, { onWaiting: () => {} });
  await tick(5);
  folder.keep(m.FS, {});
  const game = `${Dir}/studio/game`;
  m.FS.mkdirTree(game);
  m.FS.writeFile(`${game}/game.agm`, 'map');
  m.FS.writeFile(`${game}/tiles.png`, 'png');
  await folder.letGo();
  assert.equal(text(store.records.get(`${game}/game.agm`)), 'map', 'stored before it goes');
  m.FS.writeFile(`${Dir}/config.dat`, 'while away');
  await tick(5);
  assert.equal(store.records.has(`${Dir}/config.dat`), false, 'nothing written while away');
  await folder.takeBack(() => assert.fail('nobody else holds it'));
  const here = [`${game}/game.agm`, `${game}/tiles.png`];
  const read = (p) => m.FS.readFile(p);
  // Pending writes, another tab's change, a file more or less: not as left.
  assert.equal(await folder.storedAsHere(game, here, read), false, 'a write of this tab is pending');
  folder.resume();
  await folder.keeper.write();
  assert.equal(await folder.storedAsHere(game, here, read), true);
  const cases = [
    ['another tab changed a byte', (r) => { r.get(`${game}/tiles.png`).contents = bytes('pnh'); }],
    ['another tab added a file', (r) => { r.set(`${game}/more.wav`, { mode: 0o100666, contents: bytes('w') }); }],
    ['another tab removed a file', (r) => { r.delete(`${game}/tiles.png`); }],
  ];
  for (const [what, change] of cases) {
    const kept = new Map([...store.records].map(([k, v]) => [k, structuredClone(v)]));
    change(store.records);
    assert.equal(await folder.storedAsHere(game, here, read), false, what);
    store.records = kept;
  }
  assert.equal(await folder.storedAsHere(game, here, read), true);
});
