// The host's script interface as the page uses it: present in the desktop build
// only, where each member forwards to one host service.

/** A folder entry of fs.readDir; a file the host could not read has no size. */
interface HostDirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  size?: number;
  mtime?: number;
}

/** A newer version the update service found; its install names the check that found it. */
interface HostUpdate {
  version: string;
  currentVersion?: string;
  date?: string;
  body?: string;
  downloadAndInstall(): Promise<void>;
}

interface HostApi {
  core?: { invoke(command: string, args?: object): Promise<any> };
  fs?: {
    readDir(path: string): Promise<HostDirEntry[]>;
    readFile(path: string, range?: { offset?: number; length?: number; maxBytes?: number }): Promise<Uint8Array | ArrayBuffer>;
    readTextFile(path: string, options?: { maxBytes?: number }): Promise<string>;
    writeTextFile(path: string, text: string): Promise<void>;
    exists(path: string): Promise<boolean>;
    mkdir(path: string, options?: { recursive?: boolean }): Promise<void>;
    copyFile(from: string, to: string): Promise<void>;
    remove(path: string): Promise<void>;
  };
  dialog?: {
    open(options: { directory?: boolean; multiple?: boolean; title?: string }): Promise<string | string[] | null>;
    saveText(text: string, options: { defaultName?: string; title?: string }): Promise<string | null>;
    ask(text: string, options: { title?: string; kind?: 'info' | 'warning' }): Promise<boolean>;
    message(text: string, options: { title?: string; kind?: 'info' | 'warning' }): Promise<void>;
  };
  metadata?: { jpegHeads(paths: string[]): Promise<Uint8Array>; rawPreview?(path: string): Promise<Uint8Array> };
  image?: {
    render(path: string, options: HostRenderOptions): Promise<HostImage>;
    renderBytes(bytes: ArrayBuffer, options: HostRenderOptions): Promise<HostImage>;
    keep?(tickets: string[]): Promise<void>;
  };
  opener?: object;
  shell?: object;
  /** Present only in a build with an update key. */
  updater?: { check(): Promise<HostUpdate | null> };
  process?: { relaunch(): Promise<void> };
  window?: object;
  app?: { getName(): Promise<string>; getVersion(): Promise<string> };
  /** A position in logical pixels, as the window's setPosition takes it. */
  dpi?: { LogicalPosition: new (x: number, y: number) => { type: 'Logical'; x: number; y: number } };
}

/** A render's output width, JPEG quality (0-1), orientation given in place of the file's own tag, and the rectangle of the upright picture to take. */
interface HostRenderOptions {
  width: number;
  quality?: number;
  orientation?: number;
  crop?: { x: number; y: number; width: number; height: number };
  /** The photo the render is for: a later keep() without it stops the render. */
  ticket?: string;
  /** False for work ahead of need, which never takes the last free decode worker. */
  shown?: boolean;
}

/** A JPEG the host rendered, `width` × `height` pixels. */
interface HostImage {
  jpeg: Uint8Array<ArrayBuffer>;
  width: number;
  height: number;
}

declare const __HOST__: HostApi | undefined;

// The folder picker of the browsers that have one.
interface Window {
  showDirectoryPicker(options?: { mode?: 'read' | 'readwrite' }): Promise<FileSystemDirectoryHandle>;
}
