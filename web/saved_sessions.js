// The sessions left unfinished, one a program, kept in IndexedDB so that a
// program's page opened again can play its session on from where it stopped.
// Each is the session's recording as a script; writes and removals are done
// in the order they were asked for.
const DATABASE = 'dosdeck-sessions';
const STORE = 'unfinished';

function request(operation) {
  return new Promise((resolve, reject) => {
    operation.onsuccess = () => resolve(operation.result);
    operation.onerror = () => reject(operation.error);
  });
}

function openDatabase() {
  const opening = indexedDB.open(DATABASE, 1);
  opening.onupgradeneeded = () => opening.result.createObjectStore(STORE);
  return request(opening);
}

export class SavedSessions {
  constructor() {
    this.database = null;
    this.queue = Promise.resolve();
  }

  // The saved script of the program, or null.
  load(name) {
    return this.then((store) => request(store.get(name)), 'readonly').then((script) => script ?? null);
  }

  save(name, script) {
    return this.then((store) => request(store.put(script, name)));
  }

  drop(name) {
    return this.then((store) => request(store.delete(name)));
  }

  then(operation, mode = 'readwrite') {
    const done = this.queue.then(async () => {
      this.database ??= await openDatabase();
      const transaction = this.database.transaction(STORE, mode);
      const result = await operation(transaction.objectStore(STORE));
      // Written only once the transaction is complete, which a reload must wait for.
      await new Promise((resolve, reject) => {
        transaction.oncomplete = resolve;
        transaction.onerror = () => reject(transaction.error);
        transaction.onabort = () => reject(transaction.error);
      });
      return result;
    });
    // One failure does not hold the later ones back; the caller sees it.
    this.queue = done.catch(() => {});
    return done;
  }
}
