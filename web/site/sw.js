// Keeps the page working offline. On install it stores every file of the site in a cache
// named by the site's build and answers the page's requests from there, the network only
// for what the cache lacks. A new build installs beside the old one and waits until the
// page asks for it (its update notice) or no page of the old one is open; once active it
// deletes the caches of older builds.

// Written by the build (scripts/web_site.py): the version, the build and the files kept.
const SITE = { version: '', build: '', files: [] };
// Named by the scope as well: copies of the page at other paths of the same host keep
// their own caches.
const PREFIX = `kwm-page ${self.registration.scope} `;
const CACHE = PREFIX + SITE.build;

self.addEventListener('install', (event) => {
  // Past the browser's HTTP cache: this build's files, never an older copy.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(SITE.files.map((file) => new Request(file, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page's Reload button: this waiting build takes over now.
self.addEventListener('message', (event) => {
  if (event.data === 'activate') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page's address with a query (?midi=none) is still the page.
    return (await cache.match(request, { ignoreSearch: true })) || fetch(request);
  })());
});
