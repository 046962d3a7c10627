// Loads the desktop test harness (TypeScript) into a plain Node script: each
// module is transpiled with the project's TypeScript into a temporary directory,
// with its relative imports pointed at the transpiled siblings.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import ts from 'typescript';

const here = dirname(fileURLToPath(import.meta.url));
const DESKTOP = resolve(here, '../../e2e/desktop');

/** Imports e2e/desktop/harness.ts and reliability-util.ts; returns both modules and a cleanup. */
export async function loadHarness() {
  const out = mkdtempSync(join(tmpdir(), 'qorvane-bench-harness-'));
  for (const name of ['harness.ts', 'reliability-util.ts']) {
    const source = readFileSync(join(DESKTOP, name), 'utf8');
    const { outputText } = ts.transpileModule(source, {
      compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
    });
    const js = outputText.replace(/from '\.\/([\w-]+)'/g, "from './$1.mjs'");
    // The harness finds the build relative to its own folder.
    writeFileSync(join(out, basename(name, '.ts') + '.mjs'), `const __dirname = ${JSON.stringify(DESKTOP)};\n${js}`);
  }
  const harness = await import(pathToFileURL(join(out, 'harness.mjs')).href);
  const util = await import(pathToFileURL(join(out, 'reliability-util.mjs')).href);
  return { harness, util, cleanup: () => rmSync(out, { recursive: true, force: true }) };
}
