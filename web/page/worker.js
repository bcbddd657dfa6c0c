// The page's worker: runs the codec's conversions off the page's thread and posts their steps.
// It follows Emscripten's module (LetterloomCodec) in the same script, started from a Blob URL.
'use strict';

// The worker makes no request: its WebAssembly is inside this script. The calls that could
// reach a network are taken away before the module starts, so that none of its fallbacks
// (fetching its own binary) can ever run; the page's Content-Security-Policy forbids them too.
for (const name of ['fetch', 'XMLHttpRequest', 'WebSocket', 'EventSource']) {
  try {
    Object.defineProperty(self, name, { value: undefined, configurable: true, writable: true });
  } catch (e) { /* a browser that will not let it go still meets the policy */ }
}

let current = null;  // the id of the job that runs
const codec = LetterloomCodec({
  print() {},
  printErr() {},
  onStep(step, steps) { if (current !== null) postMessage({ id: current, step, steps }); },
});

// Reads `source` (a File, or an ArrayBuffer of the clipboard's text) into the module's memory
// and gives back its place: { at, size }, or null when memory fails. A file is read through one
// small buffer, used again for every read, so that no copy of the whole file is left to the
// garbage collector (which may keep several until long after the job).
async function readInto(module, source) {
  const size = source instanceof ArrayBuffer ? source.byteLength : source.size;
  const at = module._malloc(Math.max(size, 1));
  if (!at) return null;
  try {
    if (source instanceof ArrayBuffer) {
      module.HEAPU8.set(new Uint8Array(source), at);
      return { at, size };
    }
    let reader = null;
    try {
      reader = source.stream().getReader({ mode: 'byob' });
    } catch (e) { /* a browser without byte streams for files: the file read whole */ }
    if (!reader) {
      module.HEAPU8.set(new Uint8Array(await source.arrayBuffer()), at);
      return { at, size };
    }
    let buffer = new ArrayBuffer(1 << 20);
    let read = 0;
    while (read < size) {
      const { done, value } = await reader.read(new Uint8Array(buffer, 0, Math.min(buffer.byteLength, size - read)));
      if (done) break;
      module.HEAPU8.set(value, at + read);
      read += value.byteLength;
      buffer = value.buffer;
    }
    reader.cancel().catch(() => {});
    return { at, size: read };
  } catch (e) {
    module._free(at);
    throw e;
  }
}

// Runs `call` (which gives a result of web_codec.cpp, or null) and gives back what it made:
// { error, cause } on failure, else { kind, expected, cutShort } and what `take` makes of the
// result (with a view of its bytes into the module's memory, valid only during the call).
function run(module, call, take) {
  const result = call();
  if (!result) return { error: 6, cause: 'out of memory' };
  try {
    const error = module._letterloom_result_error(result);
    if (error !== 0) return { error, cause: module.UTF8ToString(module._letterloom_result_cause(result)) };
    const data = module._letterloom_result_data(result) >>> 0;
    const length = module._letterloom_result_size(result) >>> 0;
    return {
      error: 0,
      ...take(module, result, module.HEAPU8.subarray(data, data + length)),
      kind: module._letterloom_result_kind(result) === 0 ? 'letterloom' : 'foreign',
      expected: module._letterloom_result_expected(result),
      cutShort: module._letterloom_result_cut_short(result) !== 0,
    };
  } finally {
    module._letterloom_free_result(result);
  }
}

// An encode's PNG goes to the page as a Blob, which holds its bytes outside the page's script
// memory until the download takes them. A decode's text goes as its bytes and as the desktop's
// editor shows it (text::ShowBytes: UTF-8, "\n" line ends, a zero byte as U+2592), with what
// is needed to give its bytes back; the page keeps both.
const takePng = (module, result, view) => ({ png: new Blob([view], { type: 'image/png' }) });

function takeText(module, result, view) {
  const at = module._letterloom_result_shown_data(result) >>> 0;
  const size = module._letterloom_result_shown_size(result) >>> 0;
  return {
    bytes: view.slice().buffer,
    shown: module.HEAPU8.slice(at, at + size).buffer,
    encoding: module._letterloom_result_encoding(result),
    lineEnd: module._letterloom_result_line_end(result),
    zeroBytes: module._letterloom_result_zero_bytes(result),
  };
}

const takeBytes = (module, result, view) => ({
  bytes: view.slice().buffer, encoding: module._letterloom_result_encoding(result) });

// Copies `bytes` (a Uint8Array) into the module's memory: its place, or 0 when memory fails.
function copyIn(module, bytes) {
  const at = module._malloc(Math.max(bytes.length, 1));
  if (at) module.HEAPU8.set(bytes, at);
  return at;
}

// The bytes for the editor's text, by the desktop's rule (text::BytesFromEditor): `message`
// holds the decoded text's parts (as takeText gave them) and the editor's text, or null for the
// unedited text; with `forClipboard`, as clipboard text (text::ClipboardTextFor).
function editorBytes(module, message) {
  const { original, shown, encoding, lineEnd, zeroBytes, editorText, forClipboard } = message;
  const parts = editorText === null ? [original] : [original, shown, new TextEncoder().encode(editorText)];
  const places = [];
  try {
    for (const part of parts) {
      const at = copyIn(module, part);
      if (!at) return { error: 6, cause: 'out of memory' };
      places.push(at);
    }
    if (editorText === null) {
      return run(module, () => module._letterloom_clipboard_text(encoding, places[0], original.length), takeBytes);
    }
    return run(module, () => module._letterloom_editor_bytes(places[0], original.length, places[1], shown.length,
      encoding, lineEnd, zeroBytes, places[2], parts[2].length, forClipboard ? 1 : 0), takeBytes);
  } finally {
    for (const at of places) module._free(at);
  }
}

async function handle(message) {
  const module = await codec;
  if (message.job === 'editorBytes') return editorBytes(module, message);
  const input = await readInto(module, message.file || message.bytes);
  if (!input) return { error: 6, cause: 'out of memory' };
  postMessage({ id: message.id, step: 0, steps: 1 });
  const call = message.job === 'encode' ? module._letterloom_encode : module._letterloom_decode;
  try {
    return run(module, () => call(input.at, input.size), message.job === 'encode' ? takePng : takeText);
  } finally {
    module._free(input.at);
  }
}

onmessage = async (event) => {
  const message = event.data;
  current = message.id;
  let reply;
  try {
    reply = await handle(message);
  } catch (e) {
    // A file the browser cannot read, or the module's memory exhausted beyond recovery: the
    // page names the failure and starts a new worker.
    const memory = e instanceof RangeError || /memory/i.test(String(e && e.message));
    reply = { error: memory ? 6 : -1, cause: String((e && e.message) || e), broken: true };
  }
  current = null;
  const module = await codec.catch(() => null);
  reply.id = message.id;
  reply.heapBytes = module && module.HEAPU8 ? module.HEAPU8.length : 0;
  postMessage(reply, [reply.bytes, reply.shown].filter(Boolean));
};

codec.then(() => postMessage({ ready: true }), (e) => postMessage({ ready: false, cause: String(e) }));
