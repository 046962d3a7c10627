// The interface as the program serves it: every file of the interface build,
// raw and compressed the way the program's asset table stores it (Brotli at its
// highest quality and largest window).
//   node bench/served-size/run.mjs [build/web]
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

const root = process.argv[2] ?? 'build/web';
const files = (dir) =>
  readdirSync(dir).flatMap((name) => (statSync(join(dir, name)).isDirectory() ? files(join(dir, name)) : [join(dir, name)]));
const brotli = (bytes) =>
  brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_LGWIN]: constants.BROTLI_MAX_WINDOW_BITS,
    },
  }).length;

let raw = 0;
let packed = 0;
const kb = (n) => (n / 1024).toFixed(1);
console.log(`${'file'.padEnd(34)} ${'raw KB'.padStart(8)} ${'Brotli KB'.padStart(10)}`);
for (const file of files(root).sort()) {
  const bytes = readFileSync(file);
  const size = brotli(bytes);
  raw += bytes.length;
  packed += size;
  console.log(`${relative(root, file).padEnd(34)} ${kb(bytes.length).padStart(8)} ${kb(size).padStart(10)}`);
}
console.log(`${'all'.padEnd(34)} ${kb(raw).padStart(8)} ${kb(packed).padStart(10)}`);
console.log(`BENCH\tserved interface, Brotli\t${packed / 1024}\tthe same files uncompressed\t${raw / 1024}\tKB`);
