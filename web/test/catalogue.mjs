// The desktop's message catalogue read from its C++ source, so that the page's texts are
// checked against the one table both front ends speak from, never against a second copy.
import { readFileSync } from 'node:fs';

export const kLanguages = ['fr', 'en', 'de'];

// The bytes of one C string literal's body (without its quotes), its escapes resolved.
function literalBytes(body) {
  const out = [];
  const utf8 = (code) => out.push(...Buffer.from(String.fromCodePoint(code), 'utf8'));
  for (let i = 0; i < body.length;) {
    const c = body[i];
    if (c !== '\\') {
      const code = body.codePointAt(i);
      utf8(code);
      i += code > 0xffff ? 2 : 1;
      continue;
    }
    const e = body[i + 1];
    const simple = { n: 10, t: 9, r: 13, '\\': 92, '"': 34, "'": 39, '?': 63, a: 7, b: 8, f: 12, v: 11 };
    if (e in simple) {
      out.push(simple[e]);
      i += 2;
    } else if (e === 'x') {
      const hex = /^[0-9a-fA-F]+/.exec(body.slice(i + 2))[0];
      out.push(parseInt(hex, 16) & 0xff);
      i += 2 + hex.length;
    } else if (e === 'u' || e === 'U') {
      const digits = e === 'u' ? 4 : 8;
      utf8(parseInt(body.slice(i + 2, i + 2 + digits), 16));
      i += 2 + digits;
    } else if (/[0-7]/.test(e)) {
      const octal = /^[0-7]{1,3}/.exec(body.slice(i + 1))[0];
      out.push(parseInt(octal, 8));
      i += 1 + octal.length;
    } else {
      throw new Error(`catalogue: unknown escape \\${e}`);
    }
  }
  return out;
}

// Splits `source` from `start` into the top-level comma-separated items up to the closing brace.
function wordingItems(source, start) {
  const items = [];
  let item = [];
  let depth = 0;
  for (let i = start; i < source.length; ++i) {
    const c = source[i];
    if (c === '"') {
      let j = i + 1;
      while (source[j] !== '"') j += source[j] === '\\' ? 2 : 1;
      item.push({ literal: source.slice(i + 1, j) });
      i = j;
    } else if (c === '/' && source[i + 1] === '/') {
      i = source.indexOf('\n', i);
    } else if (c === '{' || c === '(') {
      ++depth;
    } else if ((c === '}' || c === ')') && depth > 0) {
      --depth;
    } else if (c === '}') {
      items.push(item);
      return items;
    } else if (c === ',' && depth === 0) {
      items.push(item);
      item = [];
    } else if (/[A-Za-z_&]/.test(c)) {
      const word = /^[&A-Za-z_:0-9]+/.exec(source.slice(i))[0];
      item.push({ name: word });
      i += word.length - 1;
    }
  }
  throw new Error('catalogue: a wording is not closed');
}

// { key: { fr, en, de } } for every wording of app/message_catalogue.cpp.
export function readCatalogue(file) {
  const source = readFileSync(file, 'utf8');
  const constants = {};
  for (const m of source.matchAll(/constexpr const char\* (k\w+) = ((?:"(?:[^"\\]|\\.)*"\s*)+);/g)) {
    const bytes = [...m[2].matchAll(/"((?:[^"\\]|\\.)*)"/g)].flatMap((s) => literalBytes(s[1]));
    constants[m[1]] = bytes;
  }
  const catalogue = {};
  for (const m of source.matchAll(/Wording\{&MessageCatalogue::(\w+),/g)) {
    const items = wordingItems(source, m.index + m[0].length);
    if (items.length !== 3) throw new Error(`catalogue: ${m[1]} has ${items.length} wordings, not 3`);
    const texts = items.map((parts) => {
      const bytes = [];
      for (const part of parts) {
        if ('literal' in part) bytes.push(...literalBytes(part.literal));
        else if (part.name in constants) bytes.push(...constants[part.name]);
        else return null;  // built from something other than literals and named constants
      }
      return new TextDecoder('utf-8', { fatal: true }).decode(Uint8Array.from(bytes));
    });
    if (texts.includes(null)) continue;
    catalogue[m[1]] = { fr: texts[0], en: texts[1], de: texts[2] };
  }
  return catalogue;
}

// The catalogue's FillIn: "%1", "%2" replaced by the values given.
export function fillIn(text, values) {
  return text.replace(/%([1-9])/g, (all, n) => (n - 1 < values.length ? String(values[n - 1]) : all));
}
