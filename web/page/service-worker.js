// Keeps the site's files so that after one visit the page loads and plays with no network.
//
// Every file of one build is kept together in a cache named after the build's content (the
// build writes the name and the list below), and the page is served from that cache alone, so
// a page never mixes two builds' files. A new build is a new name, so this script's bytes
// change: the browser finds that when it checks for an update (at every visit, past any HTTP
// cache), installs the new build's files fresh from the network, takes over at once and drops
// the old cache; the page then reloads itself into the new build if it was not yet touched
// (offline.js). A build is never masked by an older one's cache.
//
// The Earth is kept at the sizes this device fetched it at, not at all four: the page tells
// which it drew on the first visit (before this worker saw its requests), and any other size
// fetched later is kept as it comes.
const kBuild = 'BUILD';
const kFiles = [];

const kPrefix = 'quindaro-';
const kCache = kPrefix + kBuild;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // Past the HTTP cache, which could still hold the previous build's files.
    await cache.addAll(kFiles.map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(kPrefix) && name !== kCache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

function isPicture(url) {
  return url.origin === self.location.origin &&
      url.pathname.startsWith(new URL('pictures/', self.registration.scope).pathname);
}

async function keep(cache, request) {
  const response = await fetch(request);
  if (response.ok) await cache.put(request, response.clone());
  return response;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    // The page's address may carry a seed; the page itself is the same file.
    const kept = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    if (kept) return kept;
    if (isPicture(url)) return keep(cache, request);
    return fetch(request);
  })());
});

self.addEventListener('message', (event) => {
  const pictures = (event.data && event.data.keep) || [];
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    for (const address of pictures) {
      const url = new URL(address, self.registration.scope);
      if (isPicture(url) && !(await cache.match(url))) await keep(cache, url);
    }
  })());
});
