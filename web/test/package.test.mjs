// `npm pack` makes a tarball that installs offline into an empty folder, and the
// example it carries runs there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { packageDir } from './load.mjs';

test('the packed package installs offline and runs its example', () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'sprymesh-pack-'));
  try {
    const env = { ...process.env, npm_config_cache: path.join(tmp, 'cache'), npm_config_update_notifier: 'false' };
    const npm = (args, cwd) => execFileSync('npm', args, { cwd, env, encoding: 'utf8' });
    const tarball = npm(['pack', packageDir, '--pack-destination', tmp, '--silent'], tmp).trim().split('\n').pop();
    const { version } = JSON.parse(fs.readFileSync(path.join(packageDir, 'package.json'), 'utf8'));
    assert.equal(tarball, `sprymesh-${version}.tgz`);

    const app = path.join(tmp, 'app');
    fs.mkdirSync(app);
    fs.writeFileSync(path.join(app, 'package.json'), JSON.stringify({ name: 'app', private: true, type: 'module' }));
    npm(['install', path.join(tmp, tarball), '--offline', '--no-audit', '--no-fund', '--silent'], app);
    const installed = path.join(app, 'node_modules', 'sprymesh');
    for (const f of ['sprymesh.mjs', 'sprymesh.d.ts', 'sprymesh_procedural.d.ts', 'sprymesh_wasm.cjs',
                     'sprymesh_wasm.wasm', 'LICENSE', 'README.md']) {
      assert.ok(fs.existsSync(path.join(installed, f)), f);
    }
    fs.copyFileSync(path.join(installed, 'examples', 'rings.mjs'), path.join(app, 'rings.mjs'));
    const out = execFileSync('node', ['rings.mjs'], { cwd: app, encoding: 'utf8' });
    assert.match(out, /^ring 0: first mass at \(\d+\.\d, \d+\.\d\)$/m);
    assert.match(out, /^ring 2: /m);
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});
