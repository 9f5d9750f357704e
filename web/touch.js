// Controls for thumbs on a touch screen (or with ?touch=1): a d-pad for the
// arrows and buttons for jump, pause and save. They press the game's bound
// keys through the program (hopscape_game_key), as the keyboard and a gamepad
// do. Also: the first touch lets sound play, and the screen stays awake while
// the game is being played.
'use strict';

window.hopscapeTouch = (() => {
  // The program's game keys, in its order.
  const Key = { jump: 0, spare: 1, left: 2, right: 3, down: 4, up: 5, pause: 6, save: 7 };
  const FadeAfterMs = 4000;     // unused controls fade
  const AwakeAfterInputMs = 60000;  // the screen may sleep this long after the last input

  const asked = new URLSearchParams(location.search).get('touch');
  const coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  const enabled = asked === '1' || (asked !== '0' && (coarse || navigator.maxTouchPoints > 0));

  let module = null;
  const held = new Map();      // pointerId -> Set of game keys that pointer holds
  const down = new Set();      // game keys held now
  const touch = { enabled, log: [] };  // log: [pass, game key, down] as pressed, for the tests

  // Presses wait for the end of the program's pass (touch.presented), as
  // keys typed between two passes do: a touch then counts from the next pass
  // whenever in the frame it came.
  const pending = [];
  function press(key, isDown) {
    if (module) pending.push([key, isDown]);
  }
  touch.presented = (pass) => {
    for (const [key, isDown] of pending.splice(0)) {
      touch.log.push([pass + 1, key, isDown]);
      module.ccall('hopscape_game_key', 'number', ['number', 'number'], [key, isDown ? 1 : 0]);
    }
  };

  // Presses and releases so that exactly the keys some finger holds are down.
  function update() {
    const want = new Set();
    for (const keys of held.values()) for (const k of keys) want.add(k);
    for (const k of [...down]) if (!want.has(k)) { down.delete(k); press(k, false); }
    for (const k of want) if (!down.has(k)) { down.add(k); press(k, true); }
  }

  // The d-pad's directions under a point: eight sectors round the centre,
  // nothing in its middle.
  function directions(pad, x, y) {
    const r = pad.getBoundingClientRect();
    const dx = x - (r.left + r.width / 2);
    const dy = y - (r.top + r.height / 2);
    const keys = new Set();
    if (Math.hypot(dx, dy) < r.width * 0.12) return keys;
    const angle = Math.atan2(dy, dx) * 180 / Math.PI;  // 0 right, 90 down
    const near = (a) => Math.abs(((angle - a + 540) % 360) - 180) < 67.5;
    if (near(0)) keys.add(Key.right);
    if (near(180)) keys.add(Key.left);
    if (near(90)) keys.add(Key.down);
    if (near(-90)) keys.add(Key.up);
    return keys;
  }

  // ---- Staying awake while played ------------------------------------------
  let lock = null;
  let lastInput = 0;
  let awakeTimer = 0;
  async function keepAwake() {
    lastInput = performance.now();
    clearTimeout(awakeTimer);
    awakeTimer = setTimeout(letSleep, AwakeAfterInputMs);
    if (lock || !navigator.wakeLock || document.visibilityState !== 'visible') return;
    try {
      lock = await navigator.wakeLock.request('screen');
      lock.addEventListener('release', () => { lock = null; });
    } catch (err) {
      lock = null;  // refused (battery saver, no permission): the screen may sleep
    }
  }
  function letSleep() {
    clearTimeout(awakeTimer);
    if (lock) lock.release().catch(() => {});
    lock = null;
  }
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible') letSleep();
    else if (performance.now() - lastInput < AwakeAfterInputMs) keepAwake();
  });

  // ---- Sound: the first gesture lets it play --------------------------------
  function unlockSound() {
    if (window.hopscapeMusic) window.hopscapeMusic.unlock();
    const sdl = module && module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
  }
  for (const type of ['pointerdown', 'touchend', 'keydown', 'mousedown']) {
    document.addEventListener(type, unlockSound, { capture: true, passive: true });
  }
  document.addEventListener('keydown', keepAwake, { capture: true, passive: true });

  // ---- The controls ----------------------------------------------------------
  function build() {
    document.body.classList.add('touch');
    const box = document.createElement('div');
    box.id = 'touch-controls';
    box.innerHTML = `
      <div id="touch-dpad" role="group" aria-label="Arrows">
        <span class="up">▲</span><span class="left">◀</span><span class="right">▶</span><span class="down">▼</span>
      </div>
      <div id="touch-buttons">
        <button type="button" data-key="${Key.save}" class="small">Save</button>
        <button type="button" data-key="${Key.pause}" class="small">Pause</button>
        <button type="button" data-key="${Key.jump}" class="jump">Jump</button>
      </div>`;
    document.body.appendChild(box);

    let fadeTimer = 0;
    const wake = () => {
      box.classList.remove('idle');
      clearTimeout(fadeTimer);
      fadeTimer = setTimeout(() => box.classList.add('idle'), FadeAfterMs);
    };
    wake();

    const pad = box.querySelector('#touch-dpad');
    const release = (e) => {
      if (!held.has(e.pointerId)) return;
      held.delete(e.pointerId);
      update();
      for (const b of box.querySelectorAll('button.held')) {
        if (![...held.values()].some((k) => k.has(Number(b.dataset.key)))) b.classList.remove('held');
      }
      pad.className = '';
    };
    pad.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      pad.setPointerCapture(e.pointerId);
      held.set(e.pointerId, directions(pad, e.clientX, e.clientY));
      update();
      showPad();
      wake();
      keepAwake();
    });
    // Sliding the thumb changes the held direction.
    pad.addEventListener('pointermove', (e) => {
      if (!held.has(e.pointerId)) return;
      held.set(e.pointerId, directions(pad, e.clientX, e.clientY));
      update();
      showPad();
      wake();
    });
    function showPad() {
      pad.className = [...down].map((k) => ({ [Key.left]: 'left', [Key.right]: 'right', [Key.up]: 'up', [Key.down]: 'down' })[k])
        .filter(Boolean).map((d) => 'on-' + d).join(' ');
    }
    for (const b of box.querySelectorAll('button')) {
      b.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        b.setPointerCapture(e.pointerId);
        held.set(e.pointerId, new Set([Number(b.dataset.key)]));
        b.classList.add('held');
        update();
        wake();
        keepAwake();
        if (Number(b.dataset.key) === Key.pause) letSleep();
      });
    }
    for (const el of [pad, ...box.querySelectorAll('button')]) {
      for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) el.addEventListener(type, release);
      // No scrolling, zooming, text selection or menus under the thumbs.
      el.addEventListener('touchstart', (e) => e.preventDefault(), { passive: false });
      el.addEventListener('contextmenu', (e) => e.preventDefault());
    }
    // A finger lifted while the page was away lets go of its keys.
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState !== 'visible') { held.clear(); update(); }
    });
  }

  // The page's picture area (page.js fits the picture in it): beside the
  // controls in landscape, above them in portrait.
  touch.area = (stage) => {
    if (!enabled) return [stage.clientWidth, stage.clientHeight];
    const w = window.innerWidth, h = window.innerHeight;
    if (w >= h) return [w, stage.clientHeight];
    return [w, Math.min(stage.clientHeight, Math.round(h * 0.55))];
  };

  touch.attach = (m) => {
    module = m;
    if (!enabled) return;
    build();
    window.dispatchEvent(new Event('resize'));  // the picture's area changed
  };

  return touch;
})();
