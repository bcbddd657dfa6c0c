// Drives the page in Debian's headless Chromium: its pickers, drops, downloads and state, and
// letterloom-cli beside it. Shared by the tests and the benchmark.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { readCatalogue } from './catalogue.mjs';

export const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// What tools/test-web sets; the defaults are its own folders.
export const pagePath = path.resolve(process.env.LETTERLOOM_WEB_PAGE ?? path.join(top, 'build-web/index.html'));
export const cliPath = process.env.LETTERLOOM_CLI ?? path.join(top, 'build-web/linux/letterloom-cli');
export const chromiumPath = process.env.LETTERLOOM_CHROMIUM ?? '/usr/bin/chromium';
const nodeFolder = process.env.LETTERLOOM_WEB_NODE ?? path.join(top, 'build-web/test-node');

const required = createRequire(path.join(nodeFolder, 'package.json'));
const puppeteer = required('puppeteer-core');
export const axeSource = readFileSync(required.resolve('axe-core/axe.min.js'), 'utf8');
export const catalogue = readCatalogue(path.join(top, 'app/message_catalogue.cpp'));

// A private temporary folder, removed by the returned function.
export function tempFolder(prefix) {
  const folder = mkdtempSync(path.join(tmpdir(), `letterloom-web-${prefix}-`));
  return { folder, remove: () => rmSync(folder, { recursive: true, force: true }) };
}

// letterloom-cli with ARGS: its status and standard error.
export function cli(...args) {
  const run = spawnSync(cliPath, args, { encoding: 'buffer', maxBuffer: 64 << 20 });
  if (run.error) throw run.error;
  return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString('utf8') };
}

// A TCP listener that stands for every server on the internet: Chromium is started with it as
// its proxy for every address, loopback included, so any request the page or its worker makes
// (fetch, beacon, WebSocket, an image, a font) arrives here. Nothing is answered.
async function startTrap() {
  const connections = [];
  const server = createServer((socket) => {
    socket.once('data', (data) => connections.push(data.toString('latin1').split('\r\n')[0]));
    socket.on('error', () => {});
    setTimeout(() => socket.destroy(), 100);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { port: server.address().port, connections, close: () => new Promise((r) => server.close(r)) };
}

// One headless Chromium with a fresh profile and a download folder, both temporary.
export async function launch() {
  const profile = tempFolder('profile');
  const downloads = tempFolder('downloads');
  const trap = await startTrap();
  const args = [
    `--proxy-server=http://127.0.0.1:${trap.port}`, '--proxy-bypass-list=<-loopback>',
    '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-domain-reliability',
    '--disable-gpu', '--disable-dev-shm-usage', '--lang=en-US'];
  // Chromium's sandbox refuses to run as root; the tests run in a CI container as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath, headless: true, userDataDir: profile.folder, args,
    env: { ...process.env, HOME: profile.folder, XDG_CONFIG_HOME: profile.folder, XDG_CACHE_HOME: profile.folder },
  });
  const session = await browser.target().createCDPSession();
  const started = new Map();  // guid -> suggested name
  const arrived = [];         // { name, path } in the order they completed
  let wake = null;
  session.on('Browser.downloadWillBegin', (e) => started.set(e.guid, e.suggestedFilename));
  session.on('Browser.downloadProgress', (e) => {
    if (e.state !== 'completed' && e.state !== 'canceled') return;
    arrived.push({ name: started.get(e.guid), path: path.join(downloads.folder, e.guid), state: e.state });
    wake?.();
  });
  await session.send('Browser.setDownloadBehavior',
    { behavior: 'allowAndName', downloadPath: downloads.folder, eventsEnabled: true });
  return {
    browser, session, trap,
    // The next download to complete: { name, bytes }; throws after `ms` without one.
    async nextDownload(ms = 60000) {
      const deadline = Date.now() + ms;
      while (arrived.length === 0) {
        const left = deadline - Date.now();
        if (left <= 0) throw new Error(`no download within ${ms / 1000} s`);
        await new Promise((resolve) => { wake = resolve; setTimeout(resolve, Math.min(left, 200)); });
      }
      const { name, path: file, state } = arrived.shift();
      if (state !== 'completed') throw new Error(`the download of ${name} was canceled`);
      return { name, bytes: readFileSync(file) };
    },
    pendingDownloads: () => arrived.length,
    discardDownloads: () => { arrived.length = 0; },
    async close() {
      await browser.close();
      await trap.close();
      profile.remove();
      downloads.remove();
    },
  };
}

