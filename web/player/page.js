// @ts-check
// The page around the program: scaling, dialogs, the keyboard among the
// page's controls, opening games (files, a drop, an address, a list of
// games), the system folder kept (../shared/kept-folder.js), export and import,
// the offline copy, and a small hook for the browser tests
// (window.hopscapeTest). Texts: texts.js; files: ../shared/storage.js,
// ../shared/keep.js.
import texts, { t, lang, apply as applyTexts } from './texts.js';
import * as S from '../shared/storage.js';
import { KeptFolder } from '../shared/kept-folder.js';
import loading from '../shared/loading.js';
import music from './music.js';
import touchControls from './touch.js';
import beside from './beside.js';

const ScreenSize = 224;
const ProgramDir = S.ProgramDir;
const SampleGame = ProgramDir + '/games/sample/sample.agm';
const touch = touchControls.enabled ? touchControls : null;

// The page's elements by id: each of the kind the page's HTML gives it.
/** @type {(id: string) => any} */
const $ = (id) => document.getElementById(id);
const canvas = $('canvas');
const status = $('status');
let module = null;
let store = null;
let keeper = null;         // the system folder's writes to the browser's storage
// The system folder, held by one tab at a time.
const keptFolder = new KeptFolder(S.SystemDir);
let standingStill = false; // another tab plays: this one's program holds still
let pendingChoice = null;  // resolves the open chooser: a path, '' or null (cancelled)
let started = false;       // the program's main has been called
let noticeTimer = 0;

applyTexts();
$('touch-keys').hidden = !touch;

// ---- Test hook: passes, pictures and keys by pass number ------------------
const test = {
  pass: 0,             // passes presented so far
  frames: new Map(),   // pass -> RGBA copy of the screen buffer, when asked for
  wanted: new Set(),
  keys: new Map(),     // pass -> [[key name, down]], sent before that pass
  periods: [],         // milliseconds between presents
  messages: [],        // message boxes shown: {title, text}
  media: [],           // media requests sent: [pass, command], as the runner's media log
  keepMedia: false,    // ...kept only when a plan asks (the log grows every pass)
  notices: [],         // notices shown: {pass, text}
  viewer: [],          // a watched run's places shown: {pass, on, at, total, paused, line}
  syncs: 0,            // completed writes of the system folder to the browser's storage
  savesKept: 0,        // ...of them, the ones that held a save
  savePasses: [],      // passes whose picture came after a save was stored
  persistAsked: 0,     // times navigator.storage.persist() was asked
  notKept: [],         // writes that failed: [names, why]
  stoppedAt: 0,        // the pass after which a plan's stopAfterSave stood the tab still
  drops: [],           // passes after which a game was handed to the program
  captureAfterDrop: 0, // when set: a picture this many passes after each hand-off
  ended: false,
  lang,
  capture(pass) { this.wanted.add(pass); },
  keyAt(pass, name, down) {
    if (!this.keys.has(pass)) this.keys.set(pass, []);
    this.keys.get(pass).push([name, down]);
  },
  exportText: () => store.exportText(),
  get tab() { return keptFolder.tabs.state; },
  get keeper() { return keeper; },
};
window.hopscapeTest = test;
// The page's parts, for the browser tests to watch.
Object.assign(window, { hopscapeTexts: texts, hopscapeMusic: music, hopscapeTouch: touchControls });
// The whole font waits for the synthesizer's loading.
loading.music = music;
// A plan set before this script runs (by a browser test) is in place
// from the first pass: {capture: [pass...], keys: [[pass, name, down]...]}.
const plan = window.hopscapeTestPlan || {};
for (const pass of plan.capture || []) test.capture(pass);
test.keepMedia = !!plan.media;
for (const [pass, name, down] of plan.keys || []) test.keyAt(pass, name, down);
let lastPresent = 0;
let savesShown = 0;

