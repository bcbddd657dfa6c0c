// The page: the main window's actions, the result editor, the languages, and the worker that
// runs the codec. CATALOGUE (the catalogue's texts, made from app/message_catalogue.cpp when
// the page is built) and editor_view.js come before this script.

const LANGUAGE_KEY = 'letterloom.language';
const DEFAULT_LANGUAGE = 'en';  // the catalogue's own rule: an unknown language gets English
const CLIPBOARD_NAME = 'clipboard';
// A worker whose memory grew past this after a job (a large picture) is replaced by a new one,
// so that the page does not keep the memory of its largest picture.
const KEPT_WORKER_MEMORY = 192 * 1024 * 1024;


// codec::Error's numbers (web/web_codec.cpp); -1: the browser failed (a file it cannot read).
const CodecError = { None: 0, CannotOpen: 1, CannotRead: 2, NotAPicture: 3, Damaged: 4, TooLarge: 5, OutOfMemory: 6 };

const $ = (id) => document.getElementById(id);
const ui = {
  textFile: $('text-file'), pictureFile: $('picture-file'), clipboard: $('clipboard'),
  status: $('status'), message: $('message'), progress: $('progress'), info: $('info'),
  infoButton: $('info-button'), editor: $('editor'), copy: $('copy'), save: $('save'),
};

// --- texts -----------------------------------------------------------------------------------

let language = initialLanguage();

function texts() { return CATALOGUE.languages[language].texts; }

// The language kept in the browser, else the first of the browser's languages the catalogue has.
function initialLanguage() {
  try {
    const kept = localStorage.getItem(LANGUAGE_KEY);
    if (kept && CATALOGUE.languages[kept]) return kept;
  } catch (e) { /* storage refused (a private window's policy): the browser's language */ }
  for (const tag of navigator.languages || [navigator.language]) {
    const code = String(tag || '').split('-')[0].toLowerCase();
    if (CATALOGUE.languages[code]) return code;
  }
  return DEFAULT_LANGUAGE;
}

// app::FillIn: "%1" is values[0], "%2" values[1]; "%12" is replaced before "%1".
function fillIn(text, values) {
  let out = text;
  for (let i = values.length - 1; i >= 0; --i) out = out.split(`%${i + 1}`).join(String(values[i]));
  return out;
}

// What the status line and the message say, kept as functions of the texts so that a change
// of language says them again in the new one.
let statusText = (t) => t.MsgConvert;
let messageText = () => '';

function setStatus(say) { statusText = say; ui.status.textContent = say(texts()); }
function setMessage(say) { messageText = say; ui.message.textContent = say(texts()); }

function applyLanguage() {
  const t = texts();
  document.documentElement.lang = language;
  document.title = `${t.MsgBannerName} ${CATALOGUE.version}`;
  for (const element of document.querySelectorAll('[data-text]')) element.textContent = t[element.dataset.text];
  for (const element of document.querySelectorAll('[data-label]')) element.setAttribute('aria-label', t[element.dataset.label]);
  for (const element of document.querySelectorAll('[data-alt]')) element.alt = t[element.dataset.alt];
  for (const flag of document.querySelectorAll('.flag')) {
    flag.setAttribute('aria-pressed', String(flag.dataset.lang === language));
  }
  ui.info.textContent = t.MsgCredits.replace(/\r\n/g, '\n');
  ui.status.textContent = statusText(t);
  ui.message.textContent = messageText(t);
}

function chooseLanguage(code) {
  if (!CATALOGUE.languages[code]) return;
  language = code;
  try {
    localStorage.setItem(LANGUAGE_KEY, code);
  } catch (e) { /* not kept: the choice holds for this visit */ }
  applyLanguage();
}

// --- names -----------------------------------------------------------------------------------

function asciiLower(s) { return s.replace(/[A-Z]/g, (c) => c.toLowerCase()); }

// ui::PathExtension: what follows the name's last ".", when no "/" or "\" follows it.
function pathExtension(name) {
  const dot = name.lastIndexOf('.');
  if (dot < 0) return null;
  const after = name.slice(dot + 1);
  return /[\\/]/.test(after) ? null : after;
}

// ui::AddMissingExtension: the name as it is when its extension is `extension` in any case.
function addMissingExtension(name, extension) {
  const current = pathExtension(name);
  return current !== null && asciiLower(current) === extension ? name : `${name}.${extension}`;
}

