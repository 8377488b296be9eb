// The testbed's page in headless Chromium: it loads without a console error with
// its panel, the panel's scene list switches scenes, a drag moves a mass, and a
// sample packed with the page loads from the panel's Files tab. Positions are the
// panel's as it lays itself out in the 1024 x 768 canvas (shown at its own size).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launch, openPage, waitLine, ORIGIN } from './browser.js';

const PAGES = process.env.SPRYMESH_PAGES;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let browser, page;
before(async () => {
  browser = await launch({ '/testbed/': `${PAGES}/testbed` }, { width: 1024, height: 768 });
  page = await openPage(browser);
  await page.goto(`${ORIGIN}/testbed/index.html`);
  await waitLine(page, /^scene: rings$/);
});
after(async () => browser && browser.close());

// A press long enough for a slow frame to see it down, then up.
async function click(x, y) {
  await page.mouse.move(x, y);
  await sleep(200);
  await page.mouse.down();
  await sleep(200);
  await page.mouse.up();
  await sleep(200);
}

test('the page loads with its panel and no console error', async () => {
  // The panel's dark window along the right edge of the canvas.
  const dark = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const copy = document.createElement('canvas');
    copy.width = 200;
    copy.height = 300;
    const g = copy.getContext('2d');
    g.drawImage(c, c.width - 200, c.height - 300, 200, 300, 0, 0, 200, 300);
    const px = g.getImageData(0, 0, 200, 300).data;
    let n = 0;
    for (let i = 0; i < px.length; i += 4) if (px[i] < 40 && px[i + 1] < 40 && px[i + 2] < 40) ++n;
    return n;
  });
  assert.ok(dark > 200 * 300 * 0.8, `no panel (${dark} dark pixels)`);
  assert.equal(await page.title(), 'SpryMesh testbed');
  assert.deepEqual(page.errors, []);
});

test('a drag moves a mass', async () => {
  // The ring on top of the pile of the first scene, pulled up 200 pixels.
  await page.mouse.move(361, 553);
  await sleep(300);
  await page.mouse.down();
  for (let k = 1; k <= 10; ++k) {
    await page.mouse.move(361, 553 - 20 * k);
    await sleep(100);
  }
  await sleep(1500);
  await page.mouse.up();
  const line = await waitLine(page, /^drop: mass at .* moved /);
  const moved = Number(line.split(' moved ')[1]);
  assert.ok(moved > 100, line);
});

test('the scene list switches scenes and a sample loads', async () => {
  await click(895, 57);  // "2 zones"
  await waitLine(page, /^scene: zones$/);
  await click(849, 161);  // the Files tab
  await click(763, 233);  // crate.smb
  await waitLine(page, /^scene: file$/);
  assert.deepEqual(page.errors, []);
});

test('a file from the disk is read as strictly as natively', async () => {
  const input = await page.$('#open');
  const fs = await import('node:fs');
  const os = await import('node:os');
  const path = await import('node:path');
  const bad = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'sprymesh-')), 'bad.smb');
  fs.writeFileSync(bad, 'not a body file');
  const before = page.errors.length;
  await input.uploadFile(bad);
  const end = Date.now() + 10000;
  while (page.errors.length === before && Date.now() < end) await sleep(100);
  assert.match(page.errors.slice(before).join(' | '), /sprymesh-testbed: .*bad\.smb/);
  page.errors.length = before;
  fs.rmSync(path.dirname(bad), { recursive: true });
});
