// The pages' speed in headless Chromium (software WebGL, SwiftShader), beside the
// native game where one is given:
//   - the game's frame (update and world drawing, median over 600 paced frames) at
//     1280 x 768, as squidge-orb --stats reports it;
//   - the testbed's frame rate with 1000 rings at 16 iterations (the batched step).
// usage: node bench/web_pages/pages_bench.mjs [PAGES-DIR] [NATIVE-SQUIDGE-ORB]
// (PAGES-DIR: build/web; the native game is run under xvfb-run for its own figure).
// puppeteer-core comes from tests/browser (npm ci there).
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openPage, waitLine, ORIGIN } from '../../tests/browser/browser.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pages = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const native = process.argv[3];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const browser = await launch({ '/game/': `${pages}/game`, '/testbed/': `${pages}/testbed` },
                             { width: 1280, height: 768 });
try {
  let page = await openPage(browser);
  await page.goto(`${ORIGIN}/game/index.html?mode=4&frames=600&stats`);
  const stats = await waitLine(page, /^stats: /, 120000);
  console.log(`page   game 1280x768: ${stats}`);
  await page.close();
  if (native) {
    const out = execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1280x768x24', native, '--mode', '4',
                                          '--frames', '600', '--stats'], { cwd: root }).toString();
    console.log(`native game 1280x768: ${out.split('\n').find((l) => l.startsWith('stats:'))}`);
  }

  page = await openPage(browser);
  await page.goto(`${ORIGIN}/testbed/index.html?scene=rings`);
  await waitLine(page, /^scene: rings$/);
  await page.keyboard.press('n');  // 100 -> 1000 rings, batched, 16 iterations
  await waitLine(page, /iterations 16 .*batched step/, 60000);
  await sleep(3000);
  const fps = await page.evaluate(() => new Promise((done) => {
    let n = 0;
    const t0 = performance.now();
    const tick = () => (++n === 120 ? done((n * 1000) / (performance.now() - t0))
                                    : requestAnimationFrame(tick));
    requestAnimationFrame(tick);
  }));
  console.log(`page   testbed 1000 rings, 16 iterations: ${fps.toFixed(1)} frames/s`);
  if (page.errors.length) console.log(`errors: ${page.errors.join(' | ')}`);
} finally {
  await browser.close();
}
