// SpryMesh for JavaScript: `const sm = await SpryMesh()`.
//
// The module holds every procedural function of the library under its own name
// (sm.PhysicsCreate, sm.MassCreate, sm.MassGetX, ...), and on top of them objects:
// sm.World, its masses, constraints, bodies, advanced bodies and zones. Objects that
// live in WebAssembly memory are freed with delete(); a FinalizationRegistry frees
// what is dropped without it, later and at the collector's pace.

const FACTORY = 'sprymesh_wasm.cjs';
const BINARY = 'sprymesh_wasm.wasm';

const isNode = typeof process === 'object' && process.versions != null && process.versions.node != null;

async function loadWasm(options) {
  if (isNode) {
    const { createRequire } = await import('node:module');
    const { readFile } = await import('node:fs/promises');
    const require = createRequire(import.meta.url);
    const factory = require('./' + FACTORY);
    const wasmBinary = options.wasmBinary || (await readFile(new URL(BINARY, import.meta.url)));
    return factory({ wasmBinary });
  }
  // A page: the loader is CommonJS, evaluated here with a module object of its own.
  const base = options.baseUrl || new URL('.', import.meta.url);
  const [code, wasmBinary] = await Promise.all([
    fetch(new URL(FACTORY, base)).then((r) => r.text()),
    options.wasmBinary || fetch(new URL(BINARY, base)).then((r) => r.arrayBuffer()),
  ]);
  const module = { exports: {} };
  new Function('module', 'exports', code)(module, module.exports);
  return module.exports({ wasmBinary });
}

/** The library's error: `reason` is the library's own words. */
export class SpryMeshError extends Error {
  constructor(message, reason) {
    super(reason ? `${message}: ${reason}` : message);
    this.name = 'SpryMeshError';
    this.reason = reason || message;
  }
}

/**
 * Loads the module and answers its functions and classes.
 * @param {{wasmBinary?: ArrayBuffer|Uint8Array, baseUrl?: string|URL}} [options]
 */
