// The game's page in headless Chromium: it loads without a console error, shows the
// menu, Enter starts play, Right rolls the blob, and the finishing recording plays
// to the end with the native run's line.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launch, openPage, waitLine, ORIGIN } from './browser.js';

const PAGES = process.env.SPRYMESH_PAGES;
const SOURCE = process.env.SPRYMESH_SOURCE_DIR;
// The native build's line for the same recording (squidge-orb --headless --replay).
const NATIVE = process.env.SPRYMESH_NATIVE_LINE;

let browser;
before(async () => {
  browser = await launch({ '/game/': `${PAGES}/game`, '/replays/': `${SOURCE}/tests/replays` });
});
after(async () => browser && browser.close());

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Pixels of the canvas (in the picture's coordinates x0..x1, y0..y1 of a
// width-wide picture) that pass a test of r, g, b: their number and mean x.
function countPixels(page, box, width, rule) {
  return page.evaluate(([box, width, rule]) => {
    const c = document.getElementById('canvas');
    const s = c.width / width;
    const x0 = Math.floor(box[0] * s), y0 = Math.floor(box[1] * s);
    const w = Math.max(1, Math.floor((box[2] - box[0]) * s));
    const h = Math.max(1, Math.floor((box[3] - box[1]) * s));
    const copy = document.createElement('canvas');
    copy.width = w;
    copy.height = h;
    const g = copy.getContext('2d');
    g.drawImage(c, x0, y0, w, h, 0, 0, w, h);
    const px = g.getImageData(0, 0, w, h).data;
    const test = new Function('r', 'g', 'b', `return ${rule};`);
    let n = 0, sx = 0;
    for (let i = 0; i < px.length; i += 4) {
      if (test(px[i], px[i + 1], px[i + 2])) { ++n; sx += (i / 4) % w; }
    }
    return { n, x: n ? sx / n / s + box[0] : -1 };
  }, [box, width, rule]);
}

async function waitFor(fn, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) return v;
    await sleep(100);
  }
}

test('the menu shows, Enter starts play and Right rolls the blob', async () => {
  const page = await openPage(browser);
  await page.goto(`${ORIGIN}/game/index.html`);
  // The title, white, in the menu's 400 x 300 picture: "Select graphics mode".
  const title = await waitFor(async () => {
    const t = await countPixels(page, [0, 0, 160, 16], 400, 'r > 200 && g > 200 && b > 200');
    return t.n > 150 ? t : null;
  });
  assert.ok(title, 'no menu title on the canvas');
  const menuTitle = await page.title();
  assert.equal(menuTitle, 'Squidge Orb (Prototype)');

  // Mode 2 (800 x 600, full screen), then Enter: the grey background of play.
  await page.keyboard.press('2');
  await page.keyboard.press('Enter');
  const grey = await waitFor(async () => {
    const w = await page.evaluate(() => document.getElementById('canvas').width);
    if (w < 800) return null;
    const g = await countPixels(page, [700, 300, 800, 400], 800, 'r === 127 && g === 127 && b === 127');
    return g.n > 1000 ? g : null;
  });
  assert.ok(grey, 'no grey background after Enter');
  // The blob's green body, and where it is before and after two seconds of Right.
  const body = 'g > 140 && b > 100 && r < 150 && g > r + 40';
  const before = await countPixels(page, [0, 0, 800, 600], 800, body);
  assert.ok(before.n > 200, `no blob on screen (${before.n} pixels)`);
  // Held until it has rolled (a busy machine draws few frames a second).
  await page.keyboard.down('ArrowRight');
  const after = await waitFor(async () => {
    const now = await countPixels(page, [0, 0, 800, 600], 800, body);
    return now.x > before.x + 30 ? now : null;
  }, 20000) || await countPixels(page, [0, 0, 800, 600], 800, body);
  await page.keyboard.up('ArrowRight');
  assert.ok(after.n > 200, `blob lost (${after.n} pixels)`);
  assert.ok(after.x > before.x + 30, `the blob did not roll right (${before.x} -> ${after.x})`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the finishing recording plays to the end with the native line', async () => {
  const page = await openPage(browser);
  await page.goto(`${ORIGIN}/game/index.html?replay=/replays/finish.replay`);
  const line = await waitLine(page, /^frames=/, 120000);
  assert.match(line, /^frames=\d+ finished=1 cx=\S+ cy=\S+$/);
  if (NATIVE) assert.equal(line, NATIVE);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a recording that is not one is refused with its reason', async () => {
  const page = await openPage(browser);
  await page.goto(`${ORIGIN}/game/index.html?replay=/game/index.html`);
  await waitFor(async () => page.errors.length > 0, 30000);
  assert.ok(page.errors.some((e) => /squidge-orb: /.test(e)), page.errors.join(' | '));
  assert.ok(!page.lines.some((l) => /^frames=/.test(l)));
  await page.close();
});

test('a recording is kept in the browser and a recording opened from the disk plays', async () => {
  let page = await openPage(browser);
  await page.goto(`${ORIGIN}/game/index.html?mode=1&frames=30&record=/saves/short.replay`);
  await waitLine(page, /^frames=30 /);
  // Written out to the browser's storage within two seconds; there after a reload.
  await sleep(2500);
  await page.reload();
  const saved = await waitFor(() => page.evaluate(() =>
    [...document.querySelectorAll('#saves option')].map((o) => o.textContent).join(',')), 10000);
  assert.equal(saved, 'short.replay');

  // The finishing recording, opened through the file input, plays to its end.
  const input = await page.$('#open');
  await input.uploadFile(`${SOURCE}/tests/replays/finish.replay`);
  const line = await waitLine(page, /^frames=\d+ finished=1 /, 120000);
  if (NATIVE) assert.equal(line, NATIVE);
  assert.deepEqual(page.errors, []);
  await page.close();
});
