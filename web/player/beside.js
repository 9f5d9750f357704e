// @ts-check
// Beside the picture: the game keys held (the input display, "Show keys" on
// F1) and, while a run is watched, where it is with buttons for the
// viewer's keys. The picture stays the game's own, pixel for pixel; these
// are the page's. A button presses the viewer's key for one pass, from the
// next pass on, as a key typed between two passes would.
import texts from './texts.js';

// Bound keys in the program's order: jump, spare, left, right, down, up,
// pause, save; each shown as a sign in its place of a small grid.
const Signs = [
  ['jump', '▲'], ['spare', '•'], ['left', '◀'], ['right', '▶'],
  ['down', '▼'], ['up', '▲'], ['pause', '‖'], ['save', '■'],
];
// The viewer's buttons: the key each presses (its SDL name) and its sign.
const Buttons = [
  ['Home', '⇤', 'viewerStart'], ['Left', '◀◀ 5 s', 'viewerBack'],
  ['Space', '‖', 'viewerPause'], ['.', '▶1', 'viewerStep'],
  ['Right', '5 s ▶▶', 'viewerForward'], ['Down', '−', 'viewerSlower'],
  ['Up', '+', 'viewerFaster'], ['Escape', '■', 'viewerStop'],
];

const beside = { watching: false, line: '', held: -1, onChange: null };
let module = null;
const pending = [];  // [name, down]: pressed at the next pass
let letGo = [];

// The page's elements by id: each of the kind the page's HTML gives it.
/** @type {(id: string) => any} */
const $ = (id) => document.getElementById(id);

function build() {
  const keys = $('keys-held');
  for (const [name, sign] of Signs) {
    const box = document.createElement('span');
    box.className = `key ${name}`;
    box.textContent = sign;
    box.title = texts.t(`key_${name}`);
    keys.appendChild(box);
  }
  const bar = $('viewer-buttons');
  for (const [key, sign, text] of Buttons) {
    const b = document.createElement('button');
    b.type = 'button';
    b.dataset.key = key;
    b.textContent = sign;
    b.title = texts.t(text);
    b.setAttribute('aria-label', b.title);
    // Pressed, not focused: the keys stay the game's.
    b.addEventListener('pointerdown', (e) => e.preventDefault());
    b.addEventListener('click', () => tap(key));
    bar.appendChild(b);
  }
}

function tap(key) {
  if (module) pending.push(key);
}

// The end of a pass: taps go down now and up a pass later.
beside.presented = () => {
  for (const key of letGo) module.ccall('hopscape_test_key', 'number', ['string', 'number'], [key, 0]);
  letGo = pending.splice(0);
  for (const key of letGo) module.ccall('hopscape_test_key', 'number', ['string', 'number'], [key, 1]);
};

function changed() {
  document.body.classList.toggle('watching', beside.watching);
  $('beside').hidden = !beside.watching && beside.held < 0;
  if (beside.onChange) beside.onChange();
}

// -1: no input display.
beside.keysHeld = (held) => {
  const was = beside.held;
  beside.held = held;
  const keys = $('keys-held');
  keys.hidden = held < 0;
  keys.querySelectorAll('.key').forEach((box, i) => box.classList.toggle('on', held >= 0 && ((held >> i) & 1) !== 0));
  if ((was < 0) !== (held < 0)) changed();
};

beside.viewer = (on, pass, total, paused, line) => {
  const was = beside.watching;
  beside.watching = on;
  beside.line = on ? line : '';
  $('viewer').hidden = !on;
  $('viewer-line').textContent = beside.line;
  const pause = $('viewer-buttons').querySelector('[data-key="Space"]');
  if (pause) pause.textContent = paused ? '▶' : '‖';
  if (was !== on) changed();
};

beside.attach = (m) => { module = m; };
build();
export default beside;