// ---- Scale: the largest whole factor that fits ------------------------------
function fit() {
  const stage = $('stage');
  // On a touch screen the controls share the screen (touch.js lays it out).
  const side = touch ? touch.pictureSide() : Math.min(stage.clientWidth, stage.clientHeight);
  const k = Math.floor(side / ScreenSize);
  // Below a scale of 2 the picture fills the side that limits it, its
  // pixels still sharp (image-rendering: pixelated).
  canvas.style.width = canvas.style.height = `${k >= 2 ? ScreenSize * k : Math.max(1, Math.floor(side))}px`;
}
window.addEventListener('resize', fit);
document.addEventListener('fullscreenchange', fit);
// The line at the top and the lasting lines take their room from the
// picture (where they share the screen with it, on a touch screen).
if (touch && typeof ResizeObserver === 'function') {
  const watch = new ResizeObserver(fit);
  for (const el of [document.querySelector('header'), $('lines'), $('beside')]) watch.observe(el);
}
// The keys held and a watched run's buttons show beside the picture.
beside.onChange = fit;
function fullscreen() {
  // The whole page on a touch screen: the controls come along.
  (touch ? document.documentElement : $('stage')).requestFullscreen().catch(() => {});
  canvas.focus();
}
$('fullscreen').addEventListener('click', fullscreen);

// ---- The keyboard among the page's controls ---------------------------------
// The program listens for keys on the window. A key pressed on one of the
// page's own controls stays there (its key-up too, unless the game saw the
// key go down); Tab goes round the picture and the controls (unless the
// game binds Tab), and Escape on a control gives the keys back to the game.
const focusable = 'button, input, select, textarea, [href], [tabindex]:not([tabindex="-1"])';
const isControl = (el) => el instanceof Element && el !== canvas && el !== document.body &&
  el !== document.documentElement && !el.closest('dialog');
const gameHeld = new Set();  // key codes whose key-down reached the game
const gameTakesTab = () => (module && module.hopscapeGameKeys || []).includes(9);
function tabRound(backwards) {
  const items = [canvas, ...[.../** @type {NodeListOf<HTMLElement & {disabled?: boolean}>} */ (document.querySelectorAll(focusable))].filter((el) =>
    el !== canvas && !el.closest('dialog') && !el.disabled && el.tabIndex >= 0 && el.getClientRects().length > 0 &&
    getComputedStyle(el).visibility !== 'hidden')];
  const at = items.indexOf(document.activeElement);
  const next = at < 0 ? 0 : (at + (backwards ? items.length - 1 : 1)) % items.length;
  items[next].focus();
}
document.addEventListener('keydown', (e) => {
  if (e.key === 'Tab' && (isControl(e.target) || !gameTakesTab())) {
    e.stopPropagation();
    e.preventDefault();
    tabRound(e.shiftKey);
  } else if (isControl(e.target)) {
    e.stopPropagation();
    if (e.key === 'Escape') {
      e.preventDefault();
      canvas.focus();
    }
  } else {
    gameHeld.add(e.code);
  }
});
document.addEventListener('keyup', (e) => {
  if (isControl(e.target) && !gameHeld.has(e.code)) e.stopPropagation();
  gameHeld.delete(e.code);
});
document.addEventListener('keypress', (e) => { if (isControl(e.target)) e.stopPropagation(); });

// ---- Dialogs: from the keyboard, and no key reaches the game ---------------
// The program listens for keys on the window; a key pressed in a dialog
// stops at the dialog, where Escape, Enter and Tab keep their usual work.
for (const box of document.querySelectorAll('dialog')) {
  for (const type of /** @type {const} */ (['keydown', 'keyup', 'keypress'])) {
    box.addEventListener(type, (e) => {
      e.stopPropagation();
      if (type !== 'keydown' || e.key !== 'Tab') return;
      // Focus goes round inside the dialog.
      const items = [.../** @type {NodeListOf<HTMLElement & {disabled?: boolean}>} */ (box.querySelectorAll(focusable))]
        .filter((el) => !el.disabled && el.offsetParent);
      if (items.length === 0) return;
      const first = items[0], last = items[items.length - 1];
      if (e.shiftKey && document.activeElement === first) {
        last.focus();
        e.preventDefault();
      } else if (!e.shiftKey && document.activeElement === last) {
        first.focus();
        e.preventDefault();
      }
    });
  }
}
const dialogOpen = () => [...document.querySelectorAll('dialog')].some((d) => d.open);

function message(warning, title, text) {
  test.messages.push({ title, text });
  const box = $('message');
  $('message-title').textContent = (warning ? '⚠ ' : '') + title;
  $('message-text').textContent = text;
  box.showModal();
  $('message-ok').focus();
  return new Promise((resolve) => box.addEventListener('close', () => {
    canvas.focus();
    resolve();
  }, { once: true }));
}

