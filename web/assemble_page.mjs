// Assembles the page, one self-contained HTML file: the template of web/page/ with its style,
// its scripts, the worker (Emscripten's module and web/page/worker.js, started from a Blob
// URL), the catalogue's texts and the program's own pictures as data: URLs.
//
//   node assemble_page.mjs --page DIR --worker MODULE.js --catalogue TEXTS.json
//                          --resources DIR --out FILE
import { readFileSync, writeFileSync, renameSync } from 'node:fs';
import { join } from 'node:path';

function options(argv) {
  const named = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`assemble_page: bad argument ${argv[i]}`);
    named[argv[i].slice(2)] = argv[i + 1];
  }
  for (const name of ['page', 'worker', 'catalogue', 'resources', 'out']) {
    if (!named[name]) throw new Error(`assemble_page: --${name} is missing`);
  }
  return named;
}

// Text that goes inside a <script> or <style> element: the HTML parser ends the element at
// "</script" or "</style" and treats "<!--" specially, so such text is refused (it would
// cut the page short), never silently changed.
function inline(name, text) {
  for (const bad of ['</script', '</style', '<!--']) {
    if (text.toLowerCase().includes(bad)) throw new Error(`assemble_page: ${name} holds "${bad}"`);
  }
  return text;
}

function dataUrl(file, type) {
  return `data:${type};base64,${readFileSync(file).toString('base64')}`;
}

const o = options(process.argv.slice(2));
const read = (file) => readFileSync(file, 'utf8');
const catalogue = JSON.parse(read(o.catalogue));
const pictures = {
  FLAG_FR: dataUrl(join(o.resources, 'flag_fr.png'), 'image/png'),
  FLAG_EN: dataUrl(join(o.resources, 'flag_uk.png'), 'image/png'),
  FLAG_DE: dataUrl(join(o.resources, 'flag_de.png'), 'image/png'),
  BANNER: dataUrl(join(o.resources, 'banner.jpg'), 'image/jpeg'),
};
const parts = {
  STYLE: inline('page.css', read(join(o.page, 'page.css'))),
  WORKER: inline('the worker', `${read(o.worker)}\n${read(join(o.page, 'worker.js'))}`),
  // The texts as a script value; "<" escaped, so that no text can end the element.
  CATALOGUE: JSON.stringify(catalogue).replace(/</g, '\\u003c'),
  SCRIPT: inline('the page script',
    ['editor_view.js', 'page.js'].map((name) => read(join(o.page, name))).join('\n')),
  VERSION: catalogue.version,
  ...pictures,
};

// Every @@NAME@@ of the template is replaced; one without a part, or a part unused, is an error.
const used = new Set();
const html = read(join(o.page, 'index.html')).replace(/@@([A-Z_]+)@@/g, (whole, name) => {
  if (!(name in parts)) throw new Error(`assemble_page: the template names no part ${name}`);
  used.add(name);
  return parts[name];
});
for (const name of Object.keys(parts)) {
  if (!used.has(name)) throw new Error(`assemble_page: the template does not use ${name}`);
}
writeFileSync(`${o.out}.part`, html);
renameSync(`${o.out}.part`, o.out);
