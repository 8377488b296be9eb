// Objects made and deleted over and over: the module's memory stops growing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

test('10,000 create/delete cycles hold no memory after the first thousand', async () => {
  const sm = await load();
  let atThousand = 0;
  for (let i = 1; i <= 10000; ++i) {
    const world = new sm.World({ width: 200, height: 200 });
    const a = world.createMass({ x: 50, y: 50 });
    const b = world.createMass({ x: 70, y: 50 });
    const body = world.createBody();
    const c = world.createConstraint(a, b, { body });
    const adv = world.createAdvBody();
    adv.addMass({ x: 100, y: 100 });
    adv.addMass({ x: 120, y: 100 });
    adv.addConstraint(0, 1);
    world.step();
    world.rayCast(0, 50, 200, 50)?.mass.delete();
    for (const e of world.events()) for (const o of [e.mass1, e.mass2, e.zone, e.constraint]) o?.delete();
    for (const o of [a, b, c, body, adv]) o.delete();
    world.delete();
    if (i === 1000) atThousand = sm.heapInUse();
  }
  // Each cycle makes a few hundred bytes of objects: a leak of any of them would
  // grow the heap by thousands of bytes over the last 9,000 cycles. (The collector
  // may still hold a handle or two when it is read, a few bytes either way.)
  const grown = sm.heapInUse() - atThousand;
  assert.ok(grown < 1024, `${grown} bytes more in use than after 1000 cycles`);
});

test('objects dropped without delete() are freed once collected', { skip: typeof globalThis.gc !== 'function' && 'needs --expose-gc' }, async () => {
  const sm = await load();
  const world = new sm.World();
  const before = sm.heapInUse();
  (() => {
    for (let i = 0; i < 2000; ++i) world.createMass({ x: i, y: 10 });
  })();
  const made = sm.heapInUse();
  assert.ok(made > before + 2000 * 16, `${made - before} bytes for 2000 masses`);
  for (let round = 0; round < 20 && sm.heapInUse() > before + 1024; ++round) {
    globalThis.gc();
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  assert.ok(sm.heapInUse() <= before + 1024, `${sm.heapInUse() - before} bytes still held`);
  world.delete();
});
