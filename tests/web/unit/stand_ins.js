// Stand-ins for what the pages' modules meet in the browser, for their
// unit tests in Node: the program's file system with its IndexedDB store
// (as emscripten's FS and IDBFS are used), the Web Locks API and a
// BroadcastChannel between tabs. Each keeps to the rules the modules rely
// on, and no more.

const Dir = 0o40777, File = 0o100666;

// IndexedDB's key range, as far as a cursor over a folder uses it.
globalThis.IDBKeyRange ??= {
  bound: (lower, upper, lowerOpen, upperOpen) => ({
    includes: (k) => (lowerOpen ? k > lower : k >= lower) && (upperOpen ? k < upper : k <= upper),
  }),
};

// One database of records (path -> {timestamp, mode, contents?}), as
// several tabs share it. failNext: the next write transaction aborts with
// that error name.
export class Store {
  constructor() {
    this.records = new Map();
    this.failNext = '';
    this.transactions = 0;  // write transactions completed
  }

  transaction(names, mode) {
    const store = this;
    const ops = [];
    const tx = {
      error: null, oncomplete: null, onabort: null, onerror: null,
      objectStore: () => ({
        put: (record, key) => ops.push([key, structuredClone(record)]),
        delete: (key) => ops.push([key, null]),
        openCursor: (range) => {
          const keys = [...store.records.keys()].filter((k) => range.includes(k)).sort();
          const request = { result: null, error: null, onsuccess: null, onerror: null };
          let at = 0;
          const next = () => setTimeout(() => {
            request.result = at < keys.length
              ? { key: keys[at], value: store.records.get(keys[at]), continue() { at++; next(); } } : null;
            request.onsuccess();
          });
          next();
          return request;
        },
      }),
      commit() {},
      abort() {},
    };
    if (mode === 'readwrite') {
      setTimeout(() => {
        if (store.failNext) {
          tx.error = { name: store.failNext };
          store.failNext = '';
          tx.onabort();
          return;
        }
        for (const [key, record] of ops) {
          if (record) store.records.set(key, record);
          else store.records.delete(key);
        }
        store.transactions++;
        tx.oncomplete();
      });
    }
    return tx;
  }
}

// The program's file system: folders and files in memory, its IDBFS
// reading and writing `store`.
export function fileSystem(store = new Store()) {
  const nodes = new Map([['/', { mode: Dir, mtime: new Date(0) }]]);
  let clock = 1;
  const parent = (p) => p.slice(0, p.lastIndexOf('/')) || '/';
  const noEntry = () => Object.assign(new Error('no such file'), { code: 'ENOENT' });
  const FS = {
    store,
    filesystems: {
      IDBFS: {
        DB_STORE_NAME: 'FILE_DATA',
        getDB: (name, done) => setTimeout(() => done(null, store)),
        syncfs: (mount, populate, done) => {
          FS.wholesale = (FS.wholesale || 0) + 1;
          setTimeout(() => done(null));
        },
      },
    },
    mount() {},
    // Reads the store (populate) or copies the whole folder into it: both
    // counted in `wholesale`; neither done here.
    syncfs: (populate, done) => FS.filesystems.IDBFS.syncfs({}, populate, done),
    stat(p) {
      const n = nodes.get(p);
      if (!n) throw noEntry();
      return { mode: n.mode, mtime: n.mtime, size: n.data ? n.data.length : 0 };
    },
    lstat(p) { return FS.stat(p); },
    isDir: (mode) => mode === Dir,
    isFile: (mode) => mode === File,
    analyzePath: (p) => ({ exists: nodes.has(p) }),
    mkdir(p) {
      if (!nodes.has(parent(p))) throw noEntry();
      nodes.set(p, { mode: Dir, mtime: new Date(clock++) });
    },
    mkdirTree(p) {
      let at = '';
      for (const part of p.split('/').filter(Boolean)) {
        at += `/${part}`;
        if (!nodes.has(at)) FS.mkdir(at);
      }
    },
    readdir(p) {
      if (!nodes.has(p)) throw noEntry();
      return ['.', '..', ...[...nodes.keys()].filter((k) => k !== p && parent(k) === p).map((k) => k.slice(p.length + 1))];
    },
    readFile(p) {
      const n = nodes.get(p);
      if (!n || !n.data) throw noEntry();
      return n.data.slice();
    },
    // As the program writes: opened, written, closed (the close is what
    // the keeper watches).
    writeFile(p, data) {
      if (!nodes.has(parent(p))) throw noEntry();
      const bytes = typeof data === 'string' ? new TextEncoder().encode(data) : new Uint8Array(data);
      nodes.set(p, { mode: File, mtime: new Date(clock++), data: bytes });
      FS.close({ path: p, flags: 1 });
    },
    close() {},
    rename(from, to) {
      const n = nodes.get(from);
      if (!n) throw noEntry();
      nodes.delete(from);
      nodes.set(to, n);
    },
    unlink(p) {
      if (!nodes.delete(p)) throw noEntry();
    },
    rmdir(p) {
      if (!nodes.delete(p)) throw noEntry();
    },
  };
  return FS;
}

// The Web Locks API for one lock: granted in the order asked; ifAvailable
// answers null when it is held or asked for; steal takes it at once, the
// holder's request failing with an AbortError; a signal takes a request
// out of the line. A lock is held until its callback's promise settles.
export class Locks {
  constructor() {
    this.holder = null;
    this.line = [];
  }

  request(name, options, callback) {
    if (typeof options === 'function') [options, callback] = [{}, options];
    return new Promise((resolve, reject) => {
      const req = { callback, resolve, reject };
      if (options.steal) {
        const old = this.holder;
        this.holder = null;
        if (old) old.reject(Object.assign(new Error('stolen'), { name: 'AbortError' }));
        this.grant(req);
      } else if (options.ifAvailable && (this.holder || this.line.length)) {
        Promise.resolve().then(() => callback(null)).then(resolve, reject);
      } else if (!this.holder && !this.line.length) {
        this.grant(req);
      } else {
        this.line.push(req);
        options.signal?.addEventListener('abort', () => {
          const i = this.line.indexOf(req);
          if (i < 0) return;
          this.line.splice(i, 1);
          reject(Object.assign(new Error('aborted'), { name: 'AbortError' }));
        });
      }
    });
  }

  grant(req) {
    this.holder = req;
    const done = () => {
      if (this.holder !== req) return;
      this.holder = null;
      const next = this.line.shift();
      if (next) this.grant(next);
    };
    Promise.resolve().then(() => req.callback({ name: 'lock' })).then(
      (v) => { done(); req.resolve(v); }, (e) => { done(); req.reject(e); });
  }
}

// BroadcastChannels of one name: what one posts, the others hear, later.
export function channels() {
  const members = [];
  return () => {
    const me = {
      onmessage: null,
      postMessage(data) {
        const copy = structuredClone(data);
        for (const m of members) if (m !== me) setTimeout(() => m.onmessage?.({ data: copy }));
      },
    };
    members.push(me);
    return me;
  };
}

export const tick = (ms = 0) => new Promise((r) => setTimeout(r, ms));
