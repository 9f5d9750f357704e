// The page around the program: scaling, dialogs, opening games from files,
// keeping the system folder (settings, saves, opened games) in the browser,
// and a small hook for the browser tests (window.hopscapeTest).
'use strict';

(() => {
  const ScreenSize = 224;
  const ProgramDir = '/hopscape';
  const SystemDir = ProgramDir + '/system';
  const GamesDir = SystemDir + '/games';
  const SampleGame = ProgramDir + '/games/sample/sample.agm';

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const status = $('status');
  let module = null;
  let pendingChoice = null;  // resolves the program's open-file dialog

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
    syncs: 0,            // completed writes of the system folder to the browser's storage
    ended: false,
    capture(pass) { this.wanted.add(pass); },
    keyAt(pass, name, down) {
      if (!this.keys.has(pass)) this.keys.set(pass, []);
      this.keys.get(pass).push([name, down]);
    },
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

  // ---- Dialogs ---------------------------------------------------------------
  function message(warning, title, text) {
    test.messages.push({ title, text });
    const box = $('message');
    $('message-title').textContent = (warning ? '⚠ ' : '') + title;
    $('message-text').textContent = text;
    box.showModal();
    return new Promise((resolve) => box.addEventListener('close', () => {
      canvas.focus();
      resolve();
    }, { once: true }));
  }

  // Files as {path relative to the game's folder, bytes}.
  async function readPicked(fileList) {
    const files = [];
    for (const f of fileList) {
      const rel = f.webkitRelativePath || f.name;
      files.push({ path: rel, data: new Uint8Array(await f.arrayBuffer()) });
    }
    return stripCommonFolder(files);
  }

  async function readDropped(items) {
    const entries = [...items].map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry()).filter(Boolean);
    const files = [];
    const walk = async (entry, prefix) => {
      if (entry.isFile) {
        const file = await new Promise((res, rej) => entry.file(res, rej));
        files.push({ path: prefix + file.name, data: new Uint8Array(await file.arrayBuffer()) });
      } else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((res, rej) => reader.readEntries(res, rej));
          if (batch.length === 0) break;
          for (const e of batch) await walk(e, `${prefix}${entry.name}/`);
        }
      }
    };
    for (const e of entries) await walk(e, '');
    return stripCommonFolder(files);
  }

  // A chosen folder's own name is not part of the game's relative names.
  function stripCommonFolder(files) {
    const first = files.length ? files[0].path.split('/')[0] : '';
    if (first && files.every((f) => f.path.startsWith(first + '/'))) {
      for (const f of files) f.path = f.path.slice(first.length + 1);
    }
    return files;
  }

  // Writes a game's files under the system folder (kept across reloads) and
  // returns the game file's path, or '' when no game file is among them.
  function mountGame(files) {
    const FS = module.FS;
    const safe = (p) => p.split('/').filter((s) => s && s !== '.' && s !== '..');
    const game = files.find((f) => /\.agm$/i.test(f.path));
    if (!game) return '';
    const name = safe(game.path).pop().replace(/\.agm$/i, '') || 'game';
    const folder = `${GamesDir}/${name}`;
    for (const f of files) {
      const parts = safe(f.path);
      if (parts.length === 0) continue;
      const dir = [folder, ...parts.slice(0, -1)].join('/');
      FS.mkdirTree(dir);
      FS.writeFile(`${dir}/${parts[parts.length - 1]}`, f.data);
    }
    return [folder, ...safe(game.path)].join('/');
  }

  function openChooser(title, filter) {
    $('chooser-title').textContent = title;
    $('chooser-filter').textContent = filter;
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

  for (const id of ['chooser-files', 'chooser-folder']) {
    $(id).addEventListener('change', async (e) => choose(mountGame(await readPicked(e.target.files))));
  }
  $('chooser').addEventListener('close', () => { if (pendingChoice) choose(''); });

  // Outside the program's own dialog, a game is opened by starting the page
  // again with it: its files are kept in the browser's storage.
  async function restartWith(path) {
    if (!path) {
      await message(true, 'Hopscape', 'No game file (*.agm) among the files.');
      return;
    }
    await syncNow();
    location.search = '?game=' + encodeURIComponent(path);
  }
  $('open-game').addEventListener('click', async () => {
    if (pendingChoice || !module) return;
    restartWith(await openChooser('ゲームを開く', 'Hopscapeゲーム(*.agm)'));
  });
  document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    if (!module) return;
    const path = mountGame(await readDropped(e.dataTransfer.items));
    if (pendingChoice) choose(path);
    else restartWith(path);
  });

  // ---- The system folder in the browser's storage -------------------------
  let syncing = null;
  let again = false;
  function syncNow() {
    if (syncing) { again = true; return syncing; }
    syncing = new Promise((resolve) => module.FS.syncfs(false, (err) => {
      if (err) console.warn('hopscape: cannot keep the system folder:', err);
      else test.syncs++;
      syncing = null;
      resolve();
      if (again) { again = false; syncNow(); }
    }));
    return syncing;
  }

  // Every file written or renamed in the system folder is stored at once.
  function watchWrites(FS) {
    const inSystem = (p) => typeof p === 'string' && p.startsWith(SystemDir + '/');
    const close = FS.close;
    FS.close = function (stream, ...rest) {
      const wrote = stream && (stream.flags & 3) !== 0 && inSystem(stream.path);
      const r = close.call(this, stream, ...rest);
      if (wrote) syncNow();
      return r;
    };
    for (const name of ['rename', 'unlink']) {
      const original = FS[name];
      FS[name] = function (path, ...rest) {
        const r = original.call(this, path, ...rest);
        if (inSystem(path)) syncNow();
        return r;
      };
    }
  }

  // ---- The program -----------------------------------------------------------
  const params = new URLSearchParams(location.search);
  const asked = params.get('game');
  const game = asked && asked.startsWith(ProgramDir + '/') && !asked.split('/').includes('..') ? asked : SampleGame;

  const seed = /^[0-9]{1,18}$/.test(params.get('seed') || '') ? params.get('seed') : '';

  const config = {
    canvas,
    arguments: seed ? [game, seed] : [game],
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    hopscapePage: {
      message,
      openFile: openChooser,
      media(pass, command) { if (test.keepMedia) test.media.push([pass, command]); },
      active: () => document.visibilityState === 'visible' && document.hasFocus() && !pendingChoice,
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
      FS.mkdirTree(SystemDir);
      FS.mount(FS.filesystems.IDBFS, {}, SystemDir);
      m.hopscapeMusic = window.hopscapeMusic;
      if (window.hopscapeTouch) window.hopscapeTouch.attach(m);
      m.addRunDependency('system-folder');
      FS.syncfs(true, (err) => {
        if (err) console.warn('hopscape: the stored system folder cannot be read:', err);
        m.removeRunDependency('system-folder');
      });
      // One canvas pixel per screen pixel, drawn without WebGL: the page
      // scales it up with square pixels.
      m.ENV.HOPSCAPE_SCALE = '1';
      m.ENV.SDL_RENDER_DRIVER = 'software';
    }],
    onRuntimeInitialized() {
      const FS = module.FS;
      // The built-in sounds come with the page, beside what the browser kept.
      for (const name of FS.readdir(ProgramDir + '/bundle/system')) {
        if (name === '.' || name === '..') continue;
        FS.writeFile(`${SystemDir}/${name}`, FS.readFile(`${ProgramDir}/bundle/system/${name}`));
      }
      watchWrites(FS);
      status.textContent = '';
      canvas.focus();
    },
    onExit() {
      test.ended = true;
      status.textContent = 'Hopscape has ended. Reload the page to play again.';
    },
  };

  fit();
  createHopscape(config).catch((err) => {
    status.textContent = 'Hopscape cannot start in this browser.';
    console.error(err);
  });
})();
