// Serves the built site on 127.0.0.1: the files as they are, compressed
// where the browser takes it (the .br and .gz copies web/build made beside
// them), revalidated by their ETag so that a rebuilt file is never taken
// from the browser's cache.
//
//   node web/serve.mjs SITE_DIR [PORT]     (PORT 0: any free port)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.bmp': 'image/bmp',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
  '.tsv': 'text/tab-separated-values; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};
const ENCODINGS = [{ name: 'br', suffix: '.br' }, { name: 'gzip', suffix: '.gz' }];

function accepted(request) {
  const header = request.headers['accept-encoding'] || '';
  const names = header.split(',').map((part) => part.trim().split(';')[0]);
  return ENCODINGS.filter((encoding) => names.includes(encoding.name));
}

function fileFor(root, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://site').pathname);
  } catch {
    return null;
  }
  const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  try {
    return fs.statSync(file).isFile() ? file : null;
  } catch {
    return null;
  }
}

function respond(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const file = fileFor(root, request.url);
  if (!file || ENCODINGS.some((e) => file.endsWith(e.suffix))) {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    return;
  }
  const encoding = accepted(request).find((e) => fs.existsSync(file + e.suffix));
  const sent = encoding ? file + encoding.suffix : file;
  const stat = fs.statSync(sent);
  const tag = `"${stat.size.toString(36)}-${Math.floor(stat.mtimeMs).toString(36)}${encoding ? '-' + encoding.name : ''}"`;
  const headers = {
    'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
    'Cache-Control': 'no-cache',
    ETag: tag,
    Vary: 'Accept-Encoding',
  };
  if (encoding) headers['Content-Encoding'] = encoding.name;
  if (request.headers['if-none-match'] === tag) {
    response.writeHead(304, headers).end();
    return;
  }
  headers['Content-Length'] = stat.size;
  response.writeHead(200, headers);
  if (request.method === 'HEAD') response.end();
  else fs.createReadStream(sent).pipe(response);
}

export function serveSite(root, port = 0) {
  const site = path.resolve(root);
  const server = http.createServer((request, response) => respond(site, request, response));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

async function main(args) {
  const usage = 'usage: node web/serve.mjs SITE_DIR [PORT]   (PORT 0: any free port; default 8000)';
  if (args.includes('--help') || args.includes('-h')) {
    console.log(usage);
    return 0;
  }
  const [root, portText = '8000'] = args;
  const port = Number(portText);
  if (!root || args.length > 2 || root.startsWith('-') || !/^[0-9]+$/.test(portText) || port > 65535) {
    console.error(usage);
    return 2;
  }
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    console.error(`web/serve.mjs: ${root} holds no site (no index.html); web/build makes it`);
    return 1;
  }
  try {
    const server = await serveSite(root, port);
    console.log(`open http://127.0.0.1:${server.address().port}/ (Ctrl+C stops the server)`);
  } catch (error) {
    const why = error.code === 'EADDRINUSE' ? `port ${port} is taken by another program` : error.message;
    console.error(`web/serve.mjs: cannot serve on 127.0.0.1:${port}: ${why}; PORT=N web/build --serve picks another`);
    return 1;
  }
  return null;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const status = await main(process.argv.slice(2));
  if (status !== null) process.exit(status);
}
