// @ts-check
// The page's files: games written into the program's file system, the
// system folder kept in the browser's storage (IndexedDB), games fetched
// from the server, and the export and import of saves and settings.

const ProgramDir = '/hopscape';
const SystemDir = ProgramDir + '/system';
const GamesDir = SystemDir + '/games';
const ArchiveFormat = 'hopscape-player-data';
const ArchiveVersion = 1;
const MaxArchiveFileBytes = 4 << 20;  // far above any save or settings file
const MaxArchiveFiles = 256;

// Relative name parts with nothing that climbs out of the game's folder:
// null when the name is absolute, climbs ("..") or is empty.
function safeParts(name) {
  if (typeof name !== 'string' || name === '' || name.startsWith('/') || /^[a-z]+:/i.test(name)) return null;
  const parts = name.split('/').filter((s) => s && s !== '.');
  if (parts.length === 0 || parts.includes('..')) return null;
  return parts;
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

class Store {
  // keeper: the system folder's writes to the browser's storage (keep.js).
  constructor(module, keeper) {
    this.FS = module.FS;
    this.keeper = keeper;
  }

  // Resolves when every change made to the system folder before the call
  // is stored.
  sync() {
    return this.keeper.write();
  }

  // Writes a game's files under the system folder and stores them all;
  // resolves to the game file's path, or '' when none is among them.
  async mountGame(files) {
    const FS = this.FS;
    const game = files.find((f) => /\.agm$/i.test(f.path) && safeParts(f.path));
    if (!game) return '';
    const name = safeParts(game.path).pop().replace(/\.agm$/i, '') || 'game';
    const folder = `${GamesDir}/${name}`;
    for (const f of files) {
      const parts = safeParts(f.path);
      if (!parts) continue;
      const dir = [folder, ...parts.slice(0, -1)].join('/');
      FS.mkdirTree(dir);
      FS.writeFile(`${dir}/${parts[parts.length - 1]}`, f.data);
    }
    await this.sync();
    return [folder, ...safeParts(game.path)].join('/');
  }

  // ---- Saves and settings as one file ---------------------------------
  // Which files of the system folder travel: the saves and the settings.
  static travels(name) {
    return name === 'config.dat' || name === 'comfort.ini' ||
      (/^[^/\\]+\.sav$/i.test(name) && !name.startsWith('.'));
  }

  // The game library's files (its list with the records, the title
  // thumbnails and the best runs, named by the game's digest).
  static libraryFile(name) {
    return name === 'library.txt' || /^[0-9a-f]{64}\.(png|replay)$/.test(name);
  }

  // The files of one folder that `keep` lets travel, as archive entries.
  entries(dir, keep) {
    const files = [];
    let names = [];
    try {
      names = this.FS.readdir(dir).sort();
    } catch (e) {
      return files;  // no such folder yet
    }
    for (const name of names) {
      const path = `${dir}/${name}`;
      if (!keep(name) || !this.FS.isFile(this.FS.stat(path).mode)) continue;
      const data = this.FS.readFile(path);
      files.push({ name, size: data.length, data: toBase64(data) });
    }
    return files;
  }

  exportText() {
    const files = this.entries(SystemDir, Store.travels);
    // Each kind of data is a list of its own beside "files", so that an
    // older reader of this version still takes the saves and settings.
    const library = this.entries(`${SystemDir}/library`, Store.libraryFile);
    return JSON.stringify({ format: ArchiveFormat, version: ArchiveVersion, files, library }, null, 1);
  }

  // Checks an export completely before it writes anything: throws an
  // Error whose message says why, and then nothing has changed.
  async importText(text, t) {
    let archive;
    try {
      archive = JSON.parse(text);
    } catch (e) {
      throw new Error(t('notArchive'));
    }
    if (!archive || archive.format !== ArchiveFormat || !Array.isArray(archive.files)) {
      throw new Error(t('notArchive'));
    }
    if (archive.version !== ArchiveVersion) {
      throw new Error(t('badVersion', archive.version, ArchiveVersion));
    }
    const library = archive.library === undefined ? [] : archive.library;
    if (!Array.isArray(library)) throw new Error(t('notArchive'));
    if (archive.files.length + library.length > MaxArchiveFiles) throw new Error(t('notArchive'));
    const checked = [];
    const check = (list, dir, keep) => {
      for (const f of list) {
        const name = f && f.name;
        if (typeof name !== 'string' || !keep(name)) throw new Error(t('badName', String(name)));
        let data = null;
        if (Number.isInteger(f.size) && f.size >= 0 && f.size <= MaxArchiveFileBytes &&
            typeof f.data === 'string') {
          data = fromBase64(f.data);
        }
        if (!data || data.length !== f.size) throw new Error(t('badSize', name));
        checked.push({ path: `${dir}/${name}`, data });
      }
    };
    check(archive.files, SystemDir, Store.travels);
    check(library, `${SystemDir}/library`, Store.libraryFile);
    if (library.length) this.FS.mkdirTree(`${SystemDir}/library`);
    for (const { path, data } of checked) this.FS.writeFile(path, data);
    if (!(await this.sync())) throw new Error(t('storageRefused'));
    return checked.length;
  }
}

function toBase64(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(s);
}

function fromBase64(text) {
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(text) || text.length % 4 !== 0) return null;
  const s = atob(text);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}