function isPngName(name) { return addMissingExtension(name, 'png') === name; }

// The result's name for a file: its name without its extension, with `extension` added by the
// desktop's rule (a name that is only an extension, ".profile", keeps it).
function resultName(fileName, extension) {
  const current = pathExtension(fileName);
  const base = current === null ? fileName : fileName.slice(0, fileName.length - current.length - 1);
  return addMissingExtension(base || fileName, extension);
}

// --- the worker ------------------------------------------------------------------------------

let worker = null;
let workerReady = null;
let jobs = 0;
let nextId = 1;
const waiting = new Map();

function startWorker() {
  const source = $('worker-source').textContent;
  const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  worker = new Worker(url);
  workerReady = new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      const reply = event.data;
      if ('ready' in reply) {
        URL.revokeObjectURL(url);
        if (reply.ready) resolve(); else reject(new Error(reply.cause));
        return;
      }
      const job = waiting.get(reply.id);
      if (!job) return;
      if ('step' in reply) {
        if (job.onStep) job.onStep(reply.step, reply.steps);
        return;
      }
      waiting.delete(reply.id);
      job.resolve(reply);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      const cause = event.message || 'the worker failed';
      reject(new Error(cause));
      for (const job of waiting.values()) job.resolve({ error: -1, cause, broken: true });
      waiting.clear();
    };
  });
  return workerReady;
}

function replaceWorker() {
  if (worker) worker.terminate();
  for (const job of waiting.values()) job.resolve({ error: -1, cause: 'the worker ended', broken: true });
  waiting.clear();
  return startWorker();
}

// Runs one conversion in the worker: `what` is { job: 'encode'|'decode', file } or { job, bytes }.
// Or { job: 'editorBytes', original, shown, encoding, lineEnd, zeroBytes, editorText,
// forClipboard } (worker.js). The reply is { error, cause } on failure; else an encode's { png }
// (a Blob), a decode's { bytes, shown, encoding, lineEnd, zeroBytes } (the buffers ArrayBuffers),
// or { bytes, encoding }; with { kind, expected, cutShort }.
async function work(what, onStep) {
  await workerReady;
  const id = nextId++;
  const reply = await new Promise((resolve) => {
    waiting.set(id, { resolve, onStep });
    const transfer = what.bytes ? [what.bytes] : [];
    worker.postMessage({ id, ...what }, transfer);
  });
  if (reply.broken || reply.heapBytes > KEPT_WORKER_MEMORY) replaceWorker().catch(() => {});
  return reply;
}

// --- jobs ------------------------------------------------------------------------------------

let queue = Promise.resolve();

function setBusy(busy) {
  document.body.dataset.state = busy ? 'busy' : 'idle';
  ui.clipboard.disabled = busy;
}

// Runs `task` after the jobs before it, with the status line and the progress bar showing it.
function enqueue(task) {
  ++jobs;
  setBusy(true);
  queue = queue.then(async () => {
    setStatus((t) => t.MsgPleaseWait);
    setMessage(() => '');
    ui.progress.value = 0;
    ui.progress.hidden = false;
    try {
      await task();
    } catch (e) {
      setStatus((t) => t.MsgError);
      setMessage(() => String((e && e.message) || e));
    } finally {
      ui.progress.hidden = true;
      if (--jobs === 0) setBusy(false);
    }
  });
  return queue;
}

function showStep(step, steps) { ui.progress.value = steps > 0 ? step / steps : 0; }

// The cause of a failure in the user's words: the catalogue's for the codec's errors, the
// browser's own for a file it could not read.
function causeOf(reply, t, encoding) {
  switch (reply.error) {
    case CodecError.TooLarge: return encoding ? t.MsgTooManyChars : t.MsgPictureTooLarge;
    case CodecError.OutOfMemory: return t.MsgOutOfMemory;
    case CodecError.NotAPicture: return t.MsgNotAPicture;
    case CodecError.Damaged: return t.MsgPictureDamaged;
    default: return reply.cause || t.MsgError;
  }
}

function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken the bytes by then; the URL is let go later, not at once, for the
  // browsers that read it after the click returns.
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function savedText(t, name) { return t.MsgFileSavedPrefix + name + t.MsgFileSavedSuffix; }

