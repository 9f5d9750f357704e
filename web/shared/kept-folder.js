// @ts-check
// The system folder as both pages hold it, in one place: mounted in the
// program's file system and read from the browser's storage once this tab
// holds it, its writes kept file by file from the program's start (the
// Keeper), held by one tab at a time and handed over (Tabs), let go for a
// while and taken back (the studio, while the player plays in its frame).
import { Keeper, Tabs } from './keep.js';

export class KeptFolder {
  // dir: the mounted folder; who: the page, as its warnings name it.
  /**
   * @param {string} dir
   * @param {{who?: string, tabs?: Tabs}} [options]
   */
  constructor(dir, { who = 'hopscape', tabs = new Tabs() } = {}) {
    this.dir = dir;
    this.who = who;
    this.tabs = tabs;
    /** @type {Keeper | null} */
    this.keeper = null;
    this.keeping = false;  // a write the program waits for is under way
  }

  // Another tab asked for the folder (asked: true; what this tab wrote is
  // to be stored first) or took it (false: nothing more of this tab's is).
  /** @param {(asked: boolean) => unknown} standStill */
  onStandStill(standStill) {
    this.tabs.onHandOver = async () => { await standStill(true); };
    this.tabs.onTakenOver = () => { standStill(false); };
  }

  // In the program's preRun: the folder is mounted, and read once this tab
  // holds it (another tab may be writing it until then); the program starts
  // after that. onWaiting(takeOver): another tab holds it; onHeld(): this
  // one does now, the folder not yet read; onRead(FS): read.
  /**
   * @param {HopscapeModule} m
   * @param {{onWaiting: (takeOver: () => Promise<void>) => void, onHeld?: () => void,
   *          onRead?: (FS: HopscapeFS) => void}} hooks
   */
  mount(m, { onWaiting, onHeld = () => {}, onRead = () => {} }) {
    const FS = m.FS;
    FS.mkdirTree(this.dir);
    FS.mount(FS.filesystems.IDBFS, {}, this.dir);
    m.addRunDependency('system-folder');
    this.tabs.claim(onWaiting).then(() => {
      onHeld();
      FS.syncfs(true, (err) => {
        if (err) console.warn(`${this.who}: the stored system folder cannot be read:`, err);
        onRead(FS);
        m.removeRunDependency('system-folder');
      });
    });
  }

  // Once the program has started: what it writes, renames or removes under
  // the folder from now on is kept (hooks: the Keeper's).
  /**
   * @param {HopscapeFS} FS
   * @param {ConstructorParameters<typeof Keeper>[2]} hooks
   */
  keep(FS, hooks) {
    const keeper = new Keeper(FS, this.dir, hooks);
    keeper.watch();
    this.keeper = keeper;
    // The program's fsync would have the file system copy the whole folder
    // to the browser's storage, older files over newer ones and deleting
    // what this tab lacks: it waits for this tab's own writes instead.
    const IDBFS = FS.filesystems.IDBFS;
    const wholesale = IDBFS.syncfs;
    IDBFS.syncfs = (/** @type {unknown} */ mount, /** @type {boolean} */ populate,
      /** @type {(err: unknown) => void} */ done) => {
      if (populate) wholesale.call(IDBFS, mount, populate, done);
      else this.waitedWrite().then(() => done(null));
    };
    return keeper;
  }

  // A write the program waits for (its pass's files, its fsync): resolves
  // once every change made before it is stored or reported.
  waitedWrite() {
    if (!this.keeper) return Promise.resolve();
    this.keeping = true;
    return this.keeper.write().catch((err) => console.warn(`${this.who}:`, err))
      .finally(() => { this.keeping = false; });
  }

  // A page being hidden may be closed next: anything left, and any write
  // that failed, is tried then. before(): false when not now (it may store
  // what is being typed first).
  retryWhenHidden(before = () => true) {
    for (const [target, type] of /** @type {[EventTarget, string][]} */ (
      [[document, 'visibilitychange'], [window, 'pagehide']])) {
      target.addEventListener(type, () => {
        if (!this.keeper || (type !== 'pagehide' && document.visibilityState !== 'hidden')) return;
        if (before()) this.keeper.retry();
      });
    }
  }

  // This tab stands still. Asked for the folder, it stores what it wrote
  // first; taken from it, it writes nothing more (the tab that took the
  // folder may have written the same files since).
  /** @param {boolean} asked */
  async standStill(asked) {
    if (!this.keeper) return;
    if (!asked) this.keeper.allowed = false;
    await this.keeper.stop();
  }

  // Lets the folder go for a while: what is written is stored, then nothing
  // more until takeBack().
  async letGo() {
    if (this.keeper) {
      await this.keeper.write();
      this.keeper.allowed = false;
    }
    this.tabs.release();
  }

  // Waits in line for the folder again (onWaiting as for mount); resolves
  // once this tab holds it. Writes go on only with resume(): the page first
  // checks that nothing changed while it did not hold the folder.
  /** @param {(takeOver: () => Promise<void>) => void} onWaiting */
  takeBack(onWaiting) {
    return this.tabs.claim(onWaiting);
  }

  resume() {
    if (this.keeper) this.keeper.allowed = true;
  }

  // Whether the files under `folder` here are the ones stored, all of them
  // and byte for byte, with nothing waiting to be written: nothing changed
  // here, or there, while this tab did not hold the folder.
  /**
   * @param {string} folder
   * @param {string[]} here the paths of the files under it here
   * @param {(path: string) => Uint8Array} read
   */
  async storedAsHere(folder, here, read) {
    if (!this.keeper || this.keeper.pending) return false;
    let stored;
    try {
      stored = await this.keeper.storedUnder(folder);
    } catch (err) {
      console.warn(`${this.who}: the stored folder cannot be read:`, err);
      return false;
    }
    if (here.length !== [...stored.values()].filter((r) => r.contents).length) return false;
    for (const path of here) {
      const record = stored.get(path);
      if (!record || !record.contents) return false;
      const a = read(path), b = new Uint8Array(record.contents);
      if (a.length !== b.length || a.some((v, i) => v !== b[i])) return false;
    }
    return true;
  }
}
