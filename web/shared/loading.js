// @ts-check
// What the page waits for before the first picture, fetched side by side
// from the start and counted byte by byte for the progress bar: the program
// (hopscape.wasm), its data (hopscape.data: the catalogues, the built-in
// sounds, the font cut to what the page draws first, on the plain page the
// sample game) and, on a published page, the game's files. Each is named in
// the page by a <link rel="preload" data-bytes> with its size as it is
// (served compressed or not), so the bar never passes its end. The whole
// font comes later: when a text needs a character the cut one lacks, or once
// the music has loaded after the first gesture.

const WholeFont = 'VL-PGothic-Regular.ttf';
const waited = new Map();  // address -> {bytes: expected, got: counted so far}
for (const link of /** @type {NodeListOf<HTMLLinkElement>} */ (document.querySelectorAll('link[rel="preload"][data-bytes]'))) {
  waited.set(link.href, { bytes: Number(link.dataset.bytes) || 0, got: 0 });
}
/** @type {(fraction: number) => void} */
let onProgress = () => {};
let reportDue = false;
function report() {
  reportDue = false;
  let bytes = 0, got = 0;
  for (const w of waited.values()) {
    bytes += w.bytes;
    got += Math.min(w.got, w.bytes);
  }
  if (bytes > 0) onProgress(Math.min(1, got / bytes));
}
// The bar is drawn at most once a tenth of a second: a report for every
// piece of a download would cost the page more than the bar is worth.
function counted(href, n) {
  const w = waited.get(href);
  if (!w) return;
  w.got = n;
  if (!reportDue) {
    reportDue = true;
    setTimeout(report, 100);
  }
}
// A file read by another part of the page (a published game's) counts
// whole once it has come.
if (typeof PerformanceObserver === 'function') {
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) {
        const w = waited.get(e.name);
        if (w && /** @type {PerformanceResourceTiming} */ (e).responseEnd > 0) counted(e.name, w.bytes);
      }
    }).observe({ type: 'resource', buffered: true });
  } catch (e) { /* no resource timing: those count as they are read */ }
}

// A fetch whose body is counted as it arrives (after decompression, as
// the sizes in the page are).
async function fetchCounted(address) {
  const response = await fetch(address);
  if (!response.ok) throw new Error(`${address}: ${response.status} ${response.statusText}`);
  if (!response.body || typeof TransformStream !== 'function') return response;
  const href = new URL(address, location.href).href;
  let n = 0;
  const counter = new TransformStream({
    transform(chunk, out) {
      n += chunk.byteLength;
      counted(href, n);
      out.enqueue(chunk);
    },
  });
  return new Response(response.body.pipeThrough(counter), { headers: response.headers });
}

// Both start at once, before the program's script has run.
const program = fetchCounted('hopscape.wasm');
const data = fetchCounted('hopscape.data').then((r) => r.arrayBuffer()).then(unpack);
program.catch(() => {});
data.catch(() => {});

// The pack (tools/web_data.py): a 4-byte little-endian length, that
// much JSON ([[path, size], ...]), then the files in that order.
function unpack(buffer) {
  const n = new DataView(buffer).getUint32(0, true);
  const index = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, n)));
  let at = 4 + n;
  return index.map(([path, size]) => {
    const bytes = new Uint8Array(buffer, at, size);
    at += size;
    if (at > buffer.byteLength) throw new Error('hopscape.data is cut short');
    return [path, bytes];
  });
}

async function instantiate(imports) {
  const response = await program;
  if (typeof WebAssembly.instantiateStreaming === 'function') {
    const wasm = new Response(response.body, { headers: { 'Content-Type': 'application/wasm' } });
    return WebAssembly.instantiateStreaming(wasm, imports);
  }
  return WebAssembly.instantiate(await response.arrayBuffer(), imports);
}

// ---- The whole font ----------------------------------------------------------
let whole = null;
function fetchWholeFont() {
  if (!whole) {
    whole = fetch(WholeFont).then((r) => {
      if (!r.ok) throw new Error(`${WholeFont}: ${r.status} ${r.statusText}`);
      return r.arrayBuffer();
    });
    whole.catch(() => { whole = null; });  // a later need asks again
  }
  return whole;
}
// After the first gesture the music loads; the font waits for it, so the
// two never share the line.
const Gestures = ['pointerdown', 'touchend', 'keydown', 'mousedown'];  // as touch.js's
function prefetchLater() {
  for (const type of Gestures) document.removeEventListener(type, prefetchLater, { capture: true });
  // After this gesture's own handlers: the music has begun to load then.
  setTimeout(() => {
    const music = loading.music;
    Promise.all([data, program, music && music.started]).then(
      () => fetchWholeFont().catch(() => {}), () => {});
  }, 0);
}
for (const type of Gestures) document.addEventListener(type, prefetchLater, { capture: true, passive: true });

// Fits the program's module (createHopscape's settings) to all this:
// `progress(fraction)` as the bytes come, `failed(error)` when one of them
// cannot be had.
function attach(config, { progress, failed }) {
  onProgress = progress;
  report();
  // SDL's sound opens the page's audio context at the program's start
  // unless one is there (Module.SDL2.audioContext); making it takes the
  // browser a while, which the downloads leave free now. Sound still waits
  // for the first gesture (touch.js resumes the context).
  // The music's synthesizer plays into the same context (music.js).
  const Context = window.AudioContext || window.webkitAudioContext;
  if (Context && !config.SDL2) {
    try {
      loading.audioContext = new Context();
      config.SDL2 = { audioContext: loading.audioContext };
    } catch (e) { /* SDL tries itself, and plays silently if it cannot */ }
  }
  config.instantiateWasm = (imports, done) => {
    instantiate(imports).then((r) => done(r.instance, r.module), failed);
    return {};
  };
  config.preRun = [(m) => {
    m.hopscapeFont = {
      // Resolves once the whole font is at `path`; false when it cannot be had.
      whole: (path) => fetchWholeFont().then((buffer) => {
        m.FS.writeFile(path, new Uint8Array(buffer));
        return true;
      }, (err) => {
        console.warn('hopscape: the whole font cannot be had:', err);
        return false;
      }),
    };
    m.addRunDependency('hopscape-data');
    data.then((files) => {
      for (const [path, bytes] of files) {
        m.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
        m.FS.writeFile(path, bytes);
      }
      m.removeRunDependency('hopscape-data');
    }, failed);
  }, ...(config.preRun || [])];
}

// Whether the page waits for `address` from the start (a published game).
const waitsFor = (address) => waited.has(new URL(address, location.href).href);

// music: the player's synthesizer, whose loading the whole font waits for.
/** @type {{attach: typeof attach, waitsFor: typeof waitsFor, audioContext: AudioContext | null,
 *          music: {started: Promise<unknown> | null} | null}} */
const loading = { attach, waitsFor, audioContext: null, music: null };
export default loading;