// TXT -> PNG of `source`, a file or { name, bytes }: the PNG is downloaded as NAME.png.
async function encode(name, what) {
  const reply = await work({ job: 'encode', ...what }, showStep);
  if (reply.error !== CodecError.None) {
    setStatus((t) => t.MsgError);
    setMessage((t) => `${name}: ${causeOf(reply, t, true)}`);
    return;
  }
  ui.progress.value = 1;
  const pngName = resultName(name, 'png');
  download(pngName, reply.png, 'image/png');
  setStatus((t) => t.MsgCompleted);
  setMessage((t) => savedText(t, pngName));
}

function encodeFile(file) { return enqueue(() => encode(file.name, { file })); }

// CLIPBOARD TXT -> PNG: the clipboard's text up to its first zero byte, as UTF-8.
function encodeClipboard() {
  // Asked at once, while the click still lets the page read the clipboard.
  const reading = navigator.clipboard && navigator.clipboard.readText
    ? navigator.clipboard.readText() : Promise.reject(new Error('no clipboard'));
  reading.catch(() => {});  // a refusal is told when the job runs
  return enqueue(async () => {
    let text;
    try {
      text = await reading;
    } catch (e) {
      setStatus((t) => t.MsgError);
      setMessage((t) => t.MsgClipboardRefused);
      return;
    }
    const zero = text.indexOf('\0');
    if (zero >= 0) text = text.slice(0, zero);
    if (text === '') {
      setStatus((t) => t.MsgError);
      setMessage((t) => t.MsgClipboardEmpty);
      return;
    }
    await encode(CLIPBOARD_NAME, { bytes: new TextEncoder().encode(text).buffer });
  });
}

// The text in the editor and what is needed to give its bytes back: { shown, name }, shown as
// the worker gives a decoded text ({ original, shown, encoding, lineEnd, zeroBytes }: the bytes,
// the shown text's UTF-8 and text::ShownText's numbers); null when none is shown.
let result = null;
const editor = new EditorView(ui.editor);

// Shows a decoded text, or none: the text shown before is let go first, so that a page never
// holds two texts' layouts at once.
function showResult(shown, name) {
  result = null;
  editor.show();
  ui.copy.disabled = !shown;
  ui.save.disabled = !shown;
  if (!shown) return;
  result = { shown, name };
  editor.show(shownBlocks(shown.shown));
}

// The editor's text as bytes by the desktop's rule (text::BytesFromEditor, in the worker):
// { bytes, encoding }, or { error, cause }. An unedited text's bytes are its original bytes,
// without reading the editor.
async function resultBytes(shown) {
  if (!editor.edited) return { error: CodecError.None, bytes: shown.original, encoding: shown.encoding };
  const reply = await work({ job: 'editorBytes', ...shown, editorText: editor.text(), forClipboard: false });
  return reply.error === CodecError.None ? { ...reply, bytes: new Uint8Array(reply.bytes) } : reply;
}

// PNG -> TXT: the picture's text into the editor, by the desktop's decoding. A picture that
// cannot be loaded shows nothing; one cut short shows what arrived and says so as an error;
// one without a Letterloom text is read by the pixel rules and says so.
async function decode(file) {
  showResult(null);
  const reply = await work({ job: 'decode', file }, showStep);
  const name = file.name;
  if (reply.error !== CodecError.None) {
    setStatus((t) => t.MsgError);
    setMessage((t) => `${name}: ${causeOf(reply, t, false)}`);
    return;
  }
  ui.progress.value = 1;
  const bytes = new Uint8Array(reply.bytes);
  const shown = { original: bytes, shown: new Uint8Array(reply.shown), encoding: reply.encoding,
    lineEnd: reply.lineEnd, zeroBytes: reply.zeroBytes };
  showResult(shown, name);
  const notice = (t) => {
    const lines = [];
    if (reply.cutShort) {
      lines.push(`${name}: ${fillIn(t.MsgTextCutShort, [bytes.length, reply.expected])}`);
    } else if (reply.kind === 'foreign') {
      lines.push(`${name}: ${t.MsgNoLetterloomText}`);
    }
    if (shown.zeroBytes > 0) lines.push(fillIn(t.MsgZeroBytes, [shown.zeroBytes]));
    return lines.join('\n');
  };
  // A text that is not whole was no completed operation.
  setStatus((t) => (reply.cutShort ? t.MsgError : t.MsgCompleted));
  setMessage(notice);
}

