// Puts the site together in SITE_DIR from its parts: the page with the table
// of programs and the gamepad's table written into it, the compiled programs, the terminal library,
// the programs' pictures, the index's pictures and icons, the worker that
// keeps the site offline (named after this build), and beside every file
// that compresses well its .br and .gz copies for the server.
//
//   node web/tools/assemble.mjs SITE_DIR REPOSITORY WASM_BIN NODE_MODULES SHOTS
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

import { parsePadTable } from '../gamepad.js';
import { parsePrograms } from '../table.js';
import { commandLine } from './command_line.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const PAGE = ['style.css', 'manifest.webmanifest', 'page.js', 'table.js', 'shared.js', 'catalogue.js', 'player.js', 'screen.js',
  'fit.js', 'line_input.js', 'drive_c.js', 'touch_keys.js', 'gamepad.js', 'terminal.js', 'saved_sessions.js', 'program_copy.js', 'copies.js',
  'tape.js', 'share.js', 'timeline.js', 'watch.js'];
const COMPRESSED = new Set(['.html', '.js', '.mjs', '.css', '.wasm', '.svg', '.bmp', '.webmanifest', '.txt']);
const brotli = promisify(zlib.brotliCompress);
const gzip = promisify(zlib.gzip);

function copy(from, to) {
  fs.mkdirSync(path.dirname(to), { recursive: true });
  fs.copyFileSync(from, to);
}

function listFiles(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const name = prefix + entry.name;
    return entry.isDirectory() ? listFiles(path.join(dir, entry.name), name + '/') : [name];
  }).sort();
}

function pageWithTables(programs, tables) {
  let page = fs.readFileSync(path.join(web, 'index.html'), 'utf8');
  for (const [place, [file, table]] of Object.entries(tables)) {
    if (table.includes('</')) throw new Error(file + ' may not hold "</"');
    if (!page.includes(place)) throw new Error('index.html has no place for ' + file);
    page = page.replace(place, table.trim());
  }
  if (!page.includes('@NAMES@')) throw new Error('index.html has no place for the names of the programs');
  return page.replace('@NAMES@', JSON.stringify(programs.map((p) => p.name)));
}

// The terminal library without its pointer to a source map the site does not carry.
function terminalLibrary(modules) {
  const library = fs.readFileSync(path.join(modules, '@xterm/xterm/lib/xterm.mjs'), 'utf8');
  return library.replace(/\n\/\/# sourceMappingURL=.*\s*$/, '\n');
}

function buildName(site, files) {
  const hash = crypto.createHash('sha256');
  for (const file of files) {
    hash.update(file + '\0');
    hash.update(fs.readFileSync(path.join(site, file)));
  }
  return hash.digest('hex').slice(0, 16);
}

async function compress(site, files) {
  await Promise.all(files.filter((file) => COMPRESSED.has(path.extname(file))).map(async (file) => {
    const bytes = fs.readFileSync(path.join(site, file));
    const [br, gz] = await Promise.all([
      brotli(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }),
      gzip(bytes, { level: 9 }),
    ]);
    if (br.length < bytes.length) fs.writeFileSync(path.join(site, file + '.br'), br);
    if (gz.length < bytes.length) fs.writeFileSync(path.join(site, file + '.gz'), gz);
  }));
}

async function assemble(site, root, wasmBin, modules, shots) {
  const table = fs.readFileSync(path.join(root, 'programs.tsv'), 'utf8');
  const programs = parsePrograms(table);
  fs.rmSync(site, { recursive: true, force: true });
  fs.mkdirSync(site, { recursive: true });
  const padTable = fs.readFileSync(path.join(root, 'gamepad.tsv'), 'utf8');
  parsePadTable(padTable);
  fs.writeFileSync(path.join(site, 'index.html'),
    pageWithTables(programs, { '@PROGRAMS@': ['programs.tsv', table], '@GAMEPAD@': ['gamepad.tsv', padTable] }));
  for (const file of PAGE) copy(path.join(web, file), path.join(site, file));
  for (const program of programs) {
    for (const ending of ['.js', '.wasm']) copy(path.join(wasmBin, program.name + ending), path.join(site, 'programs', program.name + ending));
  }
  for (const picture of new Set(programs.flatMap((p) => p.pictures))) copy(path.join(root, 'pictures', picture), path.join(site, 'pictures', picture));
  fs.mkdirSync(path.join(site, 'vendor'));
  fs.writeFileSync(path.join(site, 'vendor', 'xterm.mjs'), terminalLibrary(modules));
  copy(path.join(modules, '@xterm/xterm/css/xterm.css'), path.join(site, 'vendor', 'xterm.css'));
  for (const file of fs.readdirSync(shots)) {
    const to = file.startsWith('icon') ? file : path.join('shots', file);
    copy(path.join(shots, file), path.join(site, to));
  }
  const files = listFiles(site);
  const build = buildName(site, files);
  const worker = fs.readFileSync(path.join(web, 'sw.js'), 'utf8')
    .replace("'@BUILD@'", JSON.stringify(build))
    .replace("'@FILES@'", JSON.stringify(files));
  fs.writeFileSync(path.join(site, 'sw.js'), worker);
  await compress(site, [...files, 'sw.js']);
  return build;
}

const [site, root, wasmBin, modules, shots] = process.argv.slice(2);
commandLine('usage: node web/tools/assemble.mjs SITE_DIR REPOSITORY WASM_BIN NODE_MODULES SHOTS',
  'Puts the site together in SITE_DIR (web/build runs it): the page, the programs built for the\n' +
  'browser in WASM_BIN, the terminal library from NODE_MODULES, the pictures in SHOTS, the\n' +
  'service worker, and the .br and .gz copies.', process.argv.slice(2),
  (words) => (words.length === 5 && !words.some((word) => word.startsWith('-')) ? null
    : 'assemble.mjs: takes the five folders'));
assemble(path.resolve(site), path.resolve(root), path.resolve(wasmBin), path.resolve(modules), path.resolve(shots))
  .then((build) => console.log('the site is in ' + site + ' (build ' + build + ')'))
  .catch((error) => {
    console.error('web/build: ' + error.message);
    process.exit(1);
  });
