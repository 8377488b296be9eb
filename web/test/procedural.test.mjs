// The procedural functions: one per row of the table, declared as the generator
// writes them, null-safe, out-parameters answered as arrays.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { load, root } from './load.mjs';

const declared = fs.readFileSync(path.join(root, 'web', 'sprymesh_procedural.d.ts'), 'utf8');

test('the declarations are the table\'s and name every function the module has', async () => {
  const generated = execFileSync('python3', [path.join(root, 'web', 'gen_procedural_dts.py')], { encoding: 'utf8' });
  assert.equal(declared, generated, 'run web/gen_procedural_dts.py > web/sprymesh_procedural.d.ts');
  const sm = await load();
  const names = [...declared.matchAll(/^  (\w+)\(/gm)].map((m) => m[1]);
  assert.ok(names.length > 300);
  for (const n of names) assert.equal(typeof sm[n], 'function', n);
  const procedural = Object.keys(sm).filter((k) => typeof sm[k] === 'function' && /^[A-Z]/.test(k) &&
    !['World', 'Mass', 'Constraint', 'Body', 'AdvBody', 'Zone', 'SpryMeshError'].includes(k));
  assert.deepEqual(procedural.sort(), [...names].sort());
});

test('a null object does nothing and answers 0, "" or null', async () => {
  const sm = await load();
  sm.PhysicsCreate(400, 300, 0.1, 0, 2);
  const m = sm.MassCreate(10, 20, 1, 4, 0.5, 0);
  const c = sm.ConstraintCreate(m, m, 0, 1);
  const cases = [
    [() => sm.MassGetX(null), 0],
    [() => sm.MassGetName(null), ''],
    [() => sm.MassCopy(null), null],
    [() => sm.MassGetPosition(null), [0, 0]],
    [() => sm.ConstraintAssign(c, null), 0],
    [() => sm.AdvBodyGetHull(null), []],
    [() => sm.ZoneGetArea(null), []],
    [() => sm.RigGetColor(null), [0, 0, 0]],
  ];
  for (const [call, expected] of cases) assert.deepEqual(call(), expected, call.toString());
  sm.PhysicsFree();
});

test('out-parameters come back in order, after a result that is not always 0', async () => {
  const sm = await load();
  sm.PhysicsCreate(400, 300, 0.1, 0, 2);
  assert.deepEqual(sm.PhysicsGetBounds(), [0, 0, 400, 300]);
  const m = sm.MassCreate(100, 50, 1, 10, 0.5, 0);
  const far = sm.MassCreate(350, 250, 1, 2, 0.5, 0);
  const body = sm.BodyCreate();
  sm.ConstraintAssign(sm.ConstraintCreate(m, far, 0, 1), body);
  assert.deepEqual(sm.MassGetPosition(m), [100, 50]);
  const [hit, h] = sm.PhysicsRayCast(0, 50, 200, 50, 0, 0);
  assert.equal(hit, 1);
  assert.ok(h.mass && sm.MassGetX(h.mass) === 100);
  assert.throws(() => sm.MassGetPosition(), TypeError);
  body.delete();
  sm.PhysicsFree();
});