function decodeFile(file) { return enqueue(() => decode(file)); }

function convertFile(file) { return isPngName(file.name) ? decodeFile(file) : encodeFile(file); }

function zeroCount(bytes) {
  let count = 0;
  for (let i = bytes.indexOf(0); i >= 0; i = bytes.indexOf(0, i + 1)) ++count;
  return count;
}

// Copy: the editor's text as its bytes would be saved, as clipboard text (text::ClipboardTextFor,
// which leaves out the zero bytes the clipboard cannot hold).
async function copyResult() {
  if (!result) return;
  const { shown } = result;
  const back = await resultBytes(shown);
  const text = back.error === CodecError.None
    ? await work({ job: 'editorBytes', original: back.bytes, encoding: back.encoding, editorText: null, forClipboard: true })
    : back;
  if (text.error !== CodecError.None) {
    setMessage((t) => causeOf(text, t, false));
    return;
  }
  try {
    await navigator.clipboard.writeText(new TextDecoder().decode(text.bytes));
  } catch (e) {
    setMessage((t) => t.MsgClipboardRefused);
    return;
  }
  const zeros = zeroCount(back.bytes);
  setMessage((t) => t.MsgTextCopied + (zeros > 0 ? fillIn(t.MsgZeroBytesNotCopied, [zeros]) : ''));
}

// Save: the exact bytes of an unedited text, else the editor's text by the desktop's rule.
async function saveResult() {
  if (!result) return;
  const { shown, name: fileName } = result;
  const back = await resultBytes(shown);
  if (back.error !== CodecError.None) {
    setMessage((t) => causeOf(back, t, false));
    return;
  }
  const name = resultName(fileName, 'txt');
  download(name, back.bytes, 'application/octet-stream');
  const asUtf8 = back.encoding !== shown.encoding;
  setMessage((t) => savedText(t, name) + (asUtf8 ? t.MsgSavedAsUtf8 : ''));
}

// --- wiring ----------------------------------------------------------------------------------

function takeFiles(input, convert) {
  input.addEventListener('change', () => {
    for (const file of Array.from(input.files)) convert(file);
    input.value = '';  // the same file may be chosen again
  });
  input.addEventListener('cancel', () => setStatus((t) => t.MsgCanceled));
}

function carriesFiles(event) {
  return event.dataTransfer && Array.from(event.dataTransfer.types || []).includes('Files');
}

function acceptDrops() {
  let depth = 0;
  window.addEventListener('dragenter', (event) => {
    if (!carriesFiles(event)) return;
    ++depth;
    document.body.classList.add('dropping');
  });
  window.addEventListener('dragleave', () => {
    if (depth > 0 && --depth === 0) document.body.classList.remove('dropping');
  });
  window.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  }, true);
  // Taken before the editor could take a dropped file as text.
  window.addEventListener('drop', (event) => {
    depth = 0;
    document.body.classList.remove('dropping');
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.stopPropagation();
    for (const file of Array.from(event.dataTransfer.files)) convertFile(file);
  }, true);
}

function start() {
  for (const flag of document.querySelectorAll('.flag')) {
    flag.addEventListener('click', () => chooseLanguage(flag.dataset.lang));
  }
  ui.infoButton.addEventListener('click', () => {
    const shown = ui.info.hidden;
    ui.info.hidden = !shown;
    ui.infoButton.setAttribute('aria-expanded', String(shown));
  });
  takeFiles(ui.textFile, encodeFile);
  takeFiles(ui.pictureFile, decodeFile);
  ui.clipboard.addEventListener('click', encodeClipboard);
  ui.copy.addEventListener('click', copyResult);
  ui.save.addEventListener('click', saveResult);
  acceptDrops();
  // The editor's heading names it; a click on the heading goes to the editor, as a label's does.
  $('editor-label').addEventListener('click', () => ui.editor.focus());
  applyLanguage();
  ++jobs;
  startWorker().then(() => {
    if (--jobs === 0) setBusy(false);
  }, (e) => {
    --jobs;
    setStatus((t) => t.MsgError);
    setMessage(() => String((e && e.message) || e));
    document.body.dataset.state = 'idle';
  });
}

// For the page's tests: what the editor shows, read back from its elements as Copy and Save
// read an edited text.
Object.defineProperty(window, 'letterloom', {
  value: Object.freeze({ editorText: () => readEditor(ui.editor) }),
});

start();
