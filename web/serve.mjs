// Serves the built site on 127.0.0.1: the files as they are, compressed
// where the browser takes it (the .br and .gz copies web/build made beside
// them), revalidated by their ETag so that a rebuilt file is never taken
// from the browser's cache. The files are looked up afresh for each request,
// so a site rebuilt underneath the server is served as it now is.
//
//   node web/serve.mjs SITE_DIR [PORT]     (PORT 0: any free port)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// npm ci in web/ (web/build runs it) installs it.
const sirv = await import('sirv').then((module) => module.default, () => null);

const ADDRESS_LIMIT = 4 << 20;
const TYPES = {
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.tsv': 'text/tab-separated-values; charset=utf-8',
};

function decodedPath(url) {
  const name = url.split('?')[0];
  try {
    return decodeURIComponent(name);
  } catch {
    return name;
  }
}

// The size of the file each response sends, as it was when looked up.
const sizes = new WeakMap();

// The library pipes a read stream into the response and leaves it there: a
// download the client gives up would keep its descriptor for good, and an
// open that fails (the file gone or become a folder since it was found, or
// no descriptor left) would be an error nobody listens for, which ends the
// process. It also reads to the file's end, wherever that now is: a file
// rewritten longer meanwhile would send more than its length said, which the
// next response on the connection would be taken for. So the stream stops at
// that length, and a response that came out shorter, or whose file could not
// be opened once its headers were out, is cut.
function guarded(response) {
  response.once('pipe', (file) => {
    const size = sizes.get(response);
    const whole = file.start === undefined && file.end === Infinity;
    if (whole) file.end = size - 1;
    file.once('error', () => response.destroy());
    file.once('end', () => {
      if (whole && file.bytesRead < size) response.destroy();
    });
    response.once('close', () => file.destroy());
  });
  return response;
}

function notFound(response) {
  response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
}

export function siteHandler(root) {
  const files = sirv(root, {
    dev: true, // looked up at each request, not listed once at the start
    etag: true,
    brotli: true,
    gzip: true,
    setHeaders: (response, pathname, stats) => {
      sizes.set(response, stats.size);
      const type = TYPES[path.extname(pathname)];
      if (type) response.setHeader('Content-Type', type);
    },
  });
  return (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    // The compressed copies are sent only for their files.
    if (/\.(br|gz)$/.test(decodedPath(request.url))) {
      notFound(response);
      return;
    }
    try {
      files(request, guarded(response), () => notFound(response));
    } catch {
      // Found, then gone before its size was read.
      if (!response.headersSent) notFound(response);
      else response.destroy();
    }
  };
}

export function serveSite(root, port = 0) {
  if (!sirv) throw new Error('the server library is not installed: web/build installs it (npm ci in web/)');
  // An input script in the address (?input=data:...) may be as long as the
  // browser lets an address be (2 MB in Chromium), not only node's 16 KiB.
  const server = http.createServer({ maxHeaderSize: ADDRESS_LIMIT }, siteHandler(path.resolve(root)));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      // A connection that cannot be taken (no descriptor left) is the
      // client's loss, not the server's end; each kind is told once.
      const told = new Set();
      server.on('error', (error) => {
        if (told.has(error.code)) return;
        told.add(error.code);
        console.error(`web/serve.mjs: ${error.message}`);
      });
      resolve(server);
    });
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
  if (!sirv) {
    console.error('web/serve.mjs: the server library is not installed; web/build installs it (npm ci in web/)');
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
