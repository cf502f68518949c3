// Takes over the page at once and answers one address itself, so the page can tell that its
// requests pass through the worker.
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => {
  if (new URL(event.request.url).pathname.endsWith('/sw-ping'))
    event.respondWith(new Response('pong from the service worker'));
});