// Opens the page from disk in a new tab and waits until it is ready.
export async function openPage(chromium) {
  if (!existsSync(pagePath)) throw new Error(`no page at ${pagePath}: tools/build-web makes it`);
  const page = await chromium.browser.newPage();
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(pathToFileURL(pagePath).href, { waitUntil: 'load' });
  await waitIdle(page);
  return { page, requests, errors };
}

export async function waitIdle(page, ms = 120000) {
  await page.waitForFunction(() => document.body?.dataset.state === 'idle', { timeout: ms, polling: 50 });
}

// Runs `action` and waits until the page has taken it up and finished with it: it went busy,
// or changed its status line or message, and is idle again.
export async function settle(page, action, ms = 60000) {
  await page.evaluate(() => {
    window.__letterloomTouched = false;
    const mark = () => { window.__letterloomTouched = true; };
    window.__letterloomWatch?.disconnect();
    const watch = new MutationObserver((changes) => {
      if (changes.some((c) => c.target === document.body ? document.body.dataset.state === 'busy' : true)) mark();
    });
    watch.observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
    for (const id of ['status', 'message']) {
      const node = document.getElementById(id);
      if (node) watch.observe(node, { childList: true, characterData: true, subtree: true, attributes: true });
    }
    window.__letterloomWatch = watch;
  });
  await action();
  await page.waitForFunction(() => window.__letterloomTouched && document.body.dataset.state === 'idle',
    { timeout: ms, polling: 20 }).catch((error) => {
    throw new Error(`the page did not take up the action and come back to idle within ${ms / 1000} s ` +
      `(${error.message})`);
  });
}

// Chooses FILE in the <input type="file"> SELECTOR.
export async function pick(page, selector, file) {
  const input = await page.$(selector);
  if (!input) throw new Error(`the page has no ${selector}`);
  await settle(page, () => input.uploadFile(file));
}

// Drops FILE on the page, as a file manager's drag does: over the status line, away from any
// control, through Chromium's own drag events.
export async function drop(page, file) {
  const point = await page.evaluate(() => {
    const box = document.getElementById('status').getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
  const cdp = await page.createCDPSession();
  const data = { items: [], files: [file], dragOperationsMask: 1 | 2 | 16 };
  await settle(page, async () => {
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await cdp.send('Input.dispatchDragEvent', { type, x: point.x, y: point.y, data });
    }
  });
  await cdp.detach();
}

// What SELECTOR shows: a text field's value, any other element's text.
export const text = (page, selector) =>
  page.$eval(selector, (node) =>
    (node instanceof HTMLTextAreaElement || node instanceof HTMLInputElement ? node.value : node.textContent).trim())
    .catch(() => null);

// What the page's result editor holds, read back from its elements as the page's Copy and Save
// read an edited text.
export const editorText = (page) => page.evaluate(() => window.letterloom.editorText());

// What the desktop's result editor shows for BYTES (ui::ShowBytes): UTF-8 when they are valid
// UTF-8, else Windows-1252 (its five undefined bytes as the C1 characters of their value);
// every line end (CR LF, LF, a lone CR) a "\n"; a zero byte U+2592.
const kHighControls = [
  0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
  0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178];
export function shownText(bytes) {
  let chars;
  try {
    chars = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    chars = windows1252Text(bytes);
  }
  return chars.replace(/\r\n|\r/g, '\n').replaceAll('\0', '\u2592');
}

// BYTES read as Windows-1252, every byte a character (node's own decoder may lack the code page).
export function windows1252Text(bytes) {
  return Array.from(bytes, (b) => String.fromCodePoint(b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : b)).join('');
}

// A PNG of the given chunks (each [type, data]) behind the signature.
export function pngOf(chunks) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buffer) => {
    let c = 0xFFFFFFFF;
    for (const b of buffer) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  };
  const parts = [Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])];
  for (const [type, data] of chunks) {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    parts.push(length, body, sum);
  }
  return Buffer.concat(parts);
}

export function ihdr(width, height) {
  const data = Buffer.alloc(13);
  data.writeUInt32BE(width, 0);
  data.writeUInt32BE(height, 4);
  data.set([8, 6, 0, 0, 0], 8);  // 8-bit RGBA, deflate, no filter choice, no interlace
  return ['IHDR', data];
}

export function sha256(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}
