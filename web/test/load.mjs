// The built package the tests load: SPRYMESH_WEB_PACKAGE, or build/web/package.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const packageDir = process.env.SPRYMESH_WEB_PACKAGE || path.join(root, 'build', 'web', 'package');

let loaded = null;
/** The module, loaded once per test file. */
export async function load() {
  if (!loaded) {
    if (!fs.existsSync(path.join(packageDir, 'sprymesh_wasm.wasm'))) {
      throw new Error(`no package in ${packageDir}: build it with \`make web\``);
    }
    const { default: SpryMesh } = await import(pathToFileURL(path.join(packageDir, 'sprymesh.mjs')));
    loaded = await SpryMesh();
  }
  return loaded;
}
