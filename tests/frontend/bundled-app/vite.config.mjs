// A small app built by vite the way projects build for production: hashed chunk names under
// assets/, a lazily imported chunk, a module worker, fonts pulled in by CSS, source maps.
// base "./" keeps every URL relative, so the build runs under the shell's per-run path.
import { defineConfig } from 'vite';

export default defineConfig({
  base: './',
  // The test copies public/ and adds what it generates (WebAssembly, video) before building.
  publicDir: process.env.VELUMBRA_PUBLIC_DIR || 'public',
  logLevel: 'warn',
  build: { sourcemap: true, assetsInlineLimit: 0, target: 'es2022' },
  worker: { format: 'es' },
});
