// The page in headless Chromium from file://: the same PNG bytes as letterloom-cli for picked and
// dropped texts, each picture back into the editor as the desktop shows it and saved byte for
// byte, the outcomes of pictures that hold no whole text, the three languages, no request to
// any server, and no accessibility violation of WCAG 2.1 level A or AA.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { deflateSync } from 'node:zlib';
import { pathToFileURL } from 'node:url';

import * as h from './harness.mjs';
import { fillIn, kLanguages } from './catalogue.mjs';
import { kMaxTextBytes, makeProse } from './prose.mjs';

const say = (key, language = 'en') => {
  const entry = h.catalogue[key];
  assert.ok(entry, `the catalogue has no ${key}`);
  return entry[language];
};

// The texts a person converts: name, bytes.
function makeTexts() {
  const windows1252 = Buffer.from(
    'Caf\xe9 cr\xe8me, na\xefve \x80 5 \x96 \x93quoted\x94 \x85\r\n' +
    '\xc0 bient\xf4t, Stra\xdfe \xfc\xf6\xe4, \x8c\x9c \x81\x8d\x8f\x90\x9d\r\nend', 'latin1');
  const binary = Buffer.alloc(70001);
  let state = 12345;
  for (let i = 0; i < binary.length; ++i) {
    state = (state * 1103515245 + 12345) >>> 0;
    binary[i] = i < 512 ? i % 256 : (state >>> 16) & 0xFF;  // every value, zero included, then noise
  }
  // Texts that the editor shows in many blocks: CR LF lines, lone CRs, lines longer than a block
  // cut inside UTF-8 sequences, and a byte that is no UTF-8 only far into the text.
  const utf8Line = 'Zeile ü € 𝄞 naïve\r\n';
  const blocksUtf8 = Buffer.concat([
    Buffer.from(utf8Line.repeat(450), 'utf8'),
    Buffer.from('€𝄞é'.repeat(2500), 'utf8'),  // one line of 22500 bytes
    Buffer.from('\rlone CR\rend\r\n', 'utf8')]);
  const blocksWindows1252 = Buffer.concat([
    Buffer.from('plain ASCII line of the first blocks\n'.repeat(800), 'latin1'),
    Buffer.from(`${'x'.repeat(9000)}\n`, 'latin1'),
    Buffer.from('caf\xe9\r\nzero\0byte\rlast', 'latin1')]);
  return [
    ['prose.txt', makeProse(20000)],
    ['blocks-utf8.txt', blocksUtf8],
    ['blocks-1252.txt', blocksWindows1252],
    ['windows-1252.txt', windows1252],
    ['markup.txt', Buffer.from('Markup stays text: [<#] and "[<#]", <b>&amp;</b>\n<script>x()</script>\n[<#]', 'utf8')],
    ['large.txt', makeProse(1 << 20)],
    ['binary.bin', binary],
  ].map(([name, bytes]) => ({ name, stem: name.replace(/\.[^.]*$/, ''), bytes }));
}

// A picture made elsewhere (letters in its pixels, no Letterloom header).
function foreignPng() {
  const rows = [];
  for (let y = 0; y < 6; ++y) rows.push(Buffer.from([0]), Buffer.alloc(24, 0x61 + y));
  return h.pngOf([h.ihdr(6, 6), ['IDAT', deflateSync(Buffer.concat(rows))], ['IEND', Buffer.alloc(0)]]);
}

let chromium;
let work;
let texts;
before(async () => {
  work = h.tempFolder('test');
  texts = makeTexts();
  for (const t of texts) {
    t.file = path.join(work.folder, t.name);
    writeFileSync(t.file, t.bytes);
    const png = path.join(work.folder, `${t.stem}.png`);
    const run = h.cli('encode', t.file, png);
    assert.equal(run.status, 0, `letterloom-cli encode ${t.name}: ${run.stderr}`);
    t.png = readFileSync(png);
    t.pngFile = png;
  }
  chromium = await h.launch();
});
after(async () => {
  await chromium?.close();
  work?.remove();
});

