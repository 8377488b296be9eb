// SpryMesh for JavaScript: the module's types.
import type { Procedural } from './sprymesh_procedural.js';

/** A handle of a library object in WebAssembly memory (embind): delete() lets it go. */
export interface Handle {
  delete(): void;
  isDeleted(): boolean;
  clone(): this;
}
export interface MassHandle extends Handle { readonly __kind?: 'Mass' }
export interface ConstraintHandle extends Handle { readonly __kind?: 'Constraint' }
export interface BodyHandle extends Handle { readonly __kind?: 'Body' | 'AdvBody' }
export interface AdvBodyHandle extends BodyHandle { readonly __kind?: 'AdvBody' }
export interface RigHandle extends Handle { readonly __kind?: 'Rig' }
export interface ZoneHandle extends Handle { readonly __kind?: 'Zone' }
export interface ColEventHandle extends Handle { readonly __kind?: 'ColEvent' }
export interface ImageHandle extends Handle { readonly __kind?: 'Image' }

/** A query's hit as the procedural functions answer it. */
export interface RawHit {
  mass: MassHandle | null;
  zone: ZoneHandle | null;
  edge: number;
  x: number;
  y: number;
  normalX: number;
  normalY: number;
  fraction: number;
  distance: number;
}

/** The library's refusal, with its reason. */
export class SpryMeshError extends Error {
  readonly reason: string;
}

declare abstract class Wrapped {
  /** Lets the library's object go from here (the world may still hold it). */
  delete(): void;
  readonly deleted: boolean;
  /** The procedural functions' handle of the object. */
  readonly handle: Handle;
}

export interface MassOptions {
  x?: number; y?: number; mass?: number; radius?: number; friction?: number; group?: number;
}

declare class Mass extends Wrapped {
  readonly handle: MassHandle;
  x: number;
  y: number;
  readonly position: { x: number; y: number };
  setPosition(x: number, y: number): this;
  translate(dx: number, dy: number): this;
  move(dx: number, dy: number): this;
  /** Units per step. */
  readonly velocity: { x: number; y: number };
  setVelocity(vx: number, vy: number): this;
  addVelocity(vx: number, vy: number): this;
  mass: number;
  radius: number;
  friction: number;
  group: number;
  frozen: boolean;
  readonly active: boolean;
  name: string;
}

declare class Constraint extends Wrapped {
  readonly handle: ConstraintHandle;
  readonly mass1: Mass | null;
  readonly mass2: Mass | null;
  restLength: number;
  stiffness: number;
  damping: number;
  breakStress: number;
  readonly length: number;
  readonly stress: number;
  readonly angle: number;
  readonly active: boolean;
  name: string;
}

declare class Body extends Wrapped {
  readonly handle: BodyHandle;
  add(...constraints: (Constraint | Constraint[])[]): this;
  remove(constraint: Constraint): this;
  readonly constraints: Constraint[];
  clear(): this;
  name: string;
}

declare class AdvBody extends Body {
  readonly handle: AdvBodyHandle;
  addMass(options?: MassOptions): number;
  addConstraint(i: number, j: number, options?: { restLength?: number; stiffness?: number }): number;
  mass(i: number): Mass | null;
  constraint(i: number): Constraint | null;
  readonly massCount: number;
  readonly x: number;
  readonly y: number;
  setPosition(x: number, y: number): this;
  translate(dx: number, dy: number): this;
  rotate(degrees: number): this;
  readonly rotation: number;
  pressure: number;
  activate(): this;
  deactivate(): this;
  freeze(): this;
  thaw(): this;
  positions(): Float32Array;
  save(): Uint8Array;
  copy(options?: { activate?: boolean }): AdvBody | null;
  free(): this;
}

declare class Zone extends Wrapped {
  readonly handle: ZoneHandle;
  readonly x: number;
  readonly y: number;
  setPosition(x: number, y: number): this;
  rotate(degrees: number): this;
  readonly rotation: number;
  friction: number;
  group: number;
  readonly vertexCount: number;
  readonly points: Float32Array;
  activate(): this;
  deactivate(): this;
  save(): Uint8Array;
  free(): this;
}

export interface Hit {
  x: number;
  y: number;
  normalX: number;
  normalY: number;
  mass?: Mass;
  zone?: Zone;
}
export interface RayHit extends Hit { fraction: number }
export interface PointHit extends Hit { distance: number }

