// @ts-check
// The system folder kept in the browser's storage, file by file, by one tab
// at a time.
//
// Keeper: what the program writes, renames or removes in the system folder
// goes to IndexedDB (the database and records emscripten's IDBFS reads at
// start, so a page keeps what an older one stored) as that one file: a file
// is replaced only by this tab's newer write of it and deleted only when the
// program deleted it. Nothing is ever copied back wholesale.
//
// Tabs: the Web Locks API gives one tab the system folder; another tab of
// the site waits with a button that asks the first one to store its files
// and stand still (BroadcastChannel), then takes over.

const LockName = 'hopscape-system-folder';
const AskTimeoutMs = 5000;  // a tab that does not answer (frozen, busy) is taken over anyway

// ---- Keeper ----------------------------------------------------------------
class Keeper {
  // FS: the program's file system; dir: the mounted folder (its IDBFS
  // database has the same name); onFailed(names, why) / onKept(): what
  // the page shows; held(path): true for a path never stored.
  /**
   * @param {HopscapeFS} FS
   * @param {string} dir
   * @param {{onKept?: (paths: string[], allKept: boolean) => void,
   *          onFailed?: (names: string[], why: string) => void,
   *          onFirstSave?: () => void, held?: ((path: string) => boolean) | null}} hooks
   */
  constructor(FS, dir, { onKept, onFailed, onFirstSave, held }) {
    this.FS = FS;
    this.dir = dir;
    this.IDBFS = FS.filesystems.IDBFS;
    this.dirty = new Set();    // paths changed since their last write
    this.failed = new Set();   // paths whose last write failed
    this.running = null;       // the write under way
    this.queued = null;        // the one after it
    this.allowed = true;       // false once this tab stands still
    this.onKept = onKept || (() => {});
    this.onFailed = onFailed || (() => {});
    this.onFirstSave = onFirstSave || (() => {});
    this.savesKept = 0;        // completed writes that held a save
    this.held = held || (() => false);
  }

  inside(path) { return typeof path === 'string' && path.startsWith(this.dir + '/'); }

  // A path the program wrote, renamed or removed.
  touch(path) {
    if (!this.inside(path) || this.held(path)) return;
    this.dirty.add(path);
    // Written as soon as the program hands control back to the page.
    Promise.resolve().then(() => this.write());
  }

  get pending() { return this.dirty.size > 0 || this.running !== null; }

  // Every file closed after writing, renamed or removed under the folder.
  watch() {
    const FS = this.FS;
    const keeper = this;
    const close = FS.close;
    FS.close = function (stream, ...rest) {
      const wrote = stream && (stream.flags & 3) !== 0 && keeper.inside(stream.path);
      const r = close.call(this, stream, ...rest);
      if (wrote) keeper.touch(stream.path);
      return r;
    };
    const rename = FS.rename;
    FS.rename = function (from, to, ...rest) {
      const r = rename.call(this, from, to, ...rest);
      keeper.touch(from);
      keeper.touch(to);
      return r;
    };
    for (const name of ['unlink', 'rmdir', 'mkdir']) {
      const original = FS[name];
      FS[name] = function (path, ...rest) {
        const r = original.call(this, path, ...rest);
        keeper.touch(path);
        return r;
      };
    }
  }

  // Resolves when every change made before the call is stored (or has
  // failed and been reported): to whether nothing is left unkept. A write
  // under way may have missed some: then one more follows it.
  write() {
    if (!this.running) {
      this.running = this.writeNow().finally(() => { this.running = null; });
      return this.running;
    }
    if (!this.queued) {
      this.queued = this.running.then(() => {
        this.queued = null;
        return this.write();
      });
    }
    return this.queued;
  }

  // Also the writes that failed before: on the page being hidden, say.
  retry() {
    for (const p of this.failed) this.dirty.add(p);
    return this.write();
  }

  // Each changed path as it is now: a file or a folder is put, a path
  // that is gone is deleted. One transaction: all of it is kept or none.
  async writeNow() {
    if (!this.allowed || this.dirty.size === 0) return this.failed.size === 0;
    const paths = [...this.dirty].sort();
    this.dirty.clear();
    const records = new Map();  // path -> record, or null to delete
    for (const path of paths) {
      records.set(path, this.recordOf(path));
      // A file's folders come with it: the start reads them first.
      for (let d = path.slice(0, path.lastIndexOf('/')); this.inside(d); d = d.slice(0, d.lastIndexOf('/'))) {
        if (!records.has(d)) records.set(d, this.recordOf(d));
      }
    }
    const saves = paths.filter((p) => /\.sav$/i.test(p) && records.get(p));
    try {
      await this.transaction(records);
    } catch (err) {
      for (const p of paths) this.failed.add(p);
      // A temporary file that is gone was never worth keeping: only what
      // the program keeps is named.
      const names = paths.filter((p) => records.get(p) && this.FS.analyzePath(p).exists &&
                                        !/\.tmp$/.test(p)).map((p) => p.slice(this.dir.length + 1));
      this.onFailed(names.length ? names : paths.map((p) => p.slice(this.dir.length + 1)),
                    (err && (err.name || err.message)) || String(err));
      return false;
    }
    for (const p of paths) this.failed.delete(p);
    if (saves.length) {
      this.savesKept++;
      if (this.savesKept === 1) this.onFirstSave();
    }
    this.onKept(paths, this.failed.size === 0);
    return this.failed.size === 0;
  }

  // The record IDBFS keeps for a path, or null when there is none now.
  recordOf(path) {
    const FS = this.FS;
    let st;
    try {
      st = FS.stat(path);
    } catch (e) {
      return null;
    }
    if (FS.isDir(st.mode)) return { timestamp: st.mtime, mode: st.mode };
    if (!FS.isFile(st.mode)) return null;
    // A copy: the program may write the file again while this is stored.
    return { timestamp: st.mtime, mode: st.mode, contents: FS.readFile(path) };
  }

