// The result editor: one editing host (contenteditable, plain text only) holding its text in
// blocks of lines. Each block is laid out only while it is near the screen (content-visibility:
// auto in page.css) and stands in for its estimated height otherwise, so that a text of several
// megabytes is shown at once, scrolls and takes keys without the browser laying it out whole.
//
// The text is the blocks' texts joined by "\n", except that a block that continues a line goes
// on the line before it (a line too long for one block is cut into several, as the desktop's
// editor cuts its long lines). Reading it back walks the nodes (no layout): Copy, Save and the
// "unedited?" check never need the whole text laid out, and an unedited text is not read at all.
'use strict';

// A block ends at the first line end after this many bytes or lines: small enough that laying
// out the blocks on screen takes a few milliseconds, large enough that a 5 MB text makes a few
// hundred elements.
const BLOCK_BYTES = 8192;
const BLOCK_LINES = 200;

// The editing host's block elements; any other element (a <span>, <b>) is read as inline.
const BLOCK_TAGS = new Set(['DIV', 'P', 'PRE', 'LI', 'UL', 'OL', 'BLOCKQUOTE', 'SECTION', 'ARTICLE',
  'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'TABLE', 'TR']);

// Where a cut at `at` would fall inside a UTF-8 sequence, the start of the next character.
function cutAt(bytes, at) {
  for (let i = 0; i < 3 && at < bytes.length && (bytes[at] & 0xC0) === 0x80; ++i) ++at;
  return at;
}

// The blocks of a shown text (UTF-8 with "\n" line ends): [{ start, end, continued }] in bytes.
// A block ends before a line end (which the next block's start stands for) once it holds
// BLOCK_LINES lines or BLOCK_BYTES bytes; a longer line is cut at a character's start, and the
// blocks after a cut continue its line.
function blockRanges(bytes) {
  const size = bytes.length;
  const lineEnd = (from) => {
    const at = bytes.indexOf(0x0A, from);
    return at < 0 ? size : at;
  };
  const ranges = [];
  let start = 0;
  let continued = false;
  for (;;) {
    const stop = lineEnd(start);
    let end = stop;
    let cut = false;
    if (stop - start > BLOCK_BYTES) {
      end = cutAt(bytes, start + BLOCK_BYTES);
      cut = end < stop;
      if (!cut) end = stop;
    } else {
      for (let lines = 1; end < size && lines < BLOCK_LINES; ++lines) {
        const next = lineEnd(end + 1);
        if (next - start > BLOCK_BYTES) break;
        end = next;
      }
    }
    ranges.push({ start, end, continued });
    if (cut) {
      start = end;
      continued = true;
    } else if (end < size) {
      start = end + 1;
      continued = false;
    } else {
      return ranges;
    }
  }
}

// The blocks of a shown text, as strings: decoded one block at a time, so that no string holds
// the whole text.
function shownBlocks(bytes) {
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  return blockRanges(bytes).map(({ start, end, continued }) =>
    ({ text: decoder.decode(bytes.subarray(start, end)), continued }));
}

// The height, in lines, that `text` takes when its lines wrap at `columns` characters.
function wrappedLines(text, start, end, columns) {
  let count = 0;
  for (let at = start; at <= end;) {
    const lineEnd = text.indexOf('\n', at);
    const stop = lineEnd < 0 || lineEnd > end ? end : lineEnd;
    count += Math.max(1, Math.ceil((stop - at) / columns));
    at = stop + 1;
  }
  return count;
}

// The blocks that continue the line before them. Kept here, not in an attribute: the browser
// copies a block's attributes to the new block when an edit splits it.
const continuedBlocks = new WeakSet();

// Reads the text the host shows, as it shows it: a block's text is its text nodes' characters
// and a "\n" for each <br>, less the line end it ends with, if any (a block shows no line after
// its last line end: the browser ends an empty or "\n"-ended line with a <br> or a second "\n"
// to give it its height). Each block is a line of its own, or goes on the line before it when it
// continues it. A block without text or <br> shows no line and gives none.
function readEditor(host) {
  const lines = [];
  let line = null;  // the block being read; null when none is open
  const add = (s) => { line = line === null ? s : line + s; };
  const close = (continued) => {
    if (line === null) return;
    if (line.endsWith('\n')) line = line.slice(0, -1);
    if (continued && lines.length > 0) lines[lines.length - 1] += line;
    else lines.push(line);
    line = null;
  };
  const walk = (node) => {
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === Node.TEXT_NODE) {
        if (child.data !== '') add(child.data);
      } else if (child.nodeType === Node.ELEMENT_NODE) {
        if (child.tagName === 'BR') {
          add('\n');
        } else if (BLOCK_TAGS.has(child.tagName)) {
          close(false);
          walk(child);
          close(continuedBlocks.has(child));
        } else {
          walk(child);
        }
      }
    }
  };
  walk(host);
  close(false);
  return lines.join('\n');
}

// The editor over its host element. `onEdit` is called at the first edit of a shown text.
class EditorView {
  constructor(host, onEdit) {
    this.host = host;
    this.edited = false;
    host.addEventListener('input', () => {
      if (this.edited) return;
      this.edited = true;
      if (onEdit) onEdit();
    });
  }

  // Characters a line holds before it wraps, and a line's height in pixels, measured on a probe
  // in the (empty) host.
  measure() {
    const probe = document.createElement('span');
    probe.textContent = '0'.repeat(64);
    probe.style.whiteSpace = 'pre';
    this.host.append(probe);
    const box = probe.getBoundingClientRect();
    probe.remove();
    const style = getComputedStyle(this.host);
    const room = this.host.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const charWidth = box.width / 64 || 8;
    return { columns: Math.max(1, Math.floor(room / charWidth)), lineHeight: box.height || 20 };
  }

  // Shows the blocks of a text (shownBlocks; none: an empty editor) in place of
  // what is shown: the old blocks go first, so that the old text's layout is let go before the
  // new one is built.
  show(blocks = []) {
    // Emptying the text nodes lets their characters go now; the removed nodes themselves wait
    // for the garbage collector.
    const walker = document.createTreeWalker(this.host, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) node.data = '';
    this.host.replaceChildren();
    this.edited = false;
    if (blocks.length === 0) return;
    const { columns, lineHeight } = this.measure();
    const elements = document.createDocumentFragment();
    for (const { text, continued } of blocks) {
      const block = document.createElement('div');
      block.append(text);
      // An empty line needs a <br> to take its height; one ending in "\n" to show its last line.
      if (text === '' || text.endsWith('\n')) block.append(document.createElement('br'));
      if (continued) continuedBlocks.add(block);
      const height = wrappedLines(text, 0, text.length, columns) * lineHeight;
      block.style.containIntrinsicHeight = `auto ${Math.ceil(height)}px`;
      elements.append(block);
    }
    this.host.append(elements);
    this.host.scrollTop = 0;
  }

  // The text the editor holds, read back from its elements.
  text() { return readEditor(this.host); }
}