export default async function SpryMesh(options = {}) {
  const raw = await loadWasm(options);
  raw._start();
  const sm = {};

  // The procedural functions: those with out-parameters take their arguments as an
  // array on the WebAssembly side; here they are called as the others are.
  for (const key of Object.keys(raw)) {
    if (key.startsWith('_out_')) {
      const fn = raw[key];
      sm[key.slice(5)] = (...args) => fn(args);
    } else if (/^(Physics|Mass|Constraint|Body|AdvBody|Rig|Zone|ColEvent)[A-Z]/.test(key)) {
      sm[key] = raw[key];
    }
  }
  for (const key of ['SOLVER_EXACT', 'SOLVER_BATCHED', 'EVENT_MASS_MASS', 'EVENT_MASS_ZONE',
                     'EVENT_MASS_BOUNDS', 'EVENT_CON_BREAK', 'VERSION']) {
    sm[key] = raw[key];
  }
  sm.FS = raw.FS;
  sm.heapInUse = () => raw._heapInUse();
  sm.worldStateHash = () => raw._worldStateHash();
  /** The shared ring scene of the tests and benchmarks. */
  sm.scenes = {
    softRings: (rings, grid = true) => raw._softRingsBuild(rings, grid),
    hash: () => raw._softRingsHash(),
    free: () => raw._softRingsFree(),
    setLanes: (lanes) => raw._batchedLanes(lanes),
    /** Zone rain on the course, falling with the exact step: the drops' hash. */
    zoneRainHash: (drops, steps) => raw._zoneRainHash(drops, steps),
  };

  // --- objects -------------------------------------------------------------

  // A handle not deleted by its owner is deleted when its wrapper is collected.
  const registry = new FinalizationRegistry((handle) => {
    if (!handle.isDeleted()) handle.delete();
  });

  class Wrapped {
    constructor(handle) {
      this._handle = handle;
      registry.register(this, handle, this);
    }
    /** Lets the library's object go from here (the world may still hold it). */
    delete() {
      if (this._handle) {
        registry.unregister(this);
        this._handle.delete();
        this._handle = null;
      }
    }
    get deleted() {
      return this._handle === null;
    }
    get handle() {
      if (!this._handle) throw new SpryMeshError(`${this.constructor.name} used after delete()`);
      return this._handle;
    }
  }

  const wrap = (Kind, handle) => (handle ? new Kind(handle) : null);
  const handleOf = (o) => (o == null ? null : o instanceof Wrapped ? o.handle : o);

  class Mass extends Wrapped {
    get x() { return raw.MassGetX(this.handle); }
    set x(v) { raw.MassPosition(this.handle, v, this.y); }
    get y() { return raw.MassGetY(this.handle); }
    set y(v) { raw.MassPosition(this.handle, this.x, v); }
    get position() { return { x: this.x, y: this.y }; }
    /** Places the mass at rest at (x, y). */
    setPosition(x, y) { raw.MassPosition(this.handle, x, y); return this; }
    /** Moves it and its last position by (dx, dy): its velocity is kept. */
    translate(dx, dy) { raw.MassTranslate(this.handle, dx, dy); return this; }
    /** Moves it by (dx, dy) this step: the move becomes velocity. */
    move(dx, dy) { raw.MassMove(this.handle, dx, dy); return this; }
    get velocity() { return { x: raw.MassGetVX(this.handle), y: raw.MassGetVY(this.handle) }; }
    setVelocity(vx, vy) { raw.MassSetVelocity(this.handle, vx, vy); return this; }
    addVelocity(vx, vy) { raw.MassAddVelocity(this.handle, vx, vy); return this; }
    get mass() { return raw.MassGetMass(this.handle); }
    set mass(v) { raw.MassSetMass(this.handle, v); }
    get radius() { return raw.MassGetRadius(this.handle); }
    set radius(v) { raw.MassSetRadius(this.handle, v); }
    get friction() { return raw.MassGetFriction(this.handle); }
    set friction(v) { raw.MassSetFriction(this.handle, v); }
    get group() { return raw.MassGetColGroup(this.handle); }
    set group(v) { raw.MassSetColGroup(this.handle, v); }
    get frozen() { return raw.MassIsFrozen(this.handle) !== 0; }
    set frozen(v) { if (v) raw.MassFreeze(this.handle); else raw.MassThaw(this.handle); }
    get active() { return raw.MassIsActive(this.handle) !== 0; }
    get name() { return raw.MassGetName(this.handle); }
    set name(v) { raw.MassSetName(this.handle, String(v)); }
  }

  class Constraint extends Wrapped {
    get mass1() { return wrap(Mass, raw.ConstraintGetMass1(this.handle)); }
    get mass2() { return wrap(Mass, raw.ConstraintGetMass2(this.handle)); }
    get restLength() { return raw.ConstraintGetRestLength(this.handle); }
    set restLength(v) { raw.ConstraintSetRestLength(this.handle, v); }
    get stiffness() { return raw.ConstraintGetStiffness(this.handle); }
    set stiffness(v) { raw.ConstraintSetStiffness(this.handle, v); }
    get damping() { return raw.ConstraintGetDamping(this.handle); }
    set damping(v) { raw.ConstraintSetDamping(this.handle, v); }
    get breakStress() { return raw.ConstraintGetBreakStress(this.handle); }
    set breakStress(v) { raw.ConstraintSetBreakStress(this.handle, v); }
    get length() { return raw.ConstraintGetLength(this.handle); }
    get stress() { return raw.ConstraintGetStress(this.handle); }
    get angle() { return raw.ConstraintGetAngle(this.handle); }
    get active() { return raw.ConstraintIsActive(this.handle) !== 0; }
    get name() { return raw.ConstraintGetName(this.handle); }
    set name(v) { raw.ConstraintSetName(this.handle, String(v)); }
  }

  /**
   * A group of constraints the step solves (a constraint solves once assigned). The
   * body holds them in the world while it lives: its delete() (or its collection)
   * takes them out.
   */
  class Body extends Wrapped {
    /** Assigns constraints to this body: from now on the step solves them. */
    add(...constraints) {
      for (const c of constraints.flat()) {
        if (!(c instanceof Constraint)) throw new TypeError('Body.add takes constraints');
        raw.ConstraintAssign(c.handle, this.handle);
      }
      return this;
    }
    remove(constraint) { raw.ConstraintFree(constraint.handle, this.handle); return this; }
    get constraints() { return raw.BodyGetConstraints(this.handle).map((h) => new Constraint(h)); }
    /** Takes its constraints out of the world. */
    clear() { raw.BodyClear(this.handle); return this; }
    get name() { return raw.BodyGetName(this.handle); }
    set name(v) { raw.BodySetName(this.handle, String(v)); }
  }

  let fileCount = 0;
  // A file of the module's file system for the length of fn; its bytes after it.
  function throughFile(ext, bytes, fn) {
    const path = `/tmp/sprymesh-${++fileCount}${ext}`;
    if (bytes) raw.FS.writeFile(path, bytes);
    try {
      const result = fn(path);
      const written = bytes ? null : raw.FS.analyzePath(path).exists ? raw.FS.readFile(path) : null;
      return { result, written };
    } finally {
      if (raw.FS.analyzePath(path).exists) raw.FS.unlink(path);
    }
  }
  const toBytes = (data) => {
    if (data instanceof Uint8Array) return data;
    if (data instanceof ArrayBuffer) return new Uint8Array(data);
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    throw new TypeError('expected a Uint8Array, an ArrayBuffer or a view of one');
  };

  /** A body with its own masses, constraints, rigs and images, saved to body files. */
  class AdvBody extends Body {
    /** Adds a mass; answers its index in the body. */
    addMass({ x = 0, y = 0, mass = 1, radius = 4, friction = 0.5, group = 0 } = {}) {
      return raw.AdvBodyMassAdd(this.handle, x, y, mass, radius, friction, group);
    }
    /** Links masses i and j; restLength <= 0 (the default) takes their distance. */
    addConstraint(i, j, { restLength = 0, stiffness = 1 } = {}) {
      const k = raw.AdvBodyConAdd(this.handle, i, j, restLength, stiffness);
      if (k < 0) throw new SpryMeshError('cannot link those masses', `no mass ${i} or ${j}`);
      return k;
    }
    mass(i) { return wrap(Mass, raw.AdvBodyMassGet(this.handle, i)); }
    constraint(i) { return wrap(Constraint, raw.AdvBodyConGet(this.handle, i)); }
    get massCount() { return raw.AdvBodyMassMaxIndex(this.handle) + 1; }
    get x() { return raw.AdvBodyGetX(this.handle); }
    get y() { return raw.AdvBodyGetY(this.handle); }
    setPosition(x, y) { raw.AdvBodyPosition(this.handle, x, y); return this; }
    translate(dx, dy) { raw.AdvBodyTranslate(this.handle, dx, dy); return this; }
    rotate(degrees) { raw.AdvBodyRotate(this.handle, degrees); return this; }
    get rotation() { return raw.AdvBodyGetRotation(this.handle); }
    get pressure() { return raw.AdvBodyGetPressure(this.handle); }
    set pressure(p) { raw.AdvBodySetPressure(this.handle, p); }
    activate() { raw.AdvBodyActivate(this.handle); return this; }
    deactivate() { raw.AdvBodyDeActivate(this.handle); return this; }
    freeze() { raw.AdvBodyFreeze(this.handle); return this; }
    thaw() { raw.AdvBodyThaw(this.handle); return this; }
    /** x0 y0 x1 y1 ... of its masses by index (a copy). */
    positions() {
      const n = this.massCount;
      const out = new Float32Array(n * 2);
      for (let i = 0; i < n; ++i) {
        out[2 * i] = raw.AdvBodyMassGetX(this.handle, i);
        out[2 * i + 1] = raw.AdvBodyMassGetY(this.handle, i);
      }
      return out;
    }
    /** The body file, its images inside it. */
    save() {
      const { result, written } = throughFile('.smb', null, (p) => raw.AdvBodySave(this.handle, p, 0, 1));
      if (result !== 0 || !written) throw new SpryMeshError('the body could not be saved');
      return written;
    }
    copy({ activate = true } = {}) { return wrap(AdvBody, raw.AdvBodyCopy(this.handle, activate ? 1 : 0)); }
    /** Removes its members from the world and the registry. */
    free() { raw.AdvBodyFree(this.handle); return this; }
  }

  /** A polygon of the world that masses collide with. */
  class Zone extends Wrapped {
    get x() { return raw.ZoneGetX(this.handle); }
    get y() { return raw.ZoneGetY(this.handle); }
    setPosition(x, y) { raw.ZonePosition(this.handle, x, y); return this; }
    rotate(degrees) { raw.ZoneRotate(this.handle, degrees); return this; }
    get rotation() { return raw.ZoneGetRotation(this.handle); }
    get friction() { return raw.ZoneGetFriction(this.handle); }
    set friction(v) { raw.ZoneSetFriction(this.handle, v); }
    get group() { return raw.ZoneGetColGroup(this.handle); }
    set group(v) { raw.ZoneSetColGroup(this.handle, v); }
    get vertexCount() { return raw.ZoneVertCount(this.handle); }
    /** Its untransformed vertices, x0 y0 x1 y1 ... (a copy). */
    get points() { return Float32Array.from(raw.ZoneGetArea(this.handle)); }
    activate() { raw.ZoneActivate(this.handle); return this; }
    deactivate() { raw.ZoneDeActivate(this.handle); return this; }
    /** The zone file, its image inside it. */
    save() {
      const { result, written } = throughFile('.smz', null, (p) => raw.ZoneSave(this.handle, p, 0, 1));
      if (result !== 0 || !written) throw new SpryMeshError('the zone could not be saved');
      return written;
    }
    free() { raw.ZoneFree(this.handle); return this; }
  }
  const ZONE_STYLES = { line: 0, loop: 1, fill: 2, hole: 3 };

  const SOLVERS = { exact: raw.SOLVER_EXACT, batched: raw.SOLVER_BATCHED };
  const toHit = (h) => {
    const out = { x: h.x, y: h.y, normalX: h.normalX, normalY: h.normalY };
    if (h.mass) out.mass = new Mass(h.mass);
    if (h.zone) out.zone = new Zone(h.zone);
    return out;
  };

  let current = null;

  /**
   * The world: one at a time (a new one replaces the last). Its step is the batched
   * one unless options.solver is 'exact'.
   */
  class World {
    constructor({
      width = 800, height = 600, gravity = { x: 0, y: 0.1 }, iterations = 2,
      solver = 'batched', grid = true, friction, sleep = false, continuous = false,
    } = {}) {
      if (!(solver in SOLVERS)) throw new SpryMeshError(`unknown solver ${solver}`);
      if (current) current._alive = false;
      if (!raw.PhysicsCreate(width, height, gravity.y ?? 0, gravity.x ?? 0, iterations)) {
        throw new SpryMeshError('the world could not be made');
      }
      this._alive = true;
      current = this;
      raw.PhysicsSetSolver(SOLVERS[solver]);
      raw.PhysicsUseShiftedGrid(grid ? 1 : 0);
      if (friction !== undefined) raw.PhysicsSetFriction(friction);
      raw.PhysicsSetSleep(sleep ? 1 : 0);
      raw.PhysicsSetContinuous(continuous ? 1 : 0);
    }
    _check() {
      if (!this._alive) throw new SpryMeshError('this world was deleted or replaced');
    }
    /** Advances the world by `steps` steps. */
    step(steps = 1) {
      this._check();
      for (let i = 0; i < steps; ++i) raw.PhysicsUpdate();
      return this;
    }
    get solver() { this._check(); return raw.PhysicsGetSolver() === raw.SOLVER_BATCHED ? 'batched' : 'exact'; }
    set solver(s) {
      this._check();
      if (!(s in SOLVERS)) throw new SpryMeshError(`unknown solver ${s}`);
      raw.PhysicsSetSolver(SOLVERS[s]);
    }
    /** Whether still islands of masses sleep (off by default). */
    get sleep() { this._check(); return raw.PhysicsGetSleep() !== 0; }
    set sleep(on) { this._check(); raw.PhysicsSetSleep(on ? 1 : 0); }
    get awakeMassCount() { this._check(); return raw.PhysicsAwakeMassCount(); }
    /** Whether fast masses are swept against zones and each other (off by default). */
    get continuous() { this._check(); return raw.PhysicsGetContinuous() !== 0; }
    set continuous(on) { this._check(); raw.PhysicsSetContinuous(on ? 1 : 0); }
    set gravity({ x = 0, y = 0 }) { this._check(); raw.PhysicsSetGravity(x, y); }
    set iterations(n) { this._check(); raw.PhysicsSetIterations(n); }
    get bounds() {
      this._check();
      const [minX, minY, maxX, maxY] = sm.PhysicsGetBounds();
      return { minX, minY, maxX, maxY };
    }
    set bounds({ minX, minY, maxX, maxY }) { this._check(); raw.PhysicsSetBounds(minX, minY, maxX, maxY); }
    get massCount() { this._check(); return raw.MassCountActive(); }

    /** A mass at rest; it takes part in the world once a constraint of a body joins it. */
    createMass({ x = 0, y = 0, mass = 1, radius = 4, friction = 0.5, group = 0 } = {}) {
      this._check();
      return wrap(Mass, raw.MassCreate(x, y, mass, radius, friction, group));
    }
    /**
     * A constraint between two masses; restLength <= 0 (the default) takes their
     * distance. Assigned to a body (options.body, or body.add) it is solved, and its
     * masses take part in the world from then on.
     */
    createConstraint(mass1, mass2, { restLength = 0, stiffness = 1, body } = {}) {
      this._check();
      if (!(mass1 instanceof Mass) || !(mass2 instanceof Mass)) {
        throw new TypeError('createConstraint takes two masses');
      }
      const c = wrap(Constraint, raw.ConstraintCreate(mass1.handle, mass2.handle, restLength, stiffness));
      if (!c) throw new SpryMeshError('the constraint could not be made', 'a mass is missing');
      if (body) body.add(c);
      return c;
    }
    createBody({ name } = {}) {
      this._check();
      const b = new Body(raw.BodyCreate());
      if (name !== undefined) b.name = name;
      return b;
    }
    createAdvBody() { this._check(); return wrap(AdvBody, raw.AdvBodyCreate()); }
    /** A zone from its vertices, [x0, y0, x1, y1, ...] (at least two). */
    createZone(points, { style = 'fill', friction = 0.5, group = 0, quadTreeLevel = 4 } = {}) {
      this._check();
      const s = typeof style === 'number' ? style : ZONE_STYLES[style];
      if (s === undefined) throw new SpryMeshError(`unknown zone style ${style}`);
      const z = wrap(Zone, raw.ZoneCreate(Array.from(points), s, friction, group, quadTreeLevel));
      if (!z) throw new SpryMeshError('the zone could not be made', 'it needs an even number of at least 4 values');
      return z;
    }
    /** A body from a body file's bytes; throws the library's reason when refused. */
    loadBody(bytes, { activate = true } = {}) {
      this._check();
      const { result } = throughFile('.smb', toBytes(bytes), (p) => raw.AdvBodyLoad(p, activate ? 1 : 0));
      if (!result) throw new SpryMeshError('the body file was refused', raw.AdvBodyLastLoadError());
      return new AdvBody(result);
    }
    loadZone(bytes) {
      this._check();
      const { result } = throughFile('.smz', toBytes(bytes), (p) => raw.ZoneLoad(p, 0));
      if (!result) throw new SpryMeshError('the zone file was refused', raw.ZoneLastLoadError());
      return new Zone(result);
    }
    /**
     * The first mass or zone a ray (or a circle of `radius` swept along it) meets:
     * {x, y, normalX, normalY, fraction, mass | zone}, or null.
     */
    rayCast(x1, y1, x2, y2, { radius = 0, group = 0 } = {}) {
      this._check();
      const [hit, h] = sm.PhysicsRayCast(x1, y1, x2, y2, radius, group);
      if (!hit) return null;
      const out = toHit(h);
      out.fraction = h.fraction;
      return out;
    }
    /** The nearest mass or zone within maxDistance of a point, or null. */
    queryPoint(x, y, { maxDistance = 0, group = 0 } = {}) {
      this._check();
      const [hit, h] = sm.PhysicsQueryPoint(x, y, maxDistance, group);
      if (!hit) return null;
      const out = toHit(h);
      out.distance = h.distance;
      return out;
    }
    /**
     * Positions as a Float32Array, x0 y0 x1 y1 ...: of the masses given, or of every
     * active mass in slot order. A copy: it never goes stale, and costs one pass.
     */
    positions(masses) {
      this._check();
      return raw._positions(masses ? masses.map(handleOf) : null);
    }
    /** Velocities (per step) of the masses given, laid out as positions(). */
    velocities(masses) {
      this._check();
      return raw._velocities(masses.map(handleOf));
    }
    /** The collision events of the last step, each taken off the queue. */
    *events() {
      this._check();
      for (let e = raw.ColEventPoll(); e; e = raw.ColEventPoll()) {
        const out = {
          kind: raw.ColEventGetID(e),
          mass1: wrap(Mass, raw.ColEventGetMass1(e)),
          mass2: wrap(Mass, raw.ColEventGetMass2(e)),
          zone: wrap(Zone, raw.ColEventGetZone(e)),
          constraint: wrap(Constraint, raw.ColEventGetConstraint(e)),
          x: raw.ColEventGetX(e),
          y: raw.ColEventGetY(e),
          force: raw.ColEventGetForce(e),
        };
        e.delete();
        yield out;
      }
    }
    /** The hash of every active mass's state: equal hashes, equal bits. */
    stateHash() { this._check(); return raw._worldStateHash(); }
    /** Frees the world and everything in it. */
    delete() {
      if (this._alive) {
        raw.PhysicsFree();
        this._alive = false;
        if (current === this) current = null;
      }
    }
  }

  Object.assign(sm, { World, Mass, Constraint, Body, AdvBody, Zone, SpryMeshError });
  return sm;
}