  transaction(records) {
    return new Promise((resolve, reject) => {
      this.IDBFS.getDB(this.dir, (err, db) => {
        if (err) return reject(err);
        let tx;
        try {
          tx = db.transaction([this.IDBFS.DB_STORE_NAME], 'readwrite');
        } catch (e) {
          return reject(e);
        }
        tx.oncomplete = () => resolve();
        tx.onabort = () => reject(tx.error || new Error('AbortError'));
        tx.onerror = (e) => e.preventDefault();  // the abort that follows reports it
        try {
          const store = tx.objectStore(this.IDBFS.DB_STORE_NAME);
          for (const [path, record] of records) {
            if (record) store.put(record, path);
            else store.delete(path);
          }
          if (tx.commit) tx.commit();
        } catch (e) {
          try { tx.abort(); } catch (e2) { /* already ended */ }
          reject(e);
        }
      });
    });
  }

  // What the browser's storage holds under a folder now, as another tab
  // may have left it: path -> record ({timestamp, mode, contents?}).
  storedUnder(dir) {
    return new Promise((resolve, reject) => {
      this.IDBFS.getDB(this.dir, (err, db) => {
        if (err) return reject(err);
        const out = new Map();
        let request;
        try {
          // '0' is the character after '/': every path below the folder.
          const range = IDBKeyRange.bound(`${dir}/`, `${dir}0`, false, true);
          request = db.transaction([this.IDBFS.DB_STORE_NAME], 'readonly')
            .objectStore(this.IDBFS.DB_STORE_NAME).openCursor(range);
        } catch (e) {
          return reject(e);
        }
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const cursor = request.result;
          if (!cursor) return resolve(out);
          out.set(cursor.key, cursor.value);
          cursor.continue();
        };
      });
    });
  }

  // The tab stands still: what is written is stored, then nothing more.
  async stop() {
    await this.write();
    this.allowed = false;
  }
}

// ---- One tab at a time -----------------------------------------------------
// claim(onWaiting): resolves once this tab holds the system folder. While
// another tab holds it, onWaiting(playHere) is called; playHere() asks that
// tab to store its files and stand still, then takes over. onTakenOver is
// called (once) when another tab took the folder from this one.
class Tabs {
  // locks and channel: the browser's (Web Locks, a BroadcastChannel of the
  // lock's name) unless given; null where there is none.
  /**
   * @param {{locks?: LockManager | null, channel?: BroadcastChannel | null, askTimeoutMs?: number}} [meeting]
   */
  constructor({ locks, channel, askTimeoutMs = AskTimeoutMs } = {}) {
    this.id = `${Date.now()}-${Math.random().toString(36).slice(2)}`;
    this.channel = channel !== undefined ? channel
      : typeof BroadcastChannel === 'function' ? new BroadcastChannel(LockName) : null;
    this.locks = locks !== undefined ? locks : (typeof navigator === 'object' && navigator.locks) || null;
    this.askTimeoutMs = askTimeoutMs;
    this.state = 'claiming';  // 'waiting' | 'playing' | 'stood-still'
    this.onHandOver = async () => {};  // stores the files and stands still
    this.onTakenOver = () => {};
    this.answered = null;     // resolves when the holder says it stands still
    if (this.channel) this.channel.onmessage = (e) => this.heard(e.data || {});
  }

  heard(msg) {
    if (msg.type === 'hand-over' && this.state === 'playing') {
      this.state = 'handing-over';
      this.onHandOver().finally(() => {
        this.state = 'stood-still';
        this.channel.postMessage({ type: 'stood-still', to: msg.from });
      });
    } else if (msg.type === 'stood-still' && msg.to === this.id && this.answered) {
      this.answered();
    }
  }

  // The lock's callback: held until released (or taken).
  hold(resolve) {
    return (lock) => {
      if (!lock) return null;
      this.state = 'playing';
      resolve();
      // Until the tab goes, another takes it, or it lets it go.
      return new Promise((r) => { this.letGo = r; });
    };
  }

  // Lets the folder go for a while (the studio, while the player plays in
  // its frame); claim() waits in line for it again.
  release() {
    if (this.letGo) this.letGo();
    this.letGo = null;
    this.state = 'released';
  }

  claim(onWaiting) {
    if (!this.locks) {  // no way to meet the other tabs: play as before
      this.state = 'playing';
      return Promise.resolve();
    }
    return new Promise((resolve) => {
      const got = this.hold(resolve);
      const taken = (err) => {
        if (err && err.name === 'AbortError' && this.state !== 'waiting') this.takenOver();
      };
      this.locks.request(LockName, { ifAvailable: true }, (lock) => {
        if (lock) return got(lock);
        // Another tab plays. This one waits in line: it plays when that
        // tab is closed, or when asked to play here.
        this.state = 'waiting';
        const line = new AbortController();
        this.locks.request(LockName, { signal: line.signal }, got).catch(taken);
        onWaiting(async () => {
          this.channel?.postMessage({ type: 'hand-over', from: this.id });
          await Promise.race([
            new Promise((r) => { this.answered = r; }),
            new Promise((r) => setTimeout(r, this.channel ? this.askTimeoutMs : 0)),
          ]);
          this.answered = null;
          if (this.state !== 'waiting') return;
          line.abort();
          this.locks.request(LockName, { steal: true }, got).catch(taken);
        });
        return null;
      }).catch(taken);
    });
  }

  takenOver() {
    if (this.state === 'stood-still') return;
    this.state = 'stood-still';
    this.onTakenOver();
  }
}

export { Keeper, Tabs, LockName };
