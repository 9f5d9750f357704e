// @ts-check
// Controls for thumbs on a touch screen (or with ?touch=1): a d-pad for the
// arrows and buttons for jump, pause and save. They press the game's bound
// keys through the program (hopscape_game_key), as the keyboard and a gamepad
// do. A menu button opens the settings (F1), the library (F2) and the page's
// own buttons; while one of those screens is open, the buttons take its keys
// (Escape, Delete). The layout gives the picture and each control its own
// place (touch.css). Also: the first touch lets sound play, and the screen
// stays awake while the game is being played.
import music from './music.js';
import texts from './texts.js';

// The program's game keys, in its order.
const Key = { jump: 0, spare: 1, left: 2, right: 3, down: 4, up: 5, pause: 6, save: 7 };
const FadeAfterMs = 4000;     // unused controls fade
const AwakeAfterInputMs = 60000;  // the screen may sleep this long after the last input

const asked = new URLSearchParams(location.search).get('touch');
const coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
const enabled = asked === '1' || (asked !== '0' && (coarse || navigator.maxTouchPoints > 0));

let module = null;
const held = new Map();      // pointerId -> Set of keys that pointer holds
const down = new Set();      // keys held now
// log: [pass, key, down] as pressed, for the tests; a key is a game key's
// number or a key's name ('F1', 'Escape').
const touch = { enabled, log: [] };

// Presses wait for the end of the program's pass (touch.presented), as
// keys typed between two passes do: a touch then counts from the next pass
// whenever in the frame it came.
const pending = [];
let letGo = [];  // keys tapped: up a pass after they went down
function press(key, isDown) {
  if (module) pending.push([key, isDown]);
}
touch.presented = (pass) => {
  const now = letGo.map((key) => [key, false]).concat(pending.splice(0));
  letGo = [];
  for (const [key, isDown, tapped] of now) {
    if (tapped) letGo.push(key);
    touch.log.push([pass + 1, key, isDown]);
    if (typeof key === 'number') {
      module.ccall('hopscape_game_key', 'number', ['number', 'number'], [key, isDown ? 1 : 0]);
    } else {
      module.ccall('hopscape_test_key', 'number', ['string', 'number'], [key, isDown ? 1 : 0]);
    }
  }
};
// A key pressed and let go, as a tap on a menu entry.
function tap(name) {
  if (module) pending.push([name, true, true]);
}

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
  music.unlock();
  const sdl = module && module.SDL2;
  if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
}
for (const type of ['pointerdown', 'touchend', 'keydown', 'mousedown']) {
  document.addEventListener(type, unlockSound, { capture: true, passive: true });
}
document.addEventListener('keydown', keepAwake, { capture: true, passive: true });

// ---- The controls ----------------------------------------------------------
// What the three buttons press, and say, on the game and on the settings
// (F1) and library (F2) screens. null: not shown there.
const Buttons = {
  play: { save: [Key.save, 'touchSave'], pause: [Key.pause, 'touchPause'], jump: [Key.jump, 'touchJump'] },
  settings: { save: null, pause: ['Escape', 'touchBack'], jump: [Key.jump, 'touchChoose'] },
  library: { save: ['Delete', 'touchForget'], pause: ['Escape', 'touchBack'], jump: [Key.jump, 'touchChoose'] },
};
let screen = 'play';

function label() {
  for (const b of document.querySelectorAll('#touch-buttons button')) {
    if (!(b instanceof HTMLElement)) continue;
    const what = Buttons[screen][b.dataset.role];
    b.hidden = !what;
    if (what) b.textContent = texts.t(what[1]);
  }
}