// The program names its dialog's filter ("Hopscape (*.agm)"); the page's
// own sentence names the kind of file. A phone has no files to drop.
function openChooser(title) {
  $('chooser-title').textContent = title;
  $('chooser-text').textContent = t(touch ? 'chooserTextTouch' : 'chooserText');
  for (const id of ['chooser-files', 'chooser-folder']) $(id).value = '';
  $('chooser').showModal();
  return new Promise((resolve) => { pendingChoice = resolve; });
}

function choose(path) {
  const resolve = pendingChoice;
  pendingChoice = null;
  if ($('chooser').open) $('chooser').close();
  canvas.focus();
  if (resolve) resolve(path);
}

// Every file is written and stored before the game is named.
async function mountFiles(files) {
  const path = await store.mountGame(files);
  if (!path) await message(true, 'Hopscape', t('noGameFile'));
  return path;
}

for (const id of ['chooser-files', 'chooser-folder']) {
  $(id).addEventListener('change', async (e) => {
    const files = await S.readPicked(e.target.files);
    if ($('chooser').open) $('chooser').close();
    const resolve = pendingChoice;
    pendingChoice = null;
    const path = await mountFiles(files);
    canvas.focus();
    if (resolve) resolve(path);
  });
}
// Cancel, Escape: nothing chosen, and nothing said.
$('chooser').addEventListener('close', () => { if (pendingChoice) choose(null); });

// A game opened from the page reaches the program as a file dropped on
// its window does: on the title it opens, during a round it waits for the title menu.
function handToProgram(path) {
  if (!path || !started) return;
  // Read at the program's next pass: the one after the pass whose picture
  // waits for the browser's storage, if one does.
  const after = test.pass + (keptFolder.keeping ? 1 : 0);
  test.drops.push(after);
  if (test.captureAfterDrop) test.capture(after + test.captureAfterDrop);
  module.ccall('hopscape_drop_file', 'number', ['string'], [path]);
}
$('open-game').addEventListener('click', async () => {
  if (pendingChoice || !started) return;
  handToProgram(await openChooser(t('chooserTitle')));
});
document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', async (e) => {
  e.preventDefault();
  document.body.classList.remove('dragging');
  if (!started) return;
  const files = await S.readDropped(e.dataTransfer.items);
  if (pendingChoice) {
    if ($('chooser').open) $('chooser').close();
    const resolve = pendingChoice;
    pendingChoice = null;
    resolve(await mountFiles(files));
  } else {
    handToProgram(await mountFiles(files));
  }
});

// ---- Saves and settings: kept, exported, imported ---------------------------
// What a pass wrote is stored before its picture shows (keep, below); a
// page being hidden may be closed next, so anything left, and any write
// that failed, is tried now.
keptFolder.retryWhenHidden();
// A write that failed: the line names what was not kept (the copy stored
// before stays) until a later write of it succeeds; play goes on.
function notKept(names, why) {
  test.notKept.push([names, why]);
  const line = $('not-kept');
  line.textContent = t('notKept', names.join(', '), why);
  line.hidden = false;
  fit();
}
function kept(paths, allKept) {
  test.syncs++;
  if (allKept && !$('not-kept').hidden) {
    $('not-kept').hidden = true;
    fit();
  }
}
// Saves are worth keeping through storage pressure: asked once, at the
// first save, where the browser offers it.
function firstSave() {
  if (!navigator.storage || !navigator.storage.persist) return;
  test.persistAsked++;
  navigator.storage.persisted().then((yes) => yes || navigator.storage.persist()).catch(() => {});
}

