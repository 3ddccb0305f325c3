import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

const root = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  root,
  // The server serves public/ at the site root, so the build lives under /build/.
  base: '/build/',
  // public/ is served as it is; copying it into the build would ship every file twice.
  publicDir: false,
  plugins: [react(), tailwindcss()],
  resolve: {
    alias: { '@': fileURLToPath(new URL('./resources/js', import.meta.url)) },
  },
  build: {
    outDir: 'public/build',
    emptyOutDir: true,
    // The server reads .vite/manifest.json to emit the tags of the entry and of each page chunk.
    manifest: true,
    rolldownOptions: {
      input: 'resources/js/app.tsx',
    },
  },
  test: {
    include: ['resources/js/**/*.test.{ts,tsx}'],
    setupFiles: ['resources/js/test/translations.ts'],
    environment: 'node',
  },
});
