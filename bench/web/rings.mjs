// The ring scene in Node beside the native build, in the same run:
//
//   node bench/web/rings.mjs [--rings 100,1000] [--warm 60] [--steps 300]
//                            [--package build/web/package] [--native build/bench/bench/rings]
//
// For each ring count: the exact step, and the batched step at one lane and at four
// (WebAssembly SIMD), one thread; the median processor time of a step over the timed
// steps, and the native `rings` program's (--clock cpu, one thread) for the same
// step, with its lane widths 1, 4 (SSE) and 8 (AVX, the native default). The hashes
// of the two builds are printed side by side: the same bits are run.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const opt = { rings: '100,1000', warm: 60, steps: 300, package: path.join(root, 'build/web/package'),
              native: path.join(root, 'build/bench/bench/rings') };
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in opt)) {
    console.error(`unknown option ${process.argv[i]}`);
    process.exit(2);
  }
  opt[key] = process.argv[i + 1];
}

const { default: SpryMesh } = await import(pathToFileURL(path.join(opt.package, 'sprymesh.mjs')));
const sm = await SpryMesh();

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[s.length >> 1];
}

// Processor time in ms (the process's, which is the one thread the module runs on
// and the collector's little work).
function cpuMs() {
  const u = process.cpuUsage();
  return (u.user + u.system) / 1000;
}

function wasmRun(rings, solver, lanes) {
  sm.scenes.softRings(rings, true);
  if (solver === 'batched') {
    sm.PhysicsSetSolver(sm.SOLVER_BATCHED);
    sm.scenes.setLanes(lanes);
  }
  for (let k = 0; k < opt.warm; ++k) sm.PhysicsUpdate();
  const ms = [];
  for (let k = 0; k < opt.steps; ++k) {
    const t = cpuMs();
    sm.PhysicsUpdate();
    ms.push(cpuMs() - t);
  }
  const hash = sm.scenes.hash();
  sm.scenes.free();
  return { ms: median(ms), hash };
}

function nativeRun(rings, solver, lanes) {
  if (!fs.existsSync(opt.native)) return null;
  const out = execFileSync(opt.native, ['--rings', rings, '--solver', solver, '--threads', '1',
    '--lanes', lanes, '--warm', opt.warm, '--steps', opt.steps, '--clock', 'cpu', '--hash', 'on'].map(String),
  { encoding: 'utf8' });
  const ms = Number(out.match(/^sprymesh \S+ \d+ \d+ (\S+)/m)[1]);
  const hash = out.match(/^hash (\w+)/m)[1];
  return { ms, hash };
}

const fmt = (x) => (x == null ? '-' : x.toFixed(3));
console.log(`| rings | step | WebAssembly ms | native ms (lanes) | ratio | hash (wasm / native) |`);
console.log(`|---|---|---|---|---|---|`);
for (const rings of String(opt.rings).split(',').map(Number)) {
  const rows = [
    ['exact', 'exact', 1, [1]],
    ['batched, 1 lane', 'batched', 1, [1]],
    ['batched, SIMD 4 lanes', 'batched', 4, [4, 8]],
  ];
  for (const [name, solver, lanes, nativeLanes] of rows) {
    const w = wasmRun(rings, solver, lanes);
    for (const nl of nativeLanes) {
      const n = nativeRun(rings, solver, nl);
      const ratio = n ? (w.ms / n.ms).toFixed(2) : '-';
      console.log(`| ${rings} | ${name} | ${fmt(w.ms)} | ${fmt(n?.ms)} (${solver === 'exact' ? '-' : nl}) | ${ratio} | ` +
                  `${w.hash} / ${n ? n.hash : '-'} |`);
    }
  }
}
