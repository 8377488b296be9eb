// The object layer: body files through Uint8Array, hostile files refused with the
// library's reason, rays against worked answers, errors as exceptions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { load, root } from './load.mjs';

// Little-endian pieces of a body file.
const text = (s) => [...s].map((c) => c.charCodeAt(0));
const line = (s) => [...text(s), 13, 10];
const int = (v) => { const b = new Uint8Array(4); new DataView(b.buffer).setInt32(0, v, true); return [...b]; };

test('a world runs the batched step unless told otherwise', async () => {
  const sm = await load();
  assert.equal(new sm.World().solver, 'batched');
  const w = new sm.World({ solver: 'exact' });
  assert.equal(w.solver, 'exact');
  assert.equal(sm.PhysicsGetSolver(), sm.SOLVER_EXACT);
  w.delete();
  const v = new sm.World({ sleep: true, continuous: true });
  assert.ok(v.sleep && v.continuous && sm.PhysicsGetSleep() === 1 && sm.PhysicsGetContinuous() === 1);
  v.sleep = false;
  assert.equal(v.awakeMassCount, 0);
  v.delete();
});

test('an advanced body saved to bytes loads back the same and saves the same bytes', async () => {
  const sm = await load();
  const world = new sm.World({ width: 400, height: 300, gravity: { y: 0 } });
  const body = world.createAdvBody();
  const points = [[50, 50], [90, 50], [70, 85]];
  for (const [x, y] of points) body.addMass({ x, y, radius: 6, friction: 0.3 });
  body.addConstraint(0, 1);
  body.addConstraint(1, 2, { stiffness: 0.5 });
  body.addConstraint(2, 0, { restLength: 30 });
  const bytes = body.save();
  assert.ok(bytes instanceof Uint8Array && bytes.length > 0);

  const copy = world.loadBody(bytes);
  assert.deepEqual([...copy.positions()], points.flat());
  assert.equal(copy.mass(1).radius, 6);
  assert.equal(copy.constraint(1).stiffness, 0.5);
  assert.equal(copy.constraint(2).restLength, 30);
  assert.deepEqual(copy.save(), bytes);
  world.delete();
});

test('a body\'s picture goes through its file and back (PNG in WebAssembly)', async () => {
  const sm = await load();
  const world = new sm.World();
  const body = world.createAdvBody();
  body.addMass({ x: 10, y: 10 });
  sm.FS.writeFile('/tmp/sphere.png', fs.readFileSync(path.join(root, 'media', 'sphere.png')));
  assert.equal(sm.AdvBodyImageAddFile(body.handle, '/tmp/sphere.png'), 0);
  sm.FS.unlink('/tmp/sphere.png');
  const bytes = body.save();
  const copy = world.loadBody(bytes);
  assert.equal(sm.AdvBodyImageExists(copy.handle, 0), 1);
  assert.deepEqual(copy.save(), bytes, 'decoded and encoded again, the same bytes');
  world.delete();
});

test('hostile body files are refused with the library\'s reason', async () => {
  const sm = await load();
  const world = new sm.World();
  const good = (() => {
    const b = world.createAdvBody();
    b.addMass({ x: 10, y: 10 });
    b.addMass({ x: 30, y: 10 });
    b.addConstraint(0, 1);
    return b.save();
  })();
  const cases = [
    ['no body file', new Uint8Array(text('hello')), 'not a body file'],
    ['nothing', new Uint8Array(0), /not a body file|cut short/],
    ['cut short', good.slice(0, good.length - 6), /^cut short at byte \d+$/],
    ['a mass slot outside its count', new Uint8Array([...text('B112'), ...line('x'), ...int(1), ...int(5)]), 'bad mass slot'],
    ['a bad image count', new Uint8Array([...text('B112'), ...line('x'), ...int(0), ...int(-1), ...int(0), ...int(-1), 1, ...int(-3)]), 'bad image count'],
  ];
  const before = world.massCount;
  for (const [what, bytes, reason] of cases) {
    assert.throws(() => world.loadBody(bytes), (e) => {
      assert.ok(e instanceof sm.SpryMeshError, what);
      if (reason instanceof RegExp) assert.match(e.reason, reason, what);
      else assert.equal(e.reason, reason, what);
      return true;
    });
  }
  assert.equal(world.massCount, before, 'a refused file changes nothing');
  assert.throws(() => world.loadZone(new Uint8Array(text('hello'))), { reason: 'not a zone file' });
  world.delete();
});

