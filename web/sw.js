// Keeps the player and the games once opened, so that the page plays
// without a network. Written by the build (cmake/web-worker.cmake): the
// cache's name changes with every build, and a new worker deletes the old
// caches once it takes over.
'use strict';

const Build = '@HOPSCAPE_BUILD@';
const Player = `hopscape-player-${Build}`;  // the site's own files, this build's
const Games = 'hopscape-games';               // games fetched from the server
const PlayerFiles = ['./', @HOPSCAPE_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(Promise.all([
    caches.open(Player)
      .then((cache) => cache.addAll(PlayerFiles.map((f) => new Request(f, { cache: 'reload' })))),
    // The list of games, where a host has one, for a start without network.
    caches.open(Games).then((cache) => cache.add(new Request('games.json', { cache: 'reload' })))
      .catch(() => {}),
  ]).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((n) => n.startsWith('hopscape-player-') && n !== Player)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The player's files from this build's cache; everything else (games, their
// list) from the network first, kept for a later visit without one.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const player = await caches.open(Player);
    const kept = await player.match(request, { ignoreSearch: request.mode === 'navigate' });
    if (kept) return kept;
    const games = await caches.open(Games);
    try {
      const response = await fetch(request);
      if (response.ok) await games.put(request, response.clone());
      return response;
    } catch (err) {
      const old = await games.match(request);
      if (old) return old;
      throw err;
    }
  })());
});
