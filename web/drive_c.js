// Drive C: in the browser: a folder of the program's file system whose files
// live in the browser's storage (IndexedDB), shared by every tab of the site.
//
// A file is read from the storage when the program opens it and written back
// when the program closes it, and the tab holds a lock that all tabs share
// from the first open to the last close. So two tabs that append to one file
// both keep what they wrote, and a tab never puts back an old copy of a file
// that another tab has changed since. The storage keeps the layout the
// page's earlier versions used, so files kept then are still there.

const DATABASE = '/drive_c';
const DATABASE_VERSION = 21;
const STORE = 'FILE_DATA';
const LOCK = 'dosdeck drive C:';
const ACCESS_MODE = 3;  // O_RDONLY 0, O_WRONLY 1, O_RDWR 2

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

function openDatabase() {
  const opening = indexedDB.open(DATABASE, DATABASE_VERSION);
  opening.onupgradeneeded = () => {
    const db = opening.result;
    if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE).createIndex('timestamp', 'timestamp');
  };
  return request(opening);
}

function finished(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = resolve;
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error);
  });
}

function under(path, root) {
  return path === root || path.startsWith(root + '/');
}

function sameBytes(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// One lock for all tabs; within the tab it is taken once however many files
// are open, and given back once the last is closed and its storage work done.
class SharedLock {
  constructor() {
    this.holders = 0;
    this.held = null;
    this.release = null;
  }

  // True when the tab has just come to hold it.
  async take() {
    this.holders += 1;
    const fresh = !this.held;
    if (fresh) {
      this.held = new Promise((granted) => {
        if (!navigator.locks) {
          granted();
          return;
        }
        navigator.locks.request(LOCK, () => new Promise((release) => {
          this.release = release;
          granted();
        }));
      });
    }
    await this.held;
    return fresh;
  }

  drop() {
    this.holders = Math.max(0, this.holders - 1);
  }

  giveIfUnused() {
    if (this.holders > 0 || !this.held) return;
    const release = this.release;
    this.held = null;
    this.release = null;
    if (release) release();
  }
}

export class DriveC {
  // Starts reading the storage at once, while the program is still loading.
  constructor(root) {
    this.FS = null;
    this.root = root;
    this.db = null;
    this.lock = new SharedLock();
    this.seen = new Map();      // path -> timestamp of the copy this tab last read or wrote
    this.open = new Map();      // fd -> { path, writing, before }: the program's open files
    this.written = new Map();   // path -> bytes: what this run wrote or changed
    this.pending = Promise.resolve();
    this.kept = false;
    this.stored = this.connect();
  }

  async connect() {
    try {
      this.db = await openDatabase();
      const entries = await this.readAll();
      this.kept = true;
      return entries;
    } catch (error) {
      this.db = null;
      this.problem = String(error && error.message ? error.message : error);
      return [];
    }
  }

  // Before the program starts: the drive's folder in the program's file
  // system, with every file in storage. False when the browser keeps
  // nothing (the drive lives as long as the page).
  async load(FS) {
    this.FS = FS;
    FS.mkdirTree(this.root);
    this.place(await this.stored);
    this.stored = null;
    return this.kept;
  }

  holds(path) {
    return under(path, this.root);
  }

  // The program's open(): under the lock, with the storage's copy in place first.
  // The file descriptor, or a negative errno.
  async openFile(path, flags, mode) {
    const fresh = await this.lock.take();
    try {
      if (fresh) await this.refresh();
      const stream = this.FS.open(path, flags, mode);
      const writing = (flags & ACCESS_MODE) !== 0;
      this.open.set(stream.fd, { path: stream.path, writing, before: writing ? this.bytesOf(stream.path) : null });
      return stream.fd;
    } catch (error) {
      this.unlockAfter(Promise.resolve());
      if (error && typeof error.errno === 'number') return -error.errno;
      throw error;
    }
  }

  // The program's close() of a file descriptor: what changed goes back to the storage.
  closed(fd) {
    const file = this.open.get(fd);
    if (!file) return;
    this.open.delete(fd);
    this.unlockAfter(file.writing ? this.keep(file) : Promise.resolve());
  }

  // The program's rename(), unlink() or rmdir() where a name is on drive C:,
  // made under the lock once the files closed before are stored. 0, or a
  // negative errno.
  async changeFile(operation, [from, to]) {
    const fresh = await this.lock.take();
    let stored = Promise.resolve();
    try {
      await this.pending;
      if (fresh) await this.refresh();
      if (operation === 'rename') this.FS.rename(from, to);
      else if (operation === 'unlink') this.FS.unlink(from);
      else this.FS.rmdir(from);
      if (from !== to) stored = this.carry(from, to);
      return 0;
    } catch (error) {
      if (error && typeof error.errno === 'number') return -error.errno;
      throw error;
    } finally {
      this.unlockAfter(stored);
    }
  }

  // When the program has ended: the files it left open are kept as they are
  // now, or, for a program halted halfway, left in storage as they were.
  async settle(keepOpenFiles) {
    for (const [fd, file] of [...this.open]) {
      if (keepOpenFiles) {
        this.closed(fd);
      } else {
        this.open.delete(fd);
        this.unlockAfter(Promise.resolve());
      }
    }
    await this.pending;
  }

  unlockAfter(work) {
    this.lock.drop();
    this.pending = this.pending.then(() => work).catch((error) => {
      this.problem = String(error && error.message ? error.message : error);
    }).then(() => this.lock.giveIfUnused());
  }

  async keep(file) {
    const bytes = this.bytesOf(file.path);
    if (!bytes || sameBytes(bytes, file.before)) return;
    this.written.set(file.path, bytes);
    if (!this.db) return;
    const timestamp = new Date();
    const entry = { timestamp, mode: this.FS.stat(file.path).mode, contents: bytes };
    const transaction = this.db.transaction(STORE, 'readwrite');
    transaction.objectStore(STORE).put(entry, file.path);
    await finished(transaction);
    this.seen.set(file.path, timestamp.getTime());
  }

  // The storage after a rename or a removal: nothing is kept under the old
  // name, nor under the new one but what the rename put there, all in one
  // transaction, so a file replaced is either the old one or the new one,
  // whole. Files moved onto drive C: count as written by this run.
  async carry(from, to) {
    const gone = (path) => under(path, from) || (to !== undefined && under(path, to));
    const arrived = to !== undefined && this.holds(to) ? this.filesUnder(to) : [];
    for (const file of this.open.values()) {
      if (to !== undefined && under(file.path, from)) file.path = to + file.path.slice(from.length);
    }
    for (const path of [...this.written.keys()]) if (gone(path)) this.written.delete(path);
    for (const path of [...this.seen.keys()]) if (gone(path)) this.seen.delete(path);
    const entries = arrived.map((path) => [path, this.bytesOf(path)]);
    for (const [path, bytes] of entries) this.written.set(path, bytes);
    if (!this.db) return;
    const keys = await request(this.db.transaction(STORE, 'readonly').objectStore(STORE).getAllKeys());
    const timestamp = new Date();
    const transaction = this.db.transaction(STORE, 'readwrite');
    const store = transaction.objectStore(STORE);
    for (const key of keys) if (gone(key)) store.delete(key);
    for (const [path, contents] of entries) store.put({ timestamp, mode: this.FS.stat(path).mode, contents }, path);
    await finished(transaction);
    for (const [path] of entries) this.seen.set(path, timestamp.getTime());
  }

  // Every file at or below path in the program's file system.
  filesUnder(path) {
    const mode = this.FS.stat(path).mode;
    if (this.FS.isFile(mode)) return [path];
    if (!this.FS.isDir(mode)) return [];
    return this.FS.readdir(path).filter((name) => name !== '.' && name !== '..')
      .flatMap((name) => this.filesUnder(path + '/' + name));
  }

  bytesOf(path) {
    try {
      return this.FS.isFile(this.FS.stat(path).mode) ? this.FS.readFile(path) : null;
    } catch {
      return null;
    }
  }

  async readAll() {
    const store = this.db.transaction(STORE, 'readonly').objectStore(STORE);
    const [paths, entries] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
    return paths.map((path, i) => [path, entries[i]]);
  }

  // Every file the storage holds that this tab has not seen in that version;
  // a file this tab had seen that another tab has since renamed or removed
  // goes here too, unless the program has it open.
  async refresh() {
    if (!this.db) return;
    const entries = await this.readAll();
    const kept = new Set(entries.map(([path]) => path));
    const open = new Set([...this.open.values()].map((file) => file.path));
    for (const path of [...this.seen.keys()]) {
      if (kept.has(path) || open.has(path)) continue;
      this.seen.delete(path);
      try {
        this.FS.unlink(path);
      } catch {
        // already gone from this tab as well
      }
    }
    this.place(entries);
  }

  place(entries) {
    for (const [path, entry] of entries) {
      if (!this.holds(path)) continue;
      if (this.FS.isDir(entry.mode)) {
        this.FS.mkdirTree(path);
        continue;
      }
      const version = new Date(entry.timestamp).getTime();
      if (this.seen.get(path) === version) continue;
      this.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      this.FS.writeFile(path, entry.contents);
      this.seen.set(path, version);
    }
  }
}