export interface CollisionEvent {
  /** EVENT_MASS_MASS, EVENT_MASS_ZONE, EVENT_MASS_BOUNDS or EVENT_CON_BREAK. */
  kind: number;
  mass1: Mass | null;
  mass2: Mass | null;
  zone: Zone | null;
  constraint: Constraint | null;
  x: number;
  y: number;
  force: number;
}

export interface WorldOptions {
  width?: number;
  height?: number;
  /** Units per step per step; y grows downward. Default {x: 0, y: 0.1}. */
  gravity?: { x?: number; y?: number };
  iterations?: number;
  /** 'batched' (the default) or 'exact' (the fixed order of the stored hashes). */
  solver?: 'batched' | 'exact';
  grid?: boolean;
  friction?: number;
  /** Let still islands of masses sleep. Default false. */
  sleep?: boolean;
  /** Sweep fast masses against zones and each other. Default false. */
  continuous?: boolean;
}

declare class World {
  constructor(options?: WorldOptions);
  step(steps?: number): this;
  solver: 'batched' | 'exact';
  sleep: boolean;
  readonly awakeMassCount: number;
  continuous: boolean;
  gravity: { x?: number; y?: number };
  iterations: number;
  bounds: { minX: number; minY: number; maxX: number; maxY: number };
  readonly massCount: number;
  createMass(options?: MassOptions): Mass;
  createConstraint(mass1: Mass, mass2: Mass,
                   options?: { restLength?: number; stiffness?: number; body?: Body }): Constraint;
  createBody(options?: { name?: string }): Body;
  createAdvBody(): AdvBody;
  createZone(points: ArrayLike<number>, options?: {
    style?: 'line' | 'loop' | 'fill' | 'hole' | number; friction?: number; group?: number;
    quadTreeLevel?: number;
  }): Zone;
  loadBody(bytes: Uint8Array | ArrayBuffer | ArrayBufferView, options?: { activate?: boolean }): AdvBody;
  loadZone(bytes: Uint8Array | ArrayBuffer | ArrayBufferView): Zone;
  rayCast(x1: number, y1: number, x2: number, y2: number,
          options?: { radius?: number; group?: number }): RayHit | null;
  queryPoint(x: number, y: number, options?: { maxDistance?: number; group?: number }): PointHit | null;
  /** x0 y0 x1 y1 ... of the masses given, or of every active mass in slot order (a copy). */
  positions(masses?: Mass[]): Float32Array;
  velocities(masses: Mass[]): Float32Array;
  events(): IterableIterator<CollisionEvent>;
  stateHash(): string;
  delete(): void;
}

export interface SpryMeshModule extends Procedural {
  readonly VERSION: string;
  readonly SOLVER_EXACT: number;
  readonly SOLVER_BATCHED: number;
  readonly EVENT_MASS_MASS: number;
  readonly EVENT_MASS_ZONE: number;
  readonly EVENT_MASS_BOUNDS: number;
  readonly EVENT_CON_BREAK: number;
  /** The module's file system (emscripten's FS): paths the procedural functions read. */
  readonly FS: any;
  /** Bytes the module's allocator holds. */
  heapInUse(): number;
  /** The hash of every active mass's state, 16 hex digits. */
  worldStateHash(): string;
  /** The shared ring scene of the tests and benchmarks. */
  readonly scenes: {
    softRings(rings: number, grid?: boolean): number;
    hash(): string;
    free(): void;
    setLanes(lanes: 1 | 4): void;
    zoneRainHash(drops: number, steps: number): string;
  };
  readonly World: typeof World;
  readonly Mass: typeof Mass;
  readonly Constraint: typeof Constraint;
  readonly Body: typeof Body;
  readonly AdvBody: typeof AdvBody;
  readonly Zone: typeof Zone;
  readonly SpryMeshError: typeof SpryMeshError;
}

// The classes are the module's (sm.World, sm.Mass, ...): their types are exported,
// the values come with each loaded module.
export type { World, Mass, Constraint, Body, AdvBody, Zone };

/** Loads the module: `const sm = await SpryMesh()`. */
export default function SpryMesh(options?: {
  wasmBinary?: ArrayBuffer | Uint8Array;
  baseUrl?: string | URL;
}): Promise<SpryMeshModule>;
