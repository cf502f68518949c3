// Shows the first page of docs/sample.pdf with the PDF library's published ES-module build:
// the library and its worker are .mjs modules, the worker is a module worker, and its image
// and colour decoders are WebAssembly files.
import * as pdfjs from './pdfjs-dist/build/pdf.min.mjs';

const report = window.report || ((name, value) => console.log(name, JSON.stringify(value)));
const library = new URL('./pdfjs-dist/', import.meta.url);

async function wasmExports(name) {
  // The way pages load WebAssembly fast: compiled while it downloads, which engines allow
  // only for "application/wasm".
  const module = await WebAssembly.compileStreaming(fetch(new URL(`wasm/${name}`, library)));
  return WebAssembly.Module.exports(module).length;
}

async function main() {
  const result = { version: pdfjs.version };
  pdfjs.GlobalWorkerOptions.workerPort =
    new Worker(new URL('build/pdf.worker.min.mjs', library), { type: 'module' });
  const documentTask = pdfjs.getDocument({
    url: new URL('./docs/sample.pdf', import.meta.url).href,
    wasmUrl: new URL('wasm/', library).href,
    iccUrl: new URL('iccs/', library).href,
    standardFontDataUrl: new URL('standard_fonts/', library).href,
    cMapUrl: new URL('cmaps/', library).href,
  });
  const pdf = await documentTask.promise;
  result.pages = pdf.numPages;
  const page = await pdf.getPage(1);
  const viewport = page.getViewport({ scale: 1.25 });
  const canvas = document.getElementById('page');
  canvas.width = viewport.width;
  canvas.height = viewport.height;
  await page.render({ canvas, canvasContext: canvas.getContext('2d'), viewport }).promise;
  result.text = (await page.getTextContent()).items.map((item) => item.str).join('');
  // The middle of the filled box (PDF units from the bottom left, scaled to canvas pixels).
  const [x, y] = viewport.convertToViewportPoint(172, 450);
  result.boxPixel = [...canvas.getContext('2d').getImageData(Math.round(x), Math.round(y), 1, 1).data];
  result.wasmExports = {};
  for (const name of ['openjpeg.wasm', 'qcms_bg.wasm', 'jbig2.wasm'])
    result.wasmExports[name] = await wasmExports(name);
  return result;
}

main().then((result) => report('result', result),
  (error) => report('result', { error: `${error && error.message ? error.message : error}` }));