describe('conversions', () => {
  // A tab of its own for each test: Chromium lets one tab make only so many downloads in a row
  // (it drops one of them after about ten), and a test may make up to ten. Every tab's requests
  // and errors are checked at the end.
  let tab;
  const tabs = [];
  beforeEach(async () => {
    await tab?.page.close();
    tab = await h.openPage(chromium);
    tabs.push(tab);
    chromium.discardDownloads();  // a failed test's downloads are not the next one's
  });

  for (const how of ['picker', 'drop']) {
    test(`TXT -> PNG by ${how}: letterloom-cli's PNG, byte for byte, as NAME.png`, async () => {
      for (const t of texts) {
        if (how === 'picker') await h.pick(tab.page, '#text-file', t.file);
        else await h.drop(tab.page, t.file);
        const got = await chromium.nextDownload().catch(async (e) => {
          throw new Error(`${t.name}: ${e.message}; the page says "${await h.text(tab.page, '#status')}", ` +
            `"${await h.text(tab.page, '#message')}"`);
        });
        assert.equal(got.name, `${t.stem}.png`, `the PNG of ${t.name}`);
        assert.ok(got.bytes.equals(t.png),
          `${t.name}: the page's PNG (${got.bytes.length} bytes, ${h.sha256(got.bytes).slice(0, 16)}) differs ` +
          `from letterloom-cli's (${t.png.length} bytes, ${h.sha256(t.png).slice(0, 16)})`);
        assert.equal(await h.text(tab.page, '#status'), say('MsgCompleted'), `status after ${t.name}`);
      }
    });

    test(`PNG -> TXT by ${how}: the text as the desktop shows it, Save gives the exact bytes`, async () => {
      for (const t of texts) {
        if (how === 'picker') await h.pick(tab.page, '#picture-file', t.pngFile);
        else await h.drop(tab.page, t.pngFile);
        const shown = await h.editorText(tab.page);
        const expected = h.shownText(t.bytes);
        assert.ok(shown === expected, `${t.name}: the editor shows ${shown.length} characters ` +
          `(${JSON.stringify(shown.slice(0, 60))}...), the desktop ${expected.length} ` +
          `(${JSON.stringify(expected.slice(0, 60))}...)`);
        assert.equal(await h.text(tab.page, '#status'), say('MsgCompleted'), `${t.name}: status`);
        const zeros = t.bytes.filter((b) => b === 0).length;
        const message = await h.text(tab.page, '#message');
        if (zeros > 0) {
          assert.ok(message.includes(fillIn(say('MsgZeroBytes'), [zeros])),
            `${t.name}: #message says "${message}", not how many zero bytes it holds (${zeros})`);
        } else {
          assert.ok(!message.includes(say('MsgError')) && !message.includes(say('MsgNotAPicture')),
            `${t.name}: #message says "${message}" of a whole text`);
        }
        await tab.page.click('#save');
        const saved = await chromium.nextDownload().catch((e) => { throw new Error(`${t.name}: ${e.message}`); });
        assert.equal(saved.name, `${t.stem}.txt`, `the saved text of ${t.stem}.png`);
        assert.ok(saved.bytes.equals(t.bytes), `${t.name}: Save wrote ${saved.bytes.length} bytes, ` +
          `not the ${t.bytes.length} the picture holds`);
      }
    });
  }

  test('pictures that hold no whole text, or are no picture: the file and its cause are named', async () => {
    const whole = h.cli('encode', texts.find((t) => t.name === 'binary.bin').file, path.join(work.folder, 'whole.png'));
    assert.equal(whole.status, 0);
    const png = readFileSync(path.join(work.folder, 'whole.png'));
    const idat = png.indexOf('IDAT');
    const cases = [];
    // Cut short in the middle of its pixel data, as a partial download leaves it.
    const cut = path.join(work.folder, 'cut.png');
    writeFileSync(cut, png.subarray(0, idat + Math.floor((png.length - idat) / 2)));
    const cutRun = h.cli('decode', cut, path.join(work.folder, 'cut.out'));
    const counts = /text cut short: (\d+) of (\d+) bytes read/.exec(cutRun.stderr);
    assert.ok(counts, `letterloom-cli does not call cut.png cut short: ${cutRun.stderr}`);
    cases.push({ file: cut, says: fillIn(say('MsgTextCutShort'), [counts[1], counts[2]]),
      shows: h.shownText(readFileSync(path.join(work.folder, 'cut.out'))), status: say('MsgError') });
    const photo = path.join(work.folder, 'photo.png');
    writeFileSync(photo, foreignPng());
    const rules = h.cli('decode', '--pixel-rules', photo);
    assert.equal(rules.status, 0, rules.stderr);
    // Read by the pixel rules and said so; as on the desktop, that read completes.
    cases.push({ file: photo, says: say('MsgNoLetterloomText'), shows: h.shownText(rules.stdout),
      status: say('MsgCompleted') });
    const notes = path.join(work.folder, 'notes.png');
    writeFileSync(notes, 'A text named as a picture.\n');
    cases.push({ file: notes, says: say('MsgNotAPicture'), status: say('MsgError') });
    const huge = path.join(work.folder, 'huge.png');
    writeFileSync(huge, h.pngOf([h.ihdr(8193, 8193), ['IDAT', deflateSync(Buffer.alloc(64))], ['IEND', Buffer.alloc(0)]]));
    assert.match(h.cli('decode', huge, path.join(work.folder, 'huge.out')).stderr, /too large/);
    cases.push({ file: huge, says: say('MsgPictureTooLarge'), status: say('MsgError') });

    for (const c of cases) {
      await h.pick(tab.page, '#picture-file', c.file);
      const message = await h.text(tab.page, '#message');
      const name = path.basename(c.file);
      assert.ok(message.includes(c.says), `${name}: #message says "${message}", not "${c.says}"`);
      assert.ok(message.includes(name), `${name}: #message "${message}" does not name the file`);
      assert.equal(await h.text(tab.page, '#status'), c.status, `${name}: the status line`);
      if (c.shows !== undefined) {
        const shown = await h.editorText(tab.page);
        assert.ok(shown === c.shows, `${name}: the editor shows ${shown.length} characters, not the ` +
          `${c.shows.length} that letterloom-cli reads`);
      }
    }
  });

  test('the editor: typed text, line ends and a whole replacement are saved by the desktop\'s rules', async () => {
    const key = async (modifier, name) => {
      await tab.page.keyboard.down(modifier);
      await tab.page.keyboard.press(name);
      await tab.page.keyboard.up(modifier);
    };
    const save = async () => {
      await tab.page.click('#save');
      return (await chromium.nextDownload()).bytes;
    };
    // Windows-1252 with CR LF lines: typed at its end, Enter twice at the very end (where the
    // browser adds a line of its own to show the last one).
    // Copy gives the text as its bytes would be saved, in the clipboard's UTF-8, line ends kept.
    await chromium.session.send('Browser.grantPermissions',
      { permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'] });
    await tab.page.bringToFront();
    const copied = async () => {
      await tab.page.evaluate(() => navigator.clipboard.writeText(''));
      await tab.page.click('#copy');
      await tab.page.waitForFunction(async () => (await navigator.clipboard.readText()) !== '', { timeout: 10000 });
      return tab.page.evaluate(() => navigator.clipboard.readText());
    };
    const w = texts.find((t) => t.name === 'windows-1252.txt');
    await h.pick(tab.page, '#picture-file', w.pngFile);
    assert.equal(await copied(), h.windows1252Text(w.bytes), 'Copy of the unedited text');
    await tab.page.focus('#editor');
    await key('Control', 'End');
    await tab.page.keyboard.type('Zoë');
    await tab.page.keyboard.press('Enter');
    await tab.page.keyboard.type('x');
    await tab.page.keyboard.press('Enter');
    await tab.page.keyboard.press('Enter');
    let expected = Buffer.concat([w.bytes, Buffer.from('Zo\xeb\r\nx\r\n\r\n', 'latin1')]);
    assert.equal(await h.editorText(tab.page), h.shownText(expected), 'the editor after typing at the end');
    let saved = await save();
    assert.ok(saved.equals(expected), `saved ${JSON.stringify(saved.subarray(-16).toString('latin1'))}, ` +
      `not ${JSON.stringify(expected.subarray(-16).toString('latin1'))}`);
    assert.equal(await copied(), h.windows1252Text(expected), 'Copy of the edited text');
    // Everything replaced by typing: still Windows-1252 (both characters are in it).
    await tab.page.focus('#editor');
    await key('Control', 'a');
    await tab.page.keyboard.type('é€');
    saved = await save();
    assert.ok(saved.equals(Buffer.from([0xE9, 0x80])), `a replaced text saved as ${saved.toString('hex')}`);

    // A text of many blocks: a line end typed in the middle of one far down lands at its place.
    const large = texts.find((t) => t.name === 'large.txt');
    await h.pick(tab.page, '#picture-file', large.pngFile);
    const offset = await tab.page.evaluate(() => {
      const blocks = Array.from(document.getElementById('editor').children);
      const block = blocks[Math.floor(blocks.length * 0.7)];
      const range = document.createRange();
      range.setStart(block.firstChild, 3);
      range.collapse(true);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      block.scrollIntoView();
      const before = blocks.slice(0, blocks.indexOf(block));
      return before.reduce((sum, b) => sum + b.textContent.length + 1, 0) + 3;
    });
    assert.ok(offset > large.bytes.length / 2, `the caret is at ${offset}, not far into the text`);
    await tab.page.keyboard.press('Enter');
    await tab.page.keyboard.type('Q');
    expected = Buffer.concat([large.bytes.subarray(0, offset), Buffer.from('\nQ'), large.bytes.subarray(offset)]);
    saved = await save();
    assert.ok(saved.equals(expected), `a line end typed at ${offset}: saved ${saved.length} bytes, ` +
      `not the ${expected.length} expected`);
  });

  test('a text over the largest a picture holds is refused, nothing downloaded', async () => {
    const file = path.join(work.folder, 'too-long.txt');
    writeFileSync(file, makeProse(kMaxTextBytes + 1));
    const before = chromium.pendingDownloads();
    await h.pick(tab.page, '#text-file', file);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(chromium.pendingDownloads(), before, 'a PNG was downloaded');
    const message = await h.text(tab.page, '#message');
    assert.ok(message.includes(say('MsgTooManyChars')), `#message says "${message}"`);
    assert.notEqual(await h.text(tab.page, '#status'), say('MsgCompleted'));
  });

  test('CLIPBOARD TXT -> PNG: the clipboard\'s text as UTF-8, letterloom-cli\'s PNG', async () => {
    const clip = 'Grüße aus Köln, [<#] € 5\nzweite Zeile';
    const file = path.join(work.folder, 'clip.txt');
    writeFileSync(file, clip, 'utf8');
    assert.equal(h.cli('encode', file, path.join(work.folder, 'clip.png')).status, 0);
    await chromium.session.send('Browser.grantPermissions',
      { permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'] });
    await tab.page.bringToFront();
    await tab.page.evaluate((t) => navigator.clipboard.writeText(t), clip);
    await h.settle(tab.page, () => tab.page.click('#clipboard'));
    const got = await chromium.nextDownload();
    assert.ok(got.name.endsWith('.png'), `the clipboard's PNG is named ${got.name}`);
    assert.ok(got.bytes.equals(readFileSync(path.join(work.folder, 'clip.png'))),
      'the clipboard\'s PNG differs from letterloom-cli\'s of the same text');
    // Where the browser refuses the clipboard, the page says so and makes nothing.
    await chromium.session.send('Browser.resetPermissions');
    await tab.page.evaluate(() => document.getElementById('message').textContent = '');
    const before = chromium.pendingDownloads();
    await h.settle(tab.page, () => tab.page.click('#clipboard'));
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(chromium.pendingDownloads(), before, 'a PNG was downloaded from a refused clipboard');
    const refused = await h.text(tab.page, '#message');
    assert.ok(refused.includes(say('MsgClipboardRefused')), `a refused clipboard: #message says "${refused}"`);
    assert.equal(await h.text(tab.page, '#status'), say('MsgError'));
  });

  test('no request after loading: no server is reached, nothing but the page itself is loaded', async () => {
    // Every page and worker request Chromium reports, and every connection its proxy (the trap,
    // which stands for every server) received; Chromium's own services (its updater and
    // account checks, which the browser makes whatever page it shows) are not the page's.
    const page = pathToFileURL(h.pagePath).href;
    const foreign = tabs.flatMap((opened) => opened.requests.filter((url, i) =>
      !(url === page && i === 0) && !url.startsWith('blob:') && !url.startsWith('data:')));
    assert.deepEqual(foreign, [], 'the page made requests');
    const browserOwn = /^[A-Z]+ (https?:\/\/)?[^/ ]*\.(google\.com|googleapis\.com|gstatic\.com|gvt1\.com)[:/ ]/;
    assert.deepEqual(chromium.trap.connections.filter((line) => !browserOwn.test(line)), [],
      'a server was contacted');
    assert.deepEqual(tabs.flatMap((opened) => opened.errors), [], 'the page reported errors');
  });
});

describe('languages', () => {
  test('the flags change every text, the choice survives a reload, the browser\'s language is the default', async () => {
    const { page } = await h.openPage(chromium);
    for (const [round, language] of ['de', 'fr', 'en', 'de'].entries()) {
      const notes = path.join(work.folder, `notes-${round}.png`);
      writeFileSync(notes, 'A text named as a picture.\n');
      await page.click(`.flag[data-lang="${language}"]`);
      const seen = async () => ({
        lang: await page.evaluate(() => document.documentElement.lang),
        body: await page.evaluate(() => document.body.innerText),
        clipboard: await h.text(page, '#clipboard'),
      });
      let now = await seen();
      assert.equal(now.lang, language);
      assert.ok(now.body.includes(say('MsgTagline', language)), `${language}: no tagline in its language`);
      for (const other of kLanguages.filter((l) => l !== language)) {
        assert.ok(!now.body.includes(say('MsgTagline', other)), `${language}: the ${other} tagline is still shown`);
      }
      assert.ok(now.clipboard.includes(say('MsgClipboardButton', language).trim()),
        `${language}: #clipboard says "${now.clipboard}"`);
      await h.pick(page, '#picture-file', notes);
      assert.ok((await h.text(page, '#message')).includes(say('MsgNotAPicture', language)), `${language}: #message`);
      assert.equal(await h.text(page, '#status'), say('MsgError', language), `${language}: #status`);
      await page.reload({ waitUntil: 'load' });
      await h.waitIdle(page);
      now = await seen();
      assert.equal(now.lang, language, `${language} was not kept over a reload`);
      assert.ok(now.body.includes(say('MsgTagline', language)));
      assert.equal(await page.evaluate(() => localStorage.getItem('letterloom.language')), language);
    }
    await page.close();
    // No choice kept: the browser's language, in a context with storage of its own.
    for (const [accept, language] of [['de-DE,de;q=0.9', 'de'], ['fr-CA,fr', 'fr'], ['ja-JP,ja', 'en']]) {
      const context = await chromium.browser.createBrowserContext();
      const fresh = await context.newPage();
      const cdp = await fresh.createCDPSession();
      await cdp.send('Emulation.setUserAgentOverride',
        { userAgent: await chromium.browser.userAgent(), acceptLanguage: accept });
      await fresh.goto(pathToFileURL(h.pagePath).href, { waitUntil: 'load' });
      await h.waitIdle(fresh);
      assert.equal(await fresh.evaluate(() => document.documentElement.lang), language, `a browser in ${accept}`);
      await context.close();
    }
  });
});

describe('accessibility', () => {
  test('axe-core finds no WCAG 2.1 A or AA violation in any language, idle or with a result shown', async () => {
    const { page } = await h.openPage(chromium);
    const scan = async (when) => {
      if (!await page.evaluate(() => Boolean(window.axe))) await page.evaluate(h.axeSource);
      const result = await page.evaluate(() => window.axe.run(document,
        { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } }));
      return result.violations.map((v) =>
        `${when}: ${v.id} (${v.impact}): ${v.help}; ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    };
    const found = [];
    for (const language of kLanguages) {
      await page.click(`.flag[data-lang="${language}"]`);
      found.push(...await scan(`${language}, idle`));
      // A file of its own each time: choosing the same file again changes no file input.
      const picture = path.join(work.folder, `photo-${language}.png`);
      writeFileSync(picture, foreignPng());
      await h.pick(page, '#picture-file', picture);
      found.push(...await scan(`${language}, a result and a notice shown`));
    }
    assert.deepEqual(found, []);
    await page.close();
  });
});
