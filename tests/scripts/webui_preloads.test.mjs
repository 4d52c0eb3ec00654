// The page asks for every module it will import at once: the modulepreload links of index.html are
// exactly the modules that js/main.js imports, directly or through other modules.
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

const webui = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../webui');

function staticImports(file) {
  const source = readFileSync(path.join(webui, file), 'utf8');
  const pattern = /^\s*(?:import|export)\s[^;]*?from\s+'(\.[^']+)'|^\s*import\s+'(\.[^']+)'/gm;
  return [...source.matchAll(pattern)].map((match) =>
    path.posix.normalize(path.posix.join(path.posix.dirname(file), match[1] ?? match[2])));
}

function importGraph(entry) {
  const seen = new Set();
  const pending = [entry];
  while (pending.length > 0) {
    const file = pending.pop();
    if (seen.has(file)) continue;
    seen.add(file);
    pending.push(...staticImports(file));
  }
  seen.delete(entry);
  return seen;
}

test('every module main.js imports is preloaded, and nothing else', () => {
  const page = readFileSync(path.join(webui, 'index.html'), 'utf8');
  const preloaded = [...page.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]);
  assert.equal(new Set(preloaded).size, preloaded.length, 'no module is preloaded twice');
  for (const file of preloaded) assert.ok(existsSync(path.join(webui, file)), `${file} exists`);
  assert.deepEqual([...preloaded].sort(), [...importGraph('js/main.js')].sort());
});
