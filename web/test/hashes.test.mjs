// The shared ring scene stepped in WebAssembly gives the native build's stored state
// hashes (bench/README.md: 60 + 300 steps at 2 iterations).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const cases = [
  { rings: 10, grid: true, solver: 'exact', hash: '31c976b380f39ce9' },
  { rings: 10, grid: false, solver: 'exact', hash: '31c976b380f39ce9' },
  { rings: 100, grid: true, solver: 'exact', hash: 'f60a9edee36d75e3' },
  { rings: 100, grid: false, solver: 'exact', hash: '6e3641b063b25d4f' },
  { rings: 100, grid: true, solver: 'batched', lanes: 1, hash: 'd85dcb333d7a86b5' },
  { rings: 100, grid: true, solver: 'batched', lanes: 4, hash: 'd85dcb333d7a86b5' },
];

test('the ring scene gives the native hashes', async (t) => {
  const sm = await load();
  for (const c of cases) {
    await t.test(`${c.rings} rings, grid ${c.grid ? 'on' : 'off'}, ${c.solver}${c.lanes ? ` ${c.lanes} lanes` : ''}`, () => {
      sm.scenes.softRings(c.rings, c.grid);
      if (c.solver === 'batched') {
        sm.PhysicsSetSolver(sm.SOLVER_BATCHED);
        sm.scenes.setLanes(c.lanes);
      }
      for (let i = 0; i < 360; ++i) sm.PhysicsUpdate();
      assert.equal(sm.scenes.hash(), c.hash);
      sm.scenes.free();
    });
  }
});

// Zone rain falling onto the course (scenes/zone_rain.*, every drop held by a slack
// link, gravity 0.2, the exact step): its zone contacts split their friction through
// the degree trigonometry, whose sine, cosine and arc tangent come from the platform's
// maths library (glibc natively, musl here; they part in the last bit of a double for
// a few per cent of inputs). The hash is the native build's for the same run.
test('zone rain gives the native hash', async () => {
  const sm = await load();
  assert.equal(sm.scenes.zoneRainHash(2000, 300), '837c3471a9eabb5f');
});
