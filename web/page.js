// The page around the program: scaling, dialogs, opening games (files, a
// drop, an address, a list of games), keeping the system folder, export
// and import, and a small hook for the browser tests (window.hopscapeTest).
// Texts: i18n.js; files: storage.js.
'use strict';

(() => {
  const ScreenSize = 224;
  const { t, lang, apply: applyTexts } = window.hopscapeTexts;
  const S = window.hopscapeStorage;
  const ProgramDir = S.ProgramDir;
  const SampleGame = ProgramDir + '/games/sample/sample.agm';

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const status = $('status');
  let module = null;
  let store = null;
  let pendingChoice = null;  // resolves the open chooser: a path, '' or null (cancelled)
  let started = false;       // the program's main has been called
  let noticeTimer = 0;

  applyTexts();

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
    syncs: 0,            // completed writes of the system folder to the browser's storage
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
  };
  window.hopscapeTest = test;
  // A plan set before this script runs (by a browser test) is in place
  // from the first pass: {capture: [pass...], keys: [[pass, name, down]...]}.
  const plan = window.hopscapeTestPlan || {};
  for (const pass of plan.capture || []) test.capture(pass);
  test.keepMedia = !!plan.media;
  for (const [pass, name, down] of plan.keys || []) test.keyAt(pass, name, down);
  let lastPresent = 0;

  // ---- Scale: the largest whole factor that fits ------------------------------
  function fit() {
    const stage = $('stage');
    const [w, h] = window.hopscapeTouch ? window.hopscapeTouch.area(stage) : [stage.clientWidth, stage.clientHeight];
    const side = Math.min(w, h);
    const k = Math.floor(side / ScreenSize);
    // Below a scale of 2 the picture fills the side that limits it, its
    // pixels still sharp (image-rendering: pixelated).
    canvas.style.width = canvas.style.height = `${k >= 2 ? ScreenSize * k : Math.max(1, Math.floor(side))}px`;
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  $('fullscreen').addEventListener('click', () => {
    $('stage').requestFullscreen().catch(() => {});
    canvas.focus();
  });

  // ---- Dialogs: from the keyboard, and no key reaches the game ---------------
  // The program listens for keys on the window; a key pressed in a dialog
  // stops at the dialog, where Escape, Enter and Tab keep their usual work.
  const focusable = 'button, input, [href], [tabindex]:not([tabindex="-1"])';
  for (const box of document.querySelectorAll('dialog')) {
    for (const type of ['keydown', 'keyup', 'keypress']) {
      box.addEventListener(type, (e) => {
        e.stopPropagation();
        if (type !== 'keydown' || e.key !== 'Tab') return;
        // Focus goes round inside the dialog.
        const items = [...box.querySelectorAll(focusable)].filter((el) => !el.disabled && el.offsetParent);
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

  function openChooser(title, filter) {
    $('chooser-title').textContent = title;
    $('chooser-text').textContent = t('chooserText', filter);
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
  // its window does: on the title it opens, during a round it is refused.
  function handToProgram(path) {
    if (!path || !started) return;
    test.drops.push(test.pass);
    if (test.captureAfterDrop) test.capture(test.pass + test.captureAfterDrop);
    module.ccall('hopscape_drop_file', 'number', ['string'], [path]);
  }
  $('open-game').addEventListener('click', async () => {
    if (pendingChoice || !started) return;
    handToProgram(await openChooser(t('chooserTitle'), 'Hopscape (*.agm)'));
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
  // The program writes its settings file when a setting changes; a page
  // being hidden may be closed next, so what is written is stored now.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && store) store.sync();
  });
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
  const metaGame = document.querySelector('meta[name="hopscape-game"]');
  const asked = params.get('game') || (metaGame && metaGame.content) || '';
  const seed = /^[0-9]{1,18}$/.test(params.get('seed') || '') ? params.get('seed') : '';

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
      const counted = window.hopscapeLoading.waitsFor(url);
      return await S.fetchGame(store, url, namesOf, (done, all) => {
        if (!counted) showLoading(done / all, 'downloadingGame');
      });
    } catch (err) {
      await message(true, 'Hopscape', t('gameFailed', err.message));
      return SampleGame;
    }
  }

  async function start() {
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
      openFile: async (title, filter) => (await openChooser(title, filter)) || '',
      active: () => document.visibilityState === 'visible' && document.hasFocus() && !dialogOpen(),
      presented(pass, pixels) {
        const now = performance.now();
        if (lastPresent) test.periods.push(now - lastPresent);
        lastPresent = now;
        test.pass = pass;
        if (test.wanted.has(pass)) {
          // What the canvas shows; the screen buffer (red, green, blue, 0)
          // only if the canvas cannot be read.
          const ctx = canvas.getContext('2d');
          test.frames.set(pass, ctx ? ctx.getImageData(0, 0, ScreenSize, ScreenSize).data : pixels.slice());
        }
        if (window.hopscapeTouch) window.hopscapeTouch.presented(pass);
        for (const [name, down] of test.keys.get(pass + 1) || []) {
          module.ccall('hopscape_test_key', 'number', ['string', 'number'], [name, down ? 1 : 0]);
        }
      },
    },
    preRun: [(m) => {
      module = m;
      test.module = m;
      const FS = m.FS;
      FS.mkdirTree(S.SystemDir);
      FS.mount(FS.filesystems.IDBFS, {}, S.SystemDir);
      m.hopscapeMusic = window.hopscapeMusic;
      if (window.hopscapeTouch) window.hopscapeTouch.attach(m);
      $('touch-keys').hidden = !(window.hopscapeTouch && window.hopscapeTouch.enabled);
      m.addRunDependency('system-folder');
      FS.syncfs(true, (err) => {
        if (err) console.warn('hopscape: the stored system folder cannot be read:', err);
        m.removeRunDependency('system-folder');
      });
      // One canvas pixel per screen pixel, drawn without WebGL: the page
      // scales it up with square pixels.
      m.ENV.HOPSCAPE_SCALE = '1';
      m.ENV.SDL_RENDER_DRIVER = 'software';
      // The program's texts in the page's language.
      m.ENV.LANG = lang === 'ja' ? 'ja_JP.UTF-8' : 'en_US.UTF-8';
    }],
    onRuntimeInitialized() {
      const FS = module.FS;
      // The built-in sounds come with the page, beside what the browser kept.
      for (const name of FS.readdir(ProgramDir + '/bundle/system')) {
        if (name === '.' || name === '..') continue;
        FS.writeFile(`${S.SystemDir}/${name}`, FS.readFile(`${ProgramDir}/bundle/system/${name}`));
      }
      store = new S.Store(module, () => test.syncs++);
      store.watchWrites();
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

  // Offline play and installing: the player's files and the games opened
  // are kept by the service worker (sw.js, written by the build). It starts
  // after the first picture, so that it never shares the line with it.
  function keepOffline() {
    if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
      navigator.serviceWorker.register('sw.js').catch((err) => console.warn('hopscape: no offline copy:', err));
    }
  }

  fit();
  showLoading(null);
  if (typeof WebAssembly !== 'object' || typeof createHopscape !== 'function') {
    failed(typeof WebAssembly !== 'object' ? t('noWasm') : t('downloadFailed'));
    return;
  }
  // The program, its data and a published game's files, counted as they come.
  window.hopscapeLoading.attach(config, {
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
})();
