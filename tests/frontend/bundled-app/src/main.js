// Runs each thing a current front-end build asks of the server that serves it and reports the
// outcomes: report() comes from report.js, which the test run writes beside the build.
import './styles/app.css';

const report = window.report || ((name, value) => console.log(name, JSON.stringify(value)));
const results = {};

function withTimeout(promise, seconds) {
  return Promise.race([promise, new Promise((_, reject) =>
    setTimeout(() => reject(new Error(`no answer within ${seconds} s`)), seconds * 1000))]);
}

function once(target, event) {
  return new Promise((resolve, reject) => {
    target.addEventListener(event, resolve, { once: true });
    target.addEventListener('error', () =>
      reject(new Error(`${event} failed: ${target.error ? target.error.message : 'error'}`)),
    { once: true });
  });
}

async function check(name, run) {
  const item = document.createElement('li');
  try {
    results[name] = await withTimeout(run(), 20);
    item.className = 'ok';
  } catch (error) {
    results[name] = `error: ${error && error.message ? error.message : error}`;
    item.className = 'failed';
  }
  item.textContent = `${name}: ${JSON.stringify(results[name])}`;
  document.getElementById('checks').append(item);
}

async function typeAndBody(url, read) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: status ${response.status}`);
  return { type: response.headers.get('content-type'), body: await read(response) };
}

await check('hashed chunk', async () =>
  new URL(import.meta.url).pathname.split('/').slice(-2).join('/'));

await check('dynamic import', async () => (await import('./lazy/greeting.js')).greeting);

await check('module worker', () => new Promise((resolve, reject) => {
  const worker = new Worker(new URL('./workers/sum.worker.js', import.meta.url), { type: 'module' });
  worker.onmessage = (event) => {
    resolve(event.data);
    worker.terminate();
  };
  worker.onerror = (event) => reject(new Error(event.message || 'the worker failed to load'));
  worker.postMessage([1, 2, 3, 4]);
}));

await check('stylesheets', async () => {
  if (document.readyState !== 'complete') await once(window, 'load');
  const probe = getComputedStyle(document.getElementById('css-probe'));
  // The url() of the @imported sheet, resolved against that sheet's own folder.
  const image = new Image();
  image.src = /url\("?([^")]+)"?\)/.exec(probe.backgroundImage)[1];
  await image.decode();
  return {
    imported: probe.color,
    image: `${new URL(image.src).pathname.split('/').slice(-2).join('/')} ` +
           `${image.naturalWidth}x${image.naturalHeight}`,
    bundled: getComputedStyle(document.body).backgroundColor,
  };
});

await check('web font', async () => {
  const faces = await document.fonts.load('400 16px Inter');
  const files = performance.getEntriesByType('resource')
    .map((entry) => new URL(entry.name).pathname.split('/').slice(-2).join('/'))
    .filter((path) => /\.woff2?$/.test(path));
  return { faces: faces.map((face) => `${face.family} ${face.status}`), files };
});

await check('fetch json', () =>
  typeAndBody('./data/settings.json', (response) => response.json()));

await check('plain mjs', async () =>
  (await import(/* @vite-ignore */ new URL('./vendor/util.mjs', document.baseURI).href)).kind);

await check('web manifest', () =>
  typeAndBody(document.querySelector('link[rel=manifest]').href,
    async (response) => (await response.json()).short_name));

await check('source map', () =>
  typeAndBody(`${import.meta.url}.map`, async (response) => (await response.json()).version));

await check('streaming wasm', async () => {
  const { instance } = await WebAssembly.instantiateStreaming(fetch('./wasm/add.wasm'));
  return instance.exports.add(40, 2);
});

await check('video seeking', async () => {
  const video = document.getElementById('clip');
  video.src = './media/clip.webm';
  await once(video, 'loadedmetadata');
  video.currentTime = 7.5;
  await once(video, 'seeked');
  return { duration: Math.round(video.duration), position: video.currentTime };
});

await check('service worker', async () => {
  const registration = await navigator.serviceWorker.register('./sw.js');
  await navigator.serviceWorker.ready;
  if (!navigator.serviceWorker.controller) await once(navigator.serviceWorker, 'controllerchange');
  const answer = await (await fetch('./sw-ping')).text();
  return { scope: new URL(registration.scope).pathname, answer };
});

report('result', results);
