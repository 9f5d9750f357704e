// @ts-check
// MIDI songs in the page: FluidSynth built for the web (js-synthesizer) with
// the General MIDI soundfont the desktop uses. The program keeps each song's
// time itself (its media layer answers from its own clock); this only sounds.
// The synthesizer and the soundfont load after the first gesture, so the first
// picture never waits for them; a song asked for before then joins at the
// place it has reached.
import loading from '../shared/loading.js';
import { t } from './texts.js';

// FluidSynth's build that reads SF3 (the soundfont's samples are Ogg
// Vorbis); the build takes its WebAssembly out of the script into a file of
// its own, handed to the script as Module.wasmBinary.
const Files = ['libfluidsynth-2.4.6-with-libsndfile.js', 'js-synthesizer.min.js'];
const SynthProgram = 'libfluidsynth-2.4.6-with-libsndfile.wasm';
const SoundFont = 'TimGM6mb.sf3';

// What the program asked for last.
let song = null;         // Uint8Array: a Standard MIDI File
let state = 'stopped';   // 'playing' | 'paused' | 'stopped'
let positionMs = 0;      // while playing: at startedAt
let startedAt = 0;

let synth = null;
let chain = Promise.resolve();  // the synthesizer's steps, one after another
const music = {
  context: null,   // the synthesizer's AudioContext
  node: null,      // its output node (tests listen beside it)
  ready: false,
  failed: '',      // why music is off, when it is
  started: null,   // resolves once the synthesizer is ready or has failed
  onFailure: (why) => {  // says so on the page
    const line = document.getElementById('music-off');
    if (!line) return;
    line.textContent = t('musicOff', why);
    line.hidden = false;
  },
};

const now = () => performance.now();
const position = () => (state === 'playing' ? positionMs + (now() - startedAt) : positionMs);

// Milliseconds into the song as the song's own ticks, through its tempo
// changes (the synthesizer seeks by tick).
function ticksAt(smf, ms) {
  const u32 = (i) => ((smf[i] << 24) | (smf[i + 1] << 16) | (smf[i + 2] << 8) | smf[i + 3]) >>> 0;
  if (smf.length < 14 || u32(0) !== 0x4d546864) return 0;  // "MThd"
  const division = (smf[12] << 8) | smf[13];
  if (division & 0x8000) {  // frames per second times ticks per frame
    const fps = 256 - (division >> 8);
    return Math.floor((ms * fps * (division & 0xff)) / 1000);
  }
  const tempos = [[0, 500000]];  // [tick, microseconds per quarter note]
  let at = 8 + u32(4);
  while (at + 8 <= smf.length) {
    const end = Math.min(smf.length, at + 8 + u32(at + 4));
    if (u32(at) === 0x4d54726b) {  // "MTrk"
      let i = at + 8, tick = 0, running = 0;
      const varlen = () => {
        let v = 0;
        for (let n = 0; n < 4 && i < end; ++n) {
          const b = smf[i++];
          v = (v << 7) | (b & 0x7f);
          if (!(b & 0x80)) break;
        }
        return v;
      };
      while (i < end) {
        tick += varlen();
        let status = smf[i];
        if (status & 0x80) ++i; else status = running;
        if (status === 0xff) {
          const type = smf[i++];
          const len = varlen();
          if (type === 0x51 && len === 3) tempos.push([tick, (smf[i] << 16) | (smf[i + 1] << 8) | smf[i + 2]]);
          i += len;
        } else if (status === 0xf0 || status === 0xf7) {
          i += varlen();
        } else if (status & 0x80) {
          running = status;
          i += (status & 0xe0) === 0xc0 ? 1 : 2;
        } else {
          break;  // no running status to go on with: the track is broken
        }
      }
    }
    at = end;
  }
  tempos.sort((a, b) => a[0] - b[0]);
  let ticks = 0, leftUs = ms * 1000;
  for (let k = 0; k < tempos.length; ++k) {
    const [tick, usPerQuarter] = tempos[k];
    const usPerTick = usPerQuarter / division;
    const next = k + 1 < tempos.length ? tempos[k + 1][0] : Infinity;
    const spanUs = (next - tick) * usPerTick;
    if (leftUs <= spanUs) return Math.floor(tick + leftUs / usPerTick);
    leftUs -= spanUs;
    ticks = next;
  }
  return ticks;
}

function step(fn) {
  chain = chain.then(fn).catch((err) => console.warn('hopscape: music:', err));
}

