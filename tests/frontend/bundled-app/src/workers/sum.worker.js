// A module worker: it imports a module statically and another one with import().
import { sum } from './numbers.js';

self.onmessage = async (event) => {
  const { greeting } = await import('../lazy/greeting.js');
  // import.meta exists only in modules: the file name shows the worker ran as one.
  const name = new URL(import.meta.url).pathname.split('/').slice(-2).join('/');
  self.postMessage({ sum: sum(event.data), greeting, name });
};
