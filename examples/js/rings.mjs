// Three soft rings dropped into a box: `node rings.mjs` where the sprymesh package is
// installed. Prints where each ring's first mass came to rest, and a ray's hit.
import SpryMesh from 'sprymesh';

const sm = await SpryMesh();
const world = new sm.World({ width: 400, height: 300, gravity: { y: 0.2 }, iterations: 4 });

const rings = [];
for (let r = 0; r < 3; ++r) {
  const cx = 100 + r * 100, cy = 60 + r * 30, n = 16, group = -(r + 2);
  const masses = [];
  for (let i = 0; i < n; ++i) {
    const a = (2 * Math.PI * i) / n;
    masses.push(world.createMass({ x: cx + 30 * Math.cos(a), y: cy + 30 * Math.sin(a), radius: 5, group }));
  }
  const body = world.createBody({ name: `ring ${r}` });
  for (let i = 0; i < n; ++i) {
    body.add(world.createConstraint(masses[i], masses[(i + 1) % n]));
    if (i < n / 2) body.add(world.createConstraint(masses[i], masses[i + n / 2]));
  }
  rings.push(masses);
}

world.step(600);
rings.forEach((masses, r) => {
  const [x, y] = world.positions([masses[0]]);
  console.log(`ring ${r}: first mass at (${x.toFixed(1)}, ${y.toFixed(1)})`);
});
const hit = world.rayCast(200, 0, 200, 300);
console.log(hit ? `ray hit a ${hit.mass ? 'mass' : 'zone'} at y = ${hit.y.toFixed(1)}` : 'ray hit nothing');
world.delete();