test('rays meet masses and zones where worked out by hand', async () => {
  const sm = await load();
  const world = new sm.World({ width: 400, height: 300, gravity: { y: 0 } });
  // A mass takes part once a body's constraint joins it: a dumbbell, its far end
  // out of the rays' way.
  const mass = world.createMass({ x: 100, y: 100, radius: 10 });
  const far = world.createMass({ x: 350, y: 280, radius: 2 });
  // (The body holds its constraints in the world while it lives.)
  const body = world.createBody();
  world.createConstraint(mass, far, { body });
  // A filled square zone, 200..260 across, 140..200 down.
  const zone = world.createZone([200, 140, 260, 140, 260, 200, 200, 200], { style: 'fill' });
  const close = (a, b) => Math.abs(a - b) < 1e-4;

  const cases = [
    // Along y = 100 from the left: the circle's left edge at x = 90, a fifth of the way.
    { ray: [40, 100, 290, 100], x: 90, y: 100, nx: -1, ny: 0, fraction: 0.2, mass: true },
    // Down x = 230: the square's top at y = 140, four tenths of the way.
    { ray: [230, 40, 230, 290], x: 230, y: 140, nx: 0, ny: -1, fraction: 0.4, zone: true },
    // Up x = 100 from below: the circle's bottom at y = 110.
    { ray: [100, 210, 100, 10], x: 100, y: 110, nx: 0, ny: 1, fraction: 0.5, mass: true },
    // Past everything.
    { ray: [0, 20, 400, 20], miss: true },
  ];
  for (const c of cases) {
    const hit = world.rayCast(...c.ray);
    if (c.miss) {
      assert.equal(hit, null);
      continue;
    }
    assert.ok(hit, JSON.stringify(c.ray));
    assert.ok(close(hit.x, c.x) && close(hit.y, c.y), `${JSON.stringify(c.ray)}: ${hit.x}, ${hit.y}`);
    assert.ok(close(hit.normalX, c.nx) && close(hit.normalY, c.ny), `${hit.normalX}, ${hit.normalY}`);
    assert.ok(close(hit.fraction, c.fraction), `${hit.fraction}`);
    assert.equal(!!hit.mass, !!c.mass);
    assert.equal(!!hit.zone, !!c.zone);
    if (c.mass) assert.equal(hit.mass.x, mass.x);
    if (c.zone) assert.equal(hit.zone.vertexCount, zone.vertexCount);
  }
  body.delete();
  world.delete();
});

test('misuse throws, with the reason', async () => {
  const sm = await load();
  const world = new sm.World();
  const m = world.createMass();
  m.delete();
  assert.throws(() => m.x, sm.SpryMeshError);
  assert.throws(() => world.createConstraint(m, {}), TypeError);
  assert.throws(() => world.createZone([1, 2, 3]), sm.SpryMeshError);
  assert.throws(() => new sm.World({ solver: 'fast' }), /unknown solver/);
  const replaced = world;
  const next = new sm.World();
  assert.throws(() => replaced.step(), /deleted or replaced/);
  next.delete();
  assert.throws(() => next.createMass(), sm.SpryMeshError);
});

test('positions are copies in slot order; events are taken off the queue', async () => {
  const sm = await load();
  const world = new sm.World({ width: 200, height: 200, gravity: { y: 0.5 } });
  const a = world.createMass({ x: 50, y: 150, radius: 8 });
  const b = world.createMass({ x: 150, y: 150, radius: 8 });
  const body = world.createBody();
  world.createConstraint(a, b, { body });
  const before = world.positions();
  world.step(40);
  assert.deepEqual([...before], [50, 150, 150, 150], 'a copy does not go stale');
  const after = world.positions([b, a]);
  assert.deepEqual([...after], [b.x, b.y, a.x, a.y]);
  assert.equal(a.y, 192, 'resting on the floor, inset by its radius');
  const kinds = [...world.events()].map((e) => e.kind);
  assert.ok(kinds.includes(sm.EVENT_MASS_BOUNDS));
  assert.deepEqual([...world.events()], []);
  body.delete();
  world.delete();
});
