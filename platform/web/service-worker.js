// SPDX-License-Identifier: MIT
// The app's service worker: it keeps the page and the app's files, and
// answers from them, so that the page opens and runs without the network.
// Its cache is named by the build's content: a new build on the server is
// a new worker, which the browser installs on a visit; it takes over at
// once and drops the caches of the builds before it.
'use strict';
const scope = self.registration.scope;
const prefix = 'compleanno ' + scope + ' ';
const cache = prefix + '@COMPLEANNO_VERSION@';
const files = ['index.html', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];
const page = new URL('index.html', scope).href;

self.addEventListener('install', (event) => {
  // Past the browser's HTTP cache: the new build's files, not the old.
  event.waitUntil(caches.open(cache)
    .then((kept) => kept.addAll(files.map((file) => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(prefix) && name !== cache)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  // The scope's own address is the page too.
  const address = request.url.replace(/[?#].*$/, '');
  const wanted = request.mode === 'navigate' && (address === scope || address === page) ? page : request;
  event.respondWith(caches.open(cache)
    .then((kept) => kept.match(wanted))
    .then((found) => found || fetch(request)));
});