// ---- Another tab plays --------------------------------------------------------
// This tab waits (or, handed over, stands still) with a button that
// brings the game here.
const PlayHereAfterReload = 'hopscape-play-here';
function showOtherTab(playHere) {
  $('loading').hidden = true;
  $('other-tab').hidden = false;
  const button = $('play-here');
  button.disabled = false;
  button.onclick = () => {
    button.disabled = true;
    playHere();
  };
  if (sessionStorage.getItem(PlayHereAfterReload)) {
    sessionStorage.removeItem(PlayHereAfterReload);
    button.click();
  }
}
// A tab that stood still starts again from what the other one stored.
// Asked for the folder, this tab stores its files first; taken from it, it
// writes nothing more.
/** @param {boolean} asked */
async function standStill(asked) {
  if (standingStill) return;
  standingStill = true;
  await keptFolder.standStill(asked);
  music.halt();
  const sdl = module && module.SDL2;
  if (sdl && sdl.audioContext) sdl.audioContext.suspend().catch(() => {});
  for (const d of document.querySelectorAll('dialog')) if (d.open) d.close();
  canvas.classList.remove('running');
  showOtherTab(() => {
    sessionStorage.setItem(PlayHereAfterReload, '1');
    location.reload();
  });
}
keptFolder.onStandStill(standStill);
$('export-data').addEventListener('click', () => {
  if (!store) return;
  const blob = new Blob([store.exportText()], { type: 'application/json' });
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = `hopscape-${new Date().toISOString().slice(0, 10)}.json`;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  status.textContent = t('exported');
});
$('import-file').addEventListener('change', async (e) => {
  const file = e.target.files[0];
  e.target.value = '';
  if (!file || !store) return;
  try {
    await store.importText(await file.text(), t);
  } catch (err) {
    await message(true, 'Hopscape', t('importRefused', err.message));
    return;
  }
  await message(false, 'Hopscape', t('imported'));
  location.reload();
});

// ---- Loading, failures, the end ---------------------------------------------
function showLoading(fraction, what = 'downloading') {
  const bar = $('progress');
  if (fraction === null) bar.removeAttribute('value');
  else bar.value = fraction;
  if (fraction !== null) $('loading-text').textContent = t(what, Math.floor(fraction * 100));
}
function loaded() {
  $('loading').hidden = true;
  canvas.classList.add('running');
}
function failed(text) {
  $('loading').hidden = true;
  status.textContent = text;
  status.classList.add('error');
}
$('play-again').addEventListener('click', () => location.reload());
function ended() {
  if (test.ended) return;
  test.ended = true;
  started = false;
  canvas.classList.remove('running');
  $('ended').hidden = false;
  $('play-again').focus();
}

// ---- The game to start with ---------------------------------------------------
// ?game=PATH: a path in the program's own folder as it always was; any
// other value an address of a game on this site. A published page names
// its game in <meta name="hopscape-game">.
const params = new URLSearchParams(location.search);
const metaGame = /** @type {HTMLMetaElement | null} */ (document.querySelector('meta[name="hopscape-game"]'));
const asked = params.get('game') || (metaGame && metaGame.content) || '';
const seed = /^[0-9]{1,18}$/.test(params.get('seed') || '') ? params.get('seed') : '';
// ?round=1 (the studio's "Play"): the title's first row, "Start", is
// chosen with the jump key, pressed before pass 2 and let go before pass 4.
if (params.get('round') === '1') {
  test.gameKeys = new Map([[2, 1], [4, 0]]);
  // The studio around the frame is the one to go back to: a second studio
  // inside its frame would edit the same game behind its back.
  if (window.parent !== window) {
    $('studio-link').addEventListener('click', (e) => {
      e.preventDefault();
      window.parent.postMessage({ type: 'hopscape-back-to-studio' }, location.origin);
    });
  }
}

function namesOf(gamePath) {
  const p = module.ccall('hopscape_named_files', 'number', ['string'], [gamePath]);
  const text = module.UTF8ToString(p);
  module._free(p);
  return text.split('\n').filter(Boolean);
}

async function chooseFromList() {
  let list;
  try {
    const r = await fetch('games.json', { cache: 'no-cache' });
    list = r.ok ? await r.json() : [];
  } catch (e) {
    list = [];
  }
  list = Array.isArray(list) ? list.filter((g) => g && typeof g.path === 'string') : [];
  if (list.length === 0) return SampleGame;
  const box = $('games');
  const ul = $('games-list');
  ul.textContent = '';
  return new Promise((resolve) => {
    for (const g of list) {
      const li = document.createElement('li');
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = String(g.title || g.path);
      b.addEventListener('click', () => {
        box.close();
        resolve(g.path);
      });
      li.append(b);
      ul.append(li);
    }
    // Escape: the sample game.
    box.addEventListener('cancel', () => resolve(SampleGame), { once: true });
    $('loading').hidden = true;
    box.showModal();
    ul.querySelector('button').focus();
  });
}