function removeTree(FS, path) {
  let st;
  try {
    st = FS.lstat(path);
  } catch (e) {
    return;
  }
  if (FS.isDir(st.mode)) {
    for (const name of FS.readdir(path)) {
      if (name !== '.' && name !== '..') removeTree(FS, `${path}/${name}`);
    }
    FS.rmdir(path);
  } else {
    FS.unlink(path);
  }
}

// ---- A game at an address -------------------------------------------------
// The address of a game named by ?game=: relative to the page, or absolute
// on this site. Null for another site's address (its files would run as
// this page's own) or anything that is not http(s).
function gameAddress(asked, pageUrl) {
  let url;
  try {
    url = new URL(asked, pageUrl);
  } catch (e) {
    return null;
  }
  const page = new URL(pageUrl);
  if (url.origin !== page.origin || !/^https?:$/.test(url.protocol)) return null;
  if (!/\.agm$/i.test(url.pathname)) return null;
  url.hash = '';
  return url;
}

// Fetches the game file at `url` and every file it names (namesOf: the
// program's own reading of the game file) into the games folder. A name
// that would leave the game's folder is not fetched; a file the server
// does not have is not there either (a copy from an earlier visit is
// removed), so the loader names it. Without a network, the copy kept from
// an earlier visit plays. Resolves to the game file's path; rejects when
// the game file itself cannot be had.
async function fetchGame(store, url, namesOf, progress) {
  const fileName = decodeURIComponent(url.pathname.split('/').pop());
  const gameName = fileName.replace(/\.agm$/i, '') || 'game';
  const folder = `${GamesDir}/web/${gameName}`;
  const gamePath = `${folder}/${fileName}`;
  const FS = store.FS;
  const stored = (path) => FS.analyzePath(path).exists;
  let response;
  try {
    response = await fetch(url);
  } catch (err) {
    if (stored(gamePath)) return gamePath;  // offline: as kept
    throw err;
  }
  if (!response.ok) throw new Error(`${url.pathname}: ${response.status} ${response.statusText}`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  FS.mkdirTree(folder);
  FS.writeFile(gamePath, bytes);
  const names = namesOf(gamePath);
  let done = 0;
  await Promise.all(names.map(async (name) => {
    const parts = safeParts(name);
    if (!parts) {
      console.warn(`hopscape: ${name} is outside the game's folder; not fetched`);
      return;
    }
    const path = [folder, ...parts].join('/');
    const fileUrl = new URL(parts.map(encodeURIComponent).join('/'), url);
    try {
      const r = await fetch(fileUrl);
      if (!r.ok) {
        // The loader says which file is missing: nothing kept stands in.
        if (stored(path)) removeTree(FS, path);
        return;
      }
      const data = new Uint8Array(await r.arrayBuffer());
      FS.mkdirTree([folder, ...parts.slice(0, -1)].join('/'));
      FS.writeFile(path, data);
    } catch (err) {
      // The network went away: the copy kept, if any, plays.
    } finally {
      progress(++done, names.length);
    }
  }));
  await store.sync();
  return gamePath;
}

// A run to watch (?replay=): a file of this site whose name ends in
// .replay or .hopscape-replay.
function replayAddress(asked, pageUrl) {
  let url;
  try {
    url = new URL(asked, pageUrl);
  } catch (e) {
    return null;
  }
  if (url.origin !== new URL(pageUrl).origin || !/^https?:$/.test(url.protocol)) return null;
  if (!/\.(hopscape-)?replay$/i.test(url.pathname)) return null;
  url.hash = '';
  return url;
}

const MaxRunBytes = 16 << 20;  // as the program reads a replay file

// Fetches the run at `url` and its game: a game of the file name the run
// names beside the run (where a published run has it), else where the run
// names it, relative to the run. The run is kept beside the game, naming it there
// (the game's digest, not its path, says that it is the one recorded).
// Resolves to { run, game }, the paths in the program's file system.
async function fetchRun(store, url, pageUrl, namesOf, progress) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url.pathname}: ${response.status} ${response.statusText}`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (bytes.length > MaxRunBytes) throw new Error(`${url.pathname}: more than 16 MiB`);
  const text = new TextDecoder().decode(bytes);
  const named = /^game (.+)$/m.exec(text);
  if (!named) throw new Error(`${url.pathname}: the run names no game`);
  const written = named[1].replace(/\\/g, '/');
  const candidates = [written.split('/').pop(), written]
    .map((name) => gameAddress(new URL(name, url).href, pageUrl)).filter(Boolean);
  let game = null;
  let failed = null;
  for (const gameUrl of candidates) {
    try {
      game = await fetchGame(store, gameUrl, namesOf, progress);
      break;
    } catch (err) {
      failed = err;
    }
  }
  if (!game) throw failed || new Error(`${url.pathname}: its game ${named[1]} is not on this site`);
  const runName = decodeURIComponent(url.pathname.split('/').pop());
  const run = `${game.slice(0, game.lastIndexOf('/'))}/${runName}`;
  const lines = text.split('\n').map((l) => (/^game(-escaped)? /.test(l) ? `game ${game}` : l));
  store.FS.writeFile(run, lines.join('\n'));
  await store.sync();
  return { run, game };
}

export {
  ProgramDir, SystemDir, GamesDir, ArchiveFormat, ArchiveVersion,
  Store, readPicked, readDropped, gameAddress, fetchGame, replayAddress, fetchRun, safeParts,
};