// Brings the synthesizer to what was asked: the song from where it is now.
function startSong() {
  const wanted = song;
  step(async () => {
    synth.stopPlayer();
    synth.midiAllSoundsOff();
    await synth.resetPlayer();
    if (wanted !== song || !song || state === 'stopped') return;  // a later request took over
    await synth.addSMFDataToPlayer(song.slice().buffer);
    if (state !== 'playing') {
      synth.seekPlayer(ticksAt(song, position()));
      return;
    }
    await synth.playPlayer();
    synth.seekPlayer(ticksAt(song, position()));
  });
}

// Runs a script the page has fetched.
function run(name, code) {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
    const s = document.createElement('script');
    s.src = url;
    s.onload = () => {
      URL.revokeObjectURL(url);
      resolve();
    };
    s.onerror = () => reject(new Error(`${name} did not run`));
    document.head.appendChild(s);
  });
}

function fetched(name, how) {
  const body = fetch(name).then((response) => {
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    return response[how]();
  });
  body.catch(() => {});  // said where it is awaited
  return body;
}

async function start() {
  try {
    // FluidSynth's own module reads its settings from a global `Module`
    // (the program's module is a named one of its own). Its notes on the
    // file functions it lacks in a browser are no errors of the page.
    // Everything at once: the scripts, the synthesizer's program and the
    // soundfont.
    const code = Files.map((f) => fetched(f, 'text'));
    const program = fetched(SynthProgram, 'arrayBuffer');
    const fontBytes = fetched(SoundFont, 'arrayBuffer');
    window.Module = {
      print: (t) => console.log(t),
      printErr: (t) => { if (!/ is a stub/.test(t)) console.warn(t); },
      wasmBinary: await program,
    };
    for (let i = 0; i < Files.length; ++i) await run(Files[i], await code[i]);
    await window.JSSynth.waitForReady();
    const font = await fontBytes;
    synth = new window.JSSynth.Synthesizer();
    synth.init(music.context.sampleRate);
    music.node = synth.createAudioNode(music.context, 4096);
    music.node.connect(music.context.destination);
    // Each instrument's samples are decoded when a song first chooses it,
    // not all of them at the start (decoding the whole soundfont's Ogg
    // Vorbis takes about a second). FluidSynth reads them from the
    // soundfont's file then, which js-synthesizer (as package-lock.json
    // pins it) deletes once loaded: kept here.
    const fluid = window.Module;
    fluid.cwrap('fluid_settings_setint', 'number', ['number', 'string', 'number'])(
      synth._settings, 'synth.dynamic-sample-loading', 1);
    const unlink = fluid.FS.unlink;
    fluid.FS.unlink = () => {};
    try {
      await synth.loadSFont(font);
    } finally {
      fluid.FS.unlink = unlink;
    }
    music.ready = true;
    if (song && state !== 'stopped') startSong();
  } catch (err) {
    music.failed = String(err && err.message ? err.message : err);
    if (music.onFailure) music.onFailure(music.failed);
  }
}

// Called from a gesture the browser accepts for sound: the context made
// here may play.
music.unlock = () => {
  if (!music.context) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      music.failed = 'this browser has no Web Audio';
      if (music.onFailure) music.onFailure(music.failed);
      music.started = Promise.resolve();
      return;
    }
    // The page's own audio context, made while the program downloaded
    // (loading.js), where there is one: making one takes the browser a
    // while, and the synthesizer's downloads should not wait for it.
    music.context = loading.audioContext || new Context();
    music.started = start();
  }
  if (music.context.state === 'suspended') music.context.resume();
};

// The program's requests (src/platform/web/web_media.cpp).
music.play = (bytes, fromMs) => {
  song = bytes;
  state = 'playing';
  positionMs = fromMs;
  startedAt = now();
  if (music.ready) startSong();
};
music.pause = () => {
  if (state !== 'playing') return;
  positionMs = position();
  state = 'paused';
  if (music.ready) step(() => { synth.stopPlayer(); synth.midiAllNotesOff(); });
};
music.resume = () => {
  if (state !== 'paused') return;
  state = 'playing';
  startedAt = now();
  if (music.ready) step(() => synth.playPlayer());
};
music.halt = () => {
  positionMs = position();
  state = 'stopped';
  if (music.ready) step(() => { synth.stopPlayer(); synth.midiAllSoundsOff(); });
};

export default music;
