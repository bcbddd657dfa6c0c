// Times the page's encode and decode of the largest text a picture holds (codec_bench's
// 5,233,648 bytes of prose) in headless Chromium beside letterloom-cli on the same machine, and
// the page's peak memory. Run by tools/test-web --bench, which builds both first.
//
// Runs are interleaved (CLI encode, page encode, CLI decode, page decode, again), so that a
// machine shared with other work slows both alike; the medians of wall-clock times are compared
// (the page's work spans processes). The page is timed as a person meets it, from the file
// handed to its picker to the frame drawn once the page is idle again (the PNG handed to the
// browser's download; the text drawn in the editor): that span, read in the page, is held to
// the goal. Beside it: the same job timed through the test driver (the file set through
// DevTools, the PNG's download complete, the page polled for its idle state: round trips no
// person meets, tens of milliseconds against a CLI's decode of about as much), and the worker's
// own span (first message to it, to its last answer). Memory: the
// peak resident size of the page's renderer process (the page, its worker and the
// WebAssembly memory live there), read from /proc. Goals: the page within 2 x the CLI for
// encode and decode, its peak under 256 MiB.
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import * as h from '../web/test/harness.mjs';
import { kMaxTextBytes, makeProse } from '../web/test/prose.mjs';

const kRuns = Number(process.env.LETTERLOOM_WEB_BENCH_RUNS ?? 7);
const kTimeGoal = 2;
const kMemoryGoalMiB = 256;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function timeCli(...args) {
  const start = process.hrtime.bigint();
  const run = spawnSync(h.cliPath, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (run.status !== 0) throw new Error(`letterloom-cli ${args.join(' ')}: ${run.stderr}`);
  return ms;
}

// The largest peak resident size, in MiB, of the renderer processes Chromium runs now (the
// page's is the largest: the others hold no page). With `reset`, each one's peak is set back
// to its present size afterwards (/proc/PID/clear_refs), so that the next read gives the peak
// of what ran in between.
async function rendererPeakMiB(session, reset = true) {
  const { processInfo } = await session.send('SystemInfo.getProcessInfo');
  let peak = 0;
  for (const p of processInfo.filter((info) => info.type === 'renderer')) {
    try {
      const status = readFileSync(`/proc/${p.id}/status`, 'utf8');
      peak = Math.max(peak, Number(/^VmHWM:\s+(\d+) kB/m.exec(status)[1]) / 1024);
      if (reset) writeFileSync(`/proc/${p.id}/clear_refs`, '5');
    } catch { /* a renderer that has ended */ }
  }
  return peak;
}

// The page's own memory, beside the peak resident size (which also counts the pages of
// Chromium's code and data files the renderer has read, shared with every other renderer): the
// largest private (anonymous) resident size of any renderer, sampled every 5 ms.
function sampleRendererAnon(session) {
  let pids = [];
  let peak = 0;
  const refresh = async () => {
    const { processInfo } = await session.send('SystemInfo.getProcessInfo');
    pids = processInfo.filter((info) => info.type === 'renderer').map((info) => info.id);
  };
  const timer = setInterval(() => {
    for (const pid of pids) {
      try {
        const status = readFileSync(`/proc/${pid}/status`, 'utf8');
        peak = Math.max(peak, Number(/^RssAnon:\s+(\d+) kB/m.exec(status)[1]) / 1024);
      } catch { /* a renderer that has ended */ }
    }
  }, 5);
  return { refresh, peak: () => peak, stop: () => clearInterval(timer) };
}

// Every message to the page's workers and from them, with its time, so that the worker's span
// of one job can be read after it.
function watchWorkers() {
  const Original = window.Worker;
  window.__letterloomWorkerLog = [];
  const log = (kind) => window.__letterloomWorkerLog.push({ kind, at: performance.now() });
  window.Worker = function Worker(url, options) {
    const worker = new Original(url, options);
    const post = worker.postMessage.bind(worker);
    worker.postMessage = (...args) => { log('to'); return post(...args); };
    worker.addEventListener('message', () => log('from'));
    return worker;
  };
  window.Worker.prototype = Original.prototype;
  // The page's own span of a job: from the file input's change (the file handed to the page) to
  // the first frame drawn after the page is idle again. Without the driver's round trips (the
  // file set through DevTools, the polling for the idle state), which no person meets.
  window.__letterloomSpans = [];
  document.addEventListener('change', () => { window.__letterloomChosen = performance.now(); }, true);
  document.addEventListener('DOMContentLoaded', () => new MutationObserver(() => {
    if (document.body.dataset.state !== 'idle' || window.__letterloomChosen === undefined) return;
    const chosen = window.__letterloomChosen;
    window.__letterloomChosen = undefined;
    requestAnimationFrame(() => setTimeout(() => window.__letterloomSpans.push(performance.now() - chosen), 0));
  }).observe(document.body, { attributes: true, attributeFilter: ['data-state'] }));
  // Whether the progress bar was on the screen while the page was busy.
  window.__letterloomProgressSeen = false;
  setInterval(() => {
    const bar = document.getElementById('progress');
    if (document.body?.dataset.state === 'busy' && bar && !bar.hidden && bar.getClientRects().length > 0) {
      window.__letterloomProgressSeen = true;
    }
  }, 25);
}

// Waits until the page has drawn a frame after what it did last: a text is shown when it is
// laid out and painted, not when it is handed to the editor.
const nextFrame = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));

const pageSpan = (page) => page.evaluate(() => window.__letterloomSpans.splice(0).pop() ?? NaN);