async function gameToStart(choice) {
  if (!choice) return SampleGame;
  if (choice.startsWith(ProgramDir + '/')) {
    return choice.split('/').includes('..') ? SampleGame : choice;
  }
  const url = S.gameAddress(choice, location.href);
  if (!url) {
    await message(true, 'Hopscape', t('notSameSite', choice));
    return SampleGame;
  }
  $('loading').hidden = false;
  try {
    // A published page's game was counted with the program (loading.js).
    const counted = loading.waitsFor(url);
    return await S.fetchGame(store, url, namesOf, (done, all) => {
      if (!counted) showLoading(done / all, 'downloadingGame');
    });
  } catch (err) {
    await message(true, 'Hopscape', t('gameFailed', err.message));
    return SampleGame;
  }
}

// ?replay=ADDRESS: a run of this site, watched before its game opens.
async function runToWatch(address) {
  const url = S.replayAddress(address, location.href);
  if (!url) {
    await message(true, 'Hopscape', t('notSameSite', address));
    return null;
  }
  $('loading').hidden = false;
  try {
    return await S.fetchRun(store, url, location.href, namesOf, (done, all) => {
      showLoading(done / all, 'downloadingGame');
    });
  } catch (err) {
    await message(true, 'Hopscape', t('runFailed', err.message));
    return null;
  }
}

async function start() {
  const watched = params.get('replay') ? await runToWatch(params.get('replay')) : null;
  if (watched) {
    loaded();
    started = true;
    canvas.focus();
    module.callMain(['--replay', watched.run, watched.game]);
    keepOffline();
    return;
  }
  const choice = asked || await chooseFromList();
  let game = await gameToStart(choice);
  // A published page holds no sample: without its game it opens none.
  if (!module.FS.analyzePath(game).exists) game = '';
  loaded();
  started = true;
  canvas.focus();
  module.callMain(seed ? [game, seed] : [game]);
  keepOffline();  // the first pass has been shown
}

