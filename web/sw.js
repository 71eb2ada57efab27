// Keeps the site for use offline. Its cache is named after the build, and
// web/build writes the build and its files in here, so a rebuilt site comes
// with a new worker, which fills a new cache, takes over at once and drops
// the old cache: a page never gets a program from another build.
const BUILD = '@BUILD@';
const FILES = '@FILES@';
const CACHE = 'dosdeck-' + BUILD;
// The page itself and what every program needs first; the rest follows.
const FIRST = FILES.filter((file) => !file.startsWith('programs/') && !file.startsWith('shots/'));

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FIRST)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('dosdeck-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The programs and pictures, fetched when a page says it is idle or while
// the worker runs anyway, never holding up what a page asks for.
let filling = null;
async function fillCache() {
  const cache = await caches.open(CACHE);
  for (const file of FILES) {
    if (!(await cache.match(file))) await cache.add(file).catch(() => {});
  }
}

function isOurs(url) {
  return url.origin === self.location.origin && !url.pathname.endsWith('/sw.js');
}

async function answer(request) {
  const url = new URL(request.url);
  const cache = await caches.open(CACHE);
  // The page and its programs, whatever the query (?program=NAME&...).
  const key = url.pathname.endsWith('/') || url.pathname.endsWith('/index.html')
    ? new URL('index.html', self.registration.scope).href : url.origin + url.pathname;
  const kept = await cache.match(key);
  if (kept) return kept;
  const response = await fetch(request);
  if (response.ok && FILES.some((file) => new URL(file, self.registration.scope).href === key))
    await cache.put(key, response.clone());
  return response;
}

self.addEventListener('message', (event) => {
  if (event.data !== 'keep everything') return;
  filling = filling || fillCache();
  event.waitUntil(filling);
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET' || !isOurs(new URL(event.request.url))) return;
  event.respondWith(answer(event.request));
  filling = filling || fillCache();
  event.waitUntil(filling);
});
