// Keeps the player and the games once opened, so that the page plays
// without a network. Written by the build (cmake/web-worker.cmake): the
// cache's name changes with every build, and a new worker deletes the old
// caches once it takes over.
//
// The page registers the worker once its first picture shows, so the
// browser already holds what the page fetched: the worker takes that copy
// (checked against the build's digest) instead of fetching each file again,
// and the page names what it fetched before the worker answered for it.
// A cache that cannot be written (a full quota) never holds up an answer.
'use strict';

const Build = '@HOPSCAPE_BUILD@';
// The site's files: name -> [SHA-256, kept at install].
const Files = {@HOPSCAPE_FILES@};
// Named after the folder served too: players published side by side on one
// site keep their own copies.
const Scope = new URL(self.registration.scope).pathname;
const Player = `hopscape-player-${Build} ${Scope}`;  // the site's own files, this build's
const Games = 'hopscape-games';                       // games fetched from the server

// The player's file a same-site address names (the folder itself is its
// page), or null.
function playerName(url) {
  if (url.origin !== self.location.origin || !url.pathname.startsWith(Scope)) return null;
  let name;
  try {
    name = decodeURIComponent(url.pathname.slice(Scope.length)) || 'index.html';
  } catch (e) {
    return null;
  }
  return Object.prototype.hasOwnProperty.call(Files, name) ? name : null;
}
const addressOf = (name) => new URL(name, self.registration.scope).href;

async function lookUp(cacheName, key, options) {
  try {
    return await (await caches.open(cacheName)).match(key, options);
  } catch (e) {
    return undefined;
  }
}
async function keep(cacheName, key, response) {
  try {
    await (await caches.open(cacheName)).put(key, response);
  } catch (e) {
    // A full cache keeps what it could; the network still answers.
  }
}

async function isThisBuilds(response, name) {
  const bytes = await response.clone().arrayBuffer();
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') === Files[name][0];
}

// The browser's copy of an address, never the network's; null without one.
// One that is still being written may be there a moment later.
async function browsersCopy(address, wait = 0) {
  try {
    const r = await fetch(new Request(address, { cache: 'only-if-cached', mode: 'same-origin' }));
    if (r.ok) return r;
  } catch (e) {
    // Not there.
  }
  if (!wait) return null;
  await new Promise((done) => setTimeout(done, wait));
  return browsersCopy(address);
}

// One of the player's files: the copy the page fetched (at its own address,
// or at the page's for the page itself) when it is this build's, else the
// network's.
async function keepPlayerFile(name, pages) {
  const address = addressOf(name);
  if (await lookUp(Player, address)) return;
  const seen = name === 'index.html' ? pages.filter((p) => playerName(new URL(p)) === name) : [];
  for (const at of [...seen, address]) {
    const r = await browsersCopy(at);
    if (r && await isThisBuilds(r, name)) return keep(Player, address, r);
  }
  try {
    const r = await fetch(new Request(address, { cache: 'reload' }));
    if (r.ok) await keep(Player, address, r);
  } catch (e) {
    // Fetched and kept when the page next asks for it.
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const pages = (await self.clients.matchAll({ type: 'window', includeUncontrolled: true }))
      .map((c) => c.url);
    await Promise.all(Object.keys(Files).filter((n) => Files[n][1]).map((n) => keepPlayerFile(n, pages)));
  })().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((n) => n.startsWith('hopscape-player-') && n !== Player &&
                     (n.endsWith(` ${Scope}`) || !n.includes(' ')))
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// What the page fetched before this worker answered for it: the browser's
// copy is kept (a player's file only when it is this build's).
async function keepFetched(addresses) {
  for (const a of addresses) {
    let url;
    try {
      url = new URL(a, self.location.href);
    } catch (e) {
      continue;
    }
    url.hash = '';
    if (url.origin !== self.location.origin || url.href === self.location.href) continue;
    const name = playerName(url);
    const [cacheName, key] = name ? [Player, addressOf(name)] : [Games, url.href];
    if (await lookUp(cacheName, key)) continue;
    const r = await browsersCopy(url.href, 1000);
    if (r && (!name || await isThisBuilds(r, name))) await keep(cacheName, key, r);
  }
}
self.addEventListener('message', (event) => {
  const data = event.data || {};
  if (data.type === 'keep' && Array.isArray(data.urls)) event.waitUntil(keepFetched(data.urls));
});

// The player's files from this build's cache; everything else (games, their
// list) from the network first, kept for a later visit without one.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const name = playerName(url);
    const [cacheName, key] = name ? [Player, addressOf(name)] : [Games, request];
    if (name) {
      const kept = await lookUp(Player, key);
      if (kept) return kept;
    }
    try {
      const response = await fetch(request);
      // Kept beside the answer, never before it.
      if (response.ok) event.waitUntil(keep(cacheName, key, response.clone()));
      return response;
    } catch (err) {
      const old = await lookUp(Games, request, { ignoreSearch: request.mode === 'navigate' });
      if (old) return old;
      throw err;
    }
  })());
});
