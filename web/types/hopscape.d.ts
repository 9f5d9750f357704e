// What the page's modules meet outside themselves: the program's own
// script (hopscape.js, emscripten's output, a classic script loaded before
// them) and the hooks the browser tests read and set on the window.

/** The program's file system (emscripten's FS), as far as the pages use it. */
interface HopscapeFS {
  [name: string]: any;
  filesystems: { IDBFS: any; [name: string]: any };
  readFile(path: string, options?: { encoding?: string }): Uint8Array;
  writeFile(path: string, data: string | ArrayBufferView): void;
  mkdirTree(path: string): void;
  readdir(path: string): string[];
  stat(path: string): { mode: number; mtime: Date; size: number };
  lstat(path: string): { mode: number; mtime: Date; size: number };
  isFile(mode: number): boolean;
  isDir(mode: number): boolean;
  analyzePath(path: string): { exists: boolean };
  unlink(path: string): void;
  rmdir(path: string): void;
  mount(type: any, options: object, path: string): void;
  syncfs(populate: boolean, done: (err: unknown) => void): void;
}

/** The program once made (createHopscape's module). */
interface HopscapeModule {
  [name: string]: any;
  FS: HopscapeFS;
  ENV: { [name: string]: string };
  ccall(name: string, returns: string | null, types: string[], args: unknown[]): any;
  UTF8ToString(pointer: number): string;
  _free(pointer: number): void;
  callMain(args: string[]): void;
  addRunDependency(id: string): void;
  removeRunDependency(id: string): void;
}

/** Makes the program: hopscape.js. */
declare function createHopscape(config: { [name: string]: any }): Promise<HopscapeModule>;

interface Window {
  /** What the browser tests read of the pages. */
  hopscapeTest: any;
  studioTest: any;
  hopscapeTexts: any;
  hopscapeMusic: any;
  hopscapeTouch: any;
  /** A browser test's plan, set before the player's page runs. */
  hopscapeTestPlan?: any;
  webkitAudioContext?: typeof AudioContext;
  /** The synthesizer's scripts: FluidSynth's module and js-synthesizer. */
  Module?: any;
  JSSynth?: any;
}