function build() {
  document.body.classList.add('touch');
  const box = document.createElement('div');
  box.id = 'touch-controls';
  box.innerHTML = `
    <button type="button" id="touch-menu-button" tabindex="-1" aria-haspopup="dialog">☰ <span data-text="touchMenu"></span></button>
    <div id="touch-dpad" role="group" aria-label="Arrows">
      <span class="up">▲</span><span class="left">◀</span><span class="right">▶</span><span class="down">▼</span>
    </div>
    <div id="touch-buttons">
      <button type="button" data-role="save" class="small" tabindex="-1"></button>
      <button type="button" data-role="pause" class="small" tabindex="-1"></button>
      <button type="button" data-role="jump" class="jump" tabindex="-1"></button>
    </div>`;
  document.body.appendChild(box);
  texts.apply(box);
  label();

  let fadeTimer = 0;
  const wake = () => {
    box.classList.remove('idle');
    clearTimeout(fadeTimer);
    fadeTimer = setTimeout(() => box.classList.add('idle'), FadeAfterMs);
  };
  wake();

  const pad = /** @type {HTMLElement} */ (box.querySelector('#touch-dpad'));
  const pressedButton = new Map();  // pointerId -> the button it holds
  const release = (e) => {
    if (!held.has(e.pointerId)) return;
    held.delete(e.pointerId);
    update();
    const b = pressedButton.get(e.pointerId);
    pressedButton.delete(e.pointerId);
    if (b && ![...pressedButton.values()].includes(b)) b.classList.remove('held');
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
  const buttons = /** @type {NodeListOf<HTMLButtonElement>} */ (box.querySelectorAll('#touch-buttons button'));
  for (const b of buttons) {
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      const what = Buttons[screen][b.dataset.role];
      if (!what) return;
      b.setPointerCapture(e.pointerId);
      held.set(e.pointerId, new Set([what[0]]));
      pressedButton.set(e.pointerId, b);
      b.classList.add('held');
      update();
      wake();
      keepAwake();
      if (what[0] === Key.pause) letSleep();
    });
  }
  for (const el of [pad, ...buttons]) {
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) el.addEventListener(type, release);
    // No scrolling, zooming, text selection or menus under the thumbs.
    el.addEventListener('touchstart', (e) => e.preventDefault(), { passive: false });
    el.addEventListener('contextmenu', (e) => e.preventDefault());
  }
  // A finger lifted while the page was away lets go of its keys.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible') { held.clear(); update(); }
  });

  // The menu: the settings and the library (as F1 and F2 do), and the
  // page's own buttons, which the header shows on a larger screen.
  const menu = /** @type {HTMLDialogElement} */ (document.getElementById('touch-menu'));
  box.querySelector('#touch-menu-button').addEventListener('click', () => {
    wake();
    if (!menu.open) menu.showModal();
  });
  for (const entry of /** @type {NodeListOf<HTMLButtonElement>} */ (menu.querySelectorAll('button[data-key], button[data-for]'))) {
    entry.addEventListener('click', () => {
      menu.close();
      if (entry.dataset.key) tap(entry.dataset.key);
      else document.getElementById(entry.dataset.for).click();
    });
  }
  // A phone picks files, not folders.
  document.getElementById('chooser-folder-button').hidden = true;
  // A keyboard once used: its legend is worth showing.
  document.addEventListener('keydown', (e) => {
    if (e.isTrusted && !document.body.classList.contains('keyboard')) {
      document.body.classList.add('keyboard');
      window.dispatchEvent(new Event('resize'));
    }
  }, { capture: true });
}

// The settings (F1) or library (F2) screen opened or closed: the buttons
// take its keys.
touch.screens = (settings, library) => {
  screen = settings ? 'settings' : library ? 'library' : 'play';
  if (enabled) label();
};

// Lays the page out for thumbs and answers the picture's side (page.js
// scales the picture to it). Landscape: the controls beside the picture,
// which takes the whole height where the controls fit beside it; portrait:
// the picture spans the width above the controls.
touch.pictureSide = () => {
  const body = document.body;
  const css = getComputedStyle(body);
  const w = body.clientWidth - parseFloat(css.paddingLeft) - parseFloat(css.paddingRight);
  const h = body.clientHeight - parseFloat(css.paddingTop) - parseFloat(css.paddingBottom);
  const v = Math.min(w, h);
  let pad = Math.min(190, 0.44 * v);
  let jump = Math.min(104, 0.24 * v);
  let small = Math.min(64, 0.15 * v);
  const gap = 12, margin = 16;
  let side;
  if (w > h) {
    // Each side column holds the d-pad or the buttons with a margin, the
    // d-pad below the page's line and above its lasting lines.
    const column = (c) => Math.max(c.pad, 2 * c.small + gap) + 2 * margin;
    side = Math.min(h, w - 2 * column({ pad, small }));
    if (side < 0.9 * h) {
      // Smaller controls before a smaller picture.
      const room = (w - 0.9 * h) / 2 - 2 * margin;
      const k = Math.max(0.5, Math.min(room / pad, room / (2 * small + gap)));
      pad *= k; jump *= k; small *= k;
      side = Math.min(h, w - 2 * column({ pad, small }));
    }
    const beside = h - document.querySelector('header').offsetHeight -
      document.getElementById('lines').offsetHeight - 2 * margin;
    pad = Math.max(48, Math.min(pad, beside));
  } else {
    const above = Math.max(document.querySelector('header').offsetHeight,
                           document.getElementById('touch-menu-button').offsetHeight + 13);
    const lines = document.getElementById('lines').offsetHeight +
      document.getElementById('beside').offsetHeight;
    // A watched run has the viewer's buttons beside the picture instead.
    const controls = body.classList.contains('watching') ? 0 : Math.max(pad, small + gap + jump) + 20;
    side = Math.min(w, h - above - lines - controls);
  }
  body.style.setProperty('--pad', `${Math.floor(pad)}px`);
  body.style.setProperty('--jump', `${Math.floor(jump)}px`);
  body.style.setProperty('--small', `${Math.floor(small)}px`);
  // The legend only where it fits whole.
  const footer = document.querySelector('footer');
  requestAnimationFrame(() => {
    footer.style.visibility = '';
    if (footer.scrollHeight > footer.clientHeight + 1) footer.style.visibility = 'hidden';
  });
  return Math.max(1, Math.floor(side));
};

// The program to press keys in.
touch.attach = (m) => {
  module = m;
};

// The controls show from the start, the picture laid out beside them.
if (enabled) build();

export default touch;
