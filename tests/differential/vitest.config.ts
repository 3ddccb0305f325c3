import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The differential suites need the built server pieces, so they run from CTest, not `npm test`.
export default defineConfig({
  root: fileURLToPath(new URL('../..', import.meta.url)),
  resolve: {
    alias: { '@': fileURLToPath(new URL('../../resources/js', import.meta.url)) },
  },
  test: {
    include: ['tests/differential/*.test.ts'],
    environment: 'node',
    testTimeout: 3_600_000,
  },
});