// ---- The program -----------------------------------------------------------
const config = {
  canvas,
  noInitialRun: true,  // the page first fetches the game to start with
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  hopscapePage: {
    message,
    ended,
    notice(text) {
      test.notices.push({ pass: test.pass, text });
      status.textContent = text;
      clearTimeout(noticeTimer);
      noticeTimer = setTimeout(() => { if (status.textContent === text) status.textContent = ''; }, 5000);
    },
    media(pass, command) { if (test.keepMedia) test.media.push([pass, command]); },
    openFile: async (title) => (await openChooser(title)) || '',
    active: () => document.visibilityState === 'visible' && document.hasFocus() && !dialogOpen(),
    presented(pass, pixels) {
      const now = performance.now();
      if (lastPresent) test.periods.push(now - lastPresent);
      lastPresent = now;
      test.pass = pass;
      if (keeper && keeper.savesKept !== savesShown) {
        // This pass shows what came after a save: the save is stored.
        savesShown = keeper.savesKept;
        test.savesKept = savesShown;
        test.savePasses.push(pass);
        if (plan.stopAfterSave && !test.stoppedAt) {
          // Nothing more happens in this tab, as if it were closed now.
          test.stoppedAt = pass;
          standingStill = true;
          keeper.allowed = false;
          test.capture(pass);
        }
      }
      if (test.wanted.has(pass)) {
        // What the canvas shows; the screen buffer (red, green, blue, 0)
        // only if the canvas cannot be read.
        const ctx = canvas.getContext('2d');
        test.frames.set(pass, ctx ? ctx.getImageData(0, 0, ScreenSize, ScreenSize).data : pixels.slice());
      }
      if (pass === 1) keepOffline();
      if (touch) touch.presented(pass);
      beside.presented(pass);
      if (test.gameKeys && test.gameKeys.has(pass + 1)) {
        module.ccall('hopscape_game_key', 'number', ['number', 'number'], [0, test.gameKeys.get(pass + 1)]);
      }
      for (const [name, down] of test.keys.get(pass + 1) || []) {
        module.ccall('hopscape_test_key', 'number', ['string', 'number'], [name, down ? 1 : 0]);
      }
    },
    // What the pass wrote is stored before its picture shows.
    unkept: () => !!keeper && keeper.pending && keeper.allowed,
    keep: () => keptFolder.waitedWrite(),
    standingStill: () => standingStill,
    // The settings (F1) or library (F2) screen opened or closed.
    screens(settings, library) { if (touch) touch.screens(settings, library); },
    keysHeld(held) { beside.keysHeld(held); },
    viewer(on, pass, total, paused, line) {
      test.viewer.push({ pass: test.pass, on, at: pass, total, paused, line });
      beside.viewer(on, pass, total, paused, line);
    },
  },
  preRun: [(m) => {
    module = m;
    test.module = m;
    m.hopscapeMusic = music;
    touchControls.attach(m);
    beside.attach(m);
    keptFolder.mount(m, {
      onWaiting: showOtherTab,
      onHeld: () => {
        $('other-tab').hidden = true;
        if (!started) $('loading').hidden = false;
      },
      // A studio test round plays with saves of its own: the player's
      // save of a game with the same title is neither loaded nor
      // written over (the keeper does not watch yet, so it stays stored).
      onRead: (FS) => {
        if (!test.gameKeys) return;
        for (const name of FS.readdir(S.SystemDir)) {
          if (/\.sav(\.tmp)?$/i.test(name)) FS.unlink(`${S.SystemDir}/${name}`);
        }
      },
    });
    // One canvas pixel per screen pixel, drawn without WebGL: the page
    // scales it up with square pixels.
    m.ENV.HOPSCAPE_SCALE = '1';
    m.ENV.SDL_RENDER_DRIVER = 'software';
    // The program's texts in the page's language.
    m.ENV.LANG = lang === 'ja' ? 'ja_JP.UTF-8' : 'en_US.UTF-8';
    // The studio's test round keeps no library entry.
    if (test.gameKeys) m.ENV.HOPSCAPE_STUDIO_ROUND = '1';
  }],
  onRuntimeInitialized() {
    const FS = module.FS;
    // The built-in sounds come with the page, beside what the browser kept.
    for (const name of FS.readdir(ProgramDir + '/bundle/system')) {
      if (name === '.' || name === '..') continue;
      FS.writeFile(`${S.SystemDir}/${name}`, FS.readFile(`${ProgramDir}/bundle/system/${name}`));
    }
    keeper = keptFolder.keep(FS, {
      onKept: kept, onFailed: notKept, onFirstSave: firstSave,
      // A studio test round's saves stay in this page.
      held: test.gameKeys ? (path) => /\.sav(\.tmp)?$/i.test(path) : null,
    });
    store = new S.Store(module, keeper);
    start().catch((err) => {
      failed(t('cannotStart'));
      console.error(err);
    });
  },
  onExit: ended,
  onAbort() {
    failed(t('downloadFailed'));
  },
};

// ---- Offline and installable --------------------------------------------------
// The service worker (sw.js, written by the build) keeps the player's files
// and the games. It is registered once the first picture shows: by then
// the browser holds what the page fetched, and the worker takes that
// instead of fetching it again. What the page fetched before the worker
// answered for it is named to the worker, which keeps it the same way.
let worker = null;
// What the page fetched past the worker (none answered for it yet).
const pastWorker = (entries) => entries.filter((e) => !e.workerStart).map((e) => e.name);
function keepOffline() {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
  navigator.serviceWorker.register('sw.js')
    .then(() => navigator.serviceWorker.ready)
    .then((registration) => {
      worker = registration.active;
      tellWorker([location.href, ...pastWorker(performance.getEntriesByType('resource'))]);
    })
    .catch((err) => console.warn('hopscape: no offline copy:', err));
}
function tellWorker(urls) {
  if (worker && urls.length) worker.postMessage({ type: 'keep', urls });
}
if (typeof PerformanceObserver === 'function') {
  // Fetched later (the synthesizer, say), still past the worker.
  new PerformanceObserver((list) => tellWorker(pastWorker(list.getEntries())))
    .observe({ type: 'resource' });
}

fit();
showLoading(null);
if (typeof WebAssembly !== 'object' || typeof createHopscape !== 'function') {
  failed(typeof WebAssembly !== 'object' ? t('noWasm') : t('downloadFailed'));
} else {
  // The program, its data and a published game's files, counted as they come.
  loading.attach(config, {
    progress: (fraction) => showLoading(fraction),
    failed: (err) => {
      failed(t('downloadFailed'));
      console.warn('hopscape:', err);
    },
  });
  createHopscape(config).catch((err) => {
    failed(t('downloadFailed'));
    console.warn('hopscape:', err);
  });
}
