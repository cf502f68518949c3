// The example's module script: imports another module and runs the WebAssembly module built
// from examples/wasm/add.wat, compiled while it streams in (which needs "application/wasm").
import { moduleGreeting } from './greeting.mjs';

function show(id, text, ok) {
  const line = document.getElementById(id);
  line.textContent = text;
  line.classList.add(ok ? 'ready' : 'failed');
}

show('module-status', moduleGreeting(location.origin), true);
try {
  const { instance } = await WebAssembly.instantiateStreaming(fetch('wasm/add.wasm'));
  show('wasm-status', `WebAssembly: add(2, 3) = ${instance.exports.add(2, 3)}`, true);
} catch (error) {
  show('wasm-status', `WebAssembly failed: ${error}`, false);
}
