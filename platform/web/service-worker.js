// Keeps the page, its manifest and its icons for use offline, in a cache named by the build
// (by a hash of the files), so that a new build installs beside the old one and deletes it. The
// page itself is asked of the network first and taken from the cache only when the network
// fails: opened online, the page is always the host's newest.
'use strict';

const cachePrefix = 'vestrel-quadrin-';
const cacheName = cachePrefix + '@VERSION@';
// The build writes the list in place of the mark.
// clang-format off
const files = [@FILES@];
// clang-format on

self.addEventListener('install', (event) => {
  const fresh = files.map((file) => new Request(file, {cache: 'reload'}));
  event.waitUntil(
      caches.open(cacheName).then((cache) => cache.addAll(fresh)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  const old = (name) => name.startsWith(cachePrefix) && name !== cacheName;
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter(old).map((n) => caches.delete(n))))
                      .then(() => self.clients.claim()));
});

// Offline, any address of the page (the folder, index.html, with a query) is the one page kept.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    const kept = () => caches.match('./').then((page) => page || Response.error());
    event.respondWith(fetch(request.url, {cache: 'no-cache'}).catch(kept));
    return;
  }
  const fetched = () => fetch(request);
  event.respondWith(caches.match(request, {ignoreSearch: true}).then((kept) => kept || fetched()));
});
