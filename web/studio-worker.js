// The studio's worker: the program's own loader, playtester and runner
// (hopscape-studio.js), one job at a time. The studio cancels a job by
// ending the worker and starting another.
//
// Every message: {type, id, files: {path: Uint8Array}, game, lang, ...};
// every answer repeats its id:
//   check   -> {type: 'checked', id, ok, failure}
//   solve   -> {type: 'progress', id, states, seconds}..., then
//              {type: 'solved', id, outcome, json, facts, route, replay, map}
//   preview -> {type: 'previewed', id, png}
//   any failure -> {type: 'error', id, message}
'use strict';

importScripts('hopscape-studio.js');

// The game's files go here, and it is the current folder while a job runs,
// so the game is named as the game names itself (its replay too).
const Root = '/game';
const MapFile = '/studio/map.png';
const PreviewFile = '/studio/preview.png';
// The search's memory is counted against the author's budget; the module's
// whole memory can grow to 2 GB, which must hold more than the search.
const MemoryMB = { least: 16, default: 256, most: 1024 };

let loading = null;
let job = null;  // the id of the job running, for its progress
function studio() {
  if (!loading) {
    loading = createHopscapeStudio({
      locateFile: (name) => name,
      print: () => {},
      printErr: (text) => console.warn(text),
      studioProgress: (states, seconds) => {
        if (job !== null) postMessage({ type: 'progress', id: job, states, seconds });
      },
    });
    loading.then((M) => {
      M.FS.mkdirTree('/studio');
      M.FS.mkdirTree(Root);
    });
  }
  return loading;
}

// A path as a game names its files: '/' separated, inside the game's
// folder. Anything else is refused rather than written elsewhere.
function checkedPath(name) {
  if (typeof name !== 'string' || !name || name.startsWith('/') || name.includes('\\') ||
      name.includes('\0') || name.split('/').some((part) => part === '' || part === '.' || part === '..')) {
    throw new Error(`not a file of the game's folder: ${JSON.stringify(name)}`);
  }
  return name;
}

function removeTree(FS, path) {
  for (const name of FS.readdir(path)) {
    if (name === '.' || name === '..') continue;
    const at = `${path}/${name}`;
    if (FS.isDir(FS.stat(at).mode)) {
      removeTree(FS, at);
      FS.rmdir(at);
    } else {
      FS.unlink(at);
    }
  }
}

// The job's files, and nothing left from the job before.
function putFiles(M, files, game) {
  const { FS } = M;
  FS.chdir('/');
  removeTree(FS, Root);
  for (const [name, bytes] of Object.entries(files || {})) {
    const path = `${Root}/${checkedPath(name)}`;
    FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    FS.writeFile(path, bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
  }
  FS.chdir(Root);
  return checkedPath(game);
}

// Calls one of the module's functions; its answer is a JSON object.
function call(M, name, types, args) {
  const at = M.ccall(name, 'number', types, args);
  if (!at) throw new Error(`${name}: no answer (out of memory)`);
  try {
    return JSON.parse(M.UTF8ToString(at));
  } finally {
    M._free(at);
  }
}

function readIf(M, path) {
  try {
    return M.FS.readFile(path);
  } catch (e) {
    return null;
  }
}

const lang = (m) => (m.lang === 'ja' ? 'ja' : 'en');

// A message names the game's files as the game names them: the folder they
// are put in here is the worker's own, not the author's.
const asGameNames = (text) => String(text).replace(new RegExp(`(^|[^\\w./-])${Root}/`, 'g'), '$1');

function check(M, m) {
  const game = putFiles(M, m.files, m.game);
  const answer = call(M, 'studio_check', ['string', 'string'], [game, lang(m)]);
  const failure = answer.failure;
  // The file a failure is about, as the game names it when it is one of its own.
  if (failure && failure.file.startsWith(`${Root}/`)) failure.file = failure.file.slice(Root.length + 1);
  if (failure) failure.text = asGameNames(failure.text);
  postMessage({ type: 'checked', id: m.id, ok: answer.ok, failure });
}

function number(value, fallback, least, most) {
  const n = Number(value);
  return Number.isFinite(n) ? Math.min(Math.max(n, least), most) : fallback;
}

function solve(M, m) {
  const game = putFiles(M, m.files, m.game);
  const seconds = number(m.seconds, 60, 0, 3600);
  const memoryMB = Math.round(number(m.memoryMB, MemoryMB.default, MemoryMB.least, MemoryMB.most));
  const seed = Math.round(number(m.seed, 1, 0, 2 ** 53));
  job = m.id;
  let answer;
  try {
    answer = call(M, 'studio_solve', ['string', 'string', 'number', 'number', 'number'],
                  [game, lang(m), seconds, memoryMB, seed]);
  } finally {
    job = null;
  }
  const facts = answer.facts;
  if (facts) facts.reached = Uint8Array.from(facts.reached);
  const map = answer.map ? readIf(M, MapFile) : null;
  postMessage({
    type: 'solved', id: m.id, outcome: answer.outcome, json: answer.json, facts,
    route: answer.route, replay: answer.replay, map,
  }, map ? [map.buffer] : []);
}

function preview(M, m) {
  const game = putFiles(M, m.files, m.game);
  const pass = Math.round(number(m.pass, 10, 1, 100000));
  const answer = call(M, 'studio_preview', ['string', 'string', 'number'], [game, lang(m), pass]);
  const png = answer.ok ? readIf(M, PreviewFile) : null;
  if (!png) throw new Error(answer.error ? asGameNames(answer.error) : 'the runner drew no picture');
  postMessage({ type: 'previewed', id: m.id, png }, [png.buffer]);
}

const jobs = { check, solve, preview };

onmessage = async (event) => {
  const m = event.data || {};
  try {
    const run = jobs[m.type];
    if (!run) throw new Error(`unknown job: ${JSON.stringify(m.type)}`);
    run(await studio(), m);
  } catch (e) {
    postMessage({ type: 'error', id: m.id, message: String((e && e.message) || e) });
  }
};
