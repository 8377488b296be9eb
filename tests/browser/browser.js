// Headless Chromium (Debian's) with the pages served from the build, for the page
// tests and the page benchmark. Requests go to http://pages.test/ and are answered
// from the files by puppeteer itself: no server, no port.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const ORIGIN = 'http://pages.test';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png',
};

// Software WebGL: there is no GPU here, and SwiftShader gives WebGL 2.
const FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
];

// roots: URL path prefix -> folder.
export async function launch(roots, { width = 1280, height = 800 } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sprymesh-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [...FLAGS, `--user-data-dir=${profile}`, `--window-size=${width},${height}`],
    defaultViewport: { width, height },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  browser.serve = async (page) => {
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (url.origin !== ORIGIN) return request.abort();
      for (const [prefix, folder] of Object.entries(roots)) {
        if (!url.pathname.startsWith(prefix)) continue;
        let file = path.join(folder, decodeURIComponent(url.pathname.slice(prefix.length)));
        if (file.endsWith('/')) file += 'index.html';
        if (!fs.existsSync(file) || !fs.statSync(file).isFile()) break;
        return request.respond({
          status: 200,
          contentType: TYPES[path.extname(file)] || 'application/octet-stream',
          body: fs.readFileSync(file),
        });
      }
      request.respond({ status: 404, contentType: 'text/plain', body: 'not found' });
    });
  };
  return browser;
}

// A page whose console lines and errors are kept: page.lines, page.errors.
export async function openPage(browser) {
  const page = await browser.newPage();
  page.lines = [];
  page.errors = [];
  page.on('console', (m) => {
    page.lines.push(m.text());
    if (m.type() === 'error') page.errors.push(m.text());
  });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('requestfailed', (r) => page.errors.push(`failed: ${r.url()}`));
  await browser.serve(page);
  return page;
}

// Waits for a console line matching re; returns it.
export async function waitLine(page, re, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const line = page.lines.find((l) => re.test(l));
    if (line) return line;
    if (page.errors.length) throw new Error(`page error: ${page.errors.join(' | ')}`);
    if (Date.now() > end) throw new Error(`no line matching ${re} in ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