const workerSpan = (page) => page.evaluate(() => {
  const entries = window.__letterloomWorkerLog.splice(0);
  const to = entries.find((e) => e.kind === 'to');
  const from = entries.filter((e) => e.kind === 'from').pop();
  return to && from ? from.at - to.at : NaN;
});

const work = h.tempFolder('bench');
const chromium = await h.launch();
try {
  const text = path.join(work.folder, 'prose.txt');
  writeFileSync(text, makeProse(kMaxTextBytes));
  const cliPng = path.join(work.folder, 'cli.png');
  const cliText = path.join(work.folder, 'cli.txt');
  const pagePng = path.join(work.folder, 'prose.png');
  timeCli('encode', text, cliPng);  // warms the file cache and proves the CLI

  const page = await chromium.browser.newPage();
  await page.evaluateOnNewDocument(watchWorkers);
  await page.goto(`file://${h.pagePath}`, { waitUntil: 'load' });
  await h.waitIdle(page);
  const loadedPeak = await rendererPeakMiB(chromium.session);
  const anon = sampleRendererAnon(chromium.session);
  await anon.refresh();
  const peaks = { encode: 0, decode: 0, firstDecode: 0 };
  // Each run chooses its file anew: a file input fires no change for the file it holds.
  const choose = async (selector, file) => {
    await page.$eval(selector, (input) => { input.value = ''; });
    const input = await page.$(selector);
    await input.uploadFile(file);
  };
  const times = { cliEncode: [], pageEncode: [], spanEncode: [], workerEncode: [], cliDecode: [], pageDecode: [],
    spanDecode: [], workerDecode: [] };
  for (let run = 0; run <= kRuns; ++run) {  // run 0 warms up and is not counted
    const sample = {};
    sample.cliEncode = timeCli('encode', text, cliPng);

    let start = performance.now();
    await h.settle(page, () => choose('#text-file', text));
    const png = await chromium.nextDownload(120000);
    sample.pageEncode = performance.now() - start;
    // The first encode runs on a page that has shown no text yet; later ones carry the editor's.
    const encodePeak = await rendererPeakMiB(chromium.session);
    if (run === 0) peaks.encode = encodePeak;
    sample.workerEncode = await workerSpan(page);
    sample.spanEncode = await pageSpan(page);
    if (!png.bytes.equals(readFileSync(cliPng))) throw new Error('the page\'s PNG differs from letterloom-cli\'s');
    writeFileSync(pagePng, png.bytes);

    sample.cliDecode = timeCli('decode', cliPng, cliText);
    start = performance.now();
    await h.settle(page, () => choose('#picture-file', pagePng));
    await nextFrame(page);
    sample.pageDecode = performance.now() - start;
    sample.workerDecode = await workerSpan(page);
    sample.spanDecode = await pageSpan(page);
    const decodePeak = await rendererPeakMiB(chromium.session);
    peaks.decode = Math.max(peaks.decode, decodePeak);
    if (run === 0) peaks.firstDecode = decodePeak;
    if (run === kRuns) {
      // Read back once, at the end: the reading makes copies of the text the page itself does
      // not, which would be counted in the next runs' memory.
      const shown = await page.evaluate(() => window.letterloom.editorText().length);
      if (shown !== kMaxTextBytes) throw new Error(`the editor shows ${shown} characters, not ${kMaxTextBytes}`);
    }
    if (run > 0) for (const key of Object.keys(times)) times[key].push(sample[key]);
  }
  const progressSeen = await page.evaluate(() => window.__letterloomProgressSeen);
  const m = Object.fromEntries(Object.entries(times).map(([key, values]) => [key, median(values)]));
  const ratio = (a, b) => (a / b).toFixed(2);
  const verdict = (ok) => (ok ? 'within the goal' : 'OVER THE GOAL');
  console.log(`text: ${kMaxTextBytes} bytes of prose (codec_bench's), picture 1280 x 1024; ` +
    `medians of ${kRuns} interleaved runs, wall clock; Chromium ${await chromium.browser.version()}`);
  console.log(`CLI     encode ${m.cliEncode.toFixed(0)} ms, decode ${m.cliDecode.toFixed(0)} ms (for scale only: ratios are the result)`);
  for (const job of ['Encode', 'Decode']) {
    const cli = m[`cli${job}`];
    console.log(`${job.toLowerCase()}  page / CLI ${ratio(m[`page${job}`], cli)} through the driver, ` +
      `${ratio(m[`span${job}`], cli)} in the page (file chosen to frame drawn)   ` +
      `(page's worker alone / CLI ${ratio(m[`worker${job}`], cli)})   goal <= ${kTimeGoal}: ` +
      verdict(m[`span${job}`] <= kTimeGoal * cli));
  }
  anon.stop();
  const peak = Math.max(peaks.encode, peaks.decode);
  console.log(`memory  the page's renderer process peaked at ${peak.toFixed(0)} MiB resident ` +
    `(${loadedPeak.toFixed(0)} MiB loaded; ${peaks.encode.toFixed(0)} in an encode on the fresh page, ` +
    `${peaks.firstDecode.toFixed(0)} in its first decode, ${peaks.decode.toFixed(0)} in any decode)   goal < ${kMemoryGoalMiB} MiB: ${verdict(peak < kMemoryGoalMiB)}`);
  console.log(`        of which its own (private, not Chromium's shared files) peaked at ${anon.peak().toFixed(0)} MiB ` +
    `(sampled every 5 ms)`);
  console.log(`progress shown while the worker ran: ${progressSeen ? 'yes' : 'not seen'}`);
} finally {
  await chromium.close();
  work.remove();
}
