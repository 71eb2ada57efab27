// The server of web/build --serve on a small site of its own: what it sends
// and refuses, and what cannot knock it over (downloads given up, no
// descriptors left, a site rebuilt underneath it). Needs no browser, only
// npm ci in web/.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import module from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { serveSite } from '../serve.mjs';

const serveScript = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'serve.mjs');
const BIG = 8 << 20;
// A server that falls over leaves its test waiting: it fails at this.
const timeout = 30000;
let site;

before(() => {
  site = fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-serve-'));
  const write = (name, body) => {
    fs.mkdirSync(path.dirname(path.join(site, name)), { recursive: true });
    fs.writeFileSync(path.join(site, name), body);
  };
  const script = 'export const answer = 42;\n'.repeat(200);
  write('index.html', '<!doctype html><p>the index</p>');
  write('page.js', script);
  write('page.js.br', zlib.brotliCompressSync(script));
  write('page.js.gz', zlib.gzipSync(script));
  write('programs/big.wasm', Buffer.alloc(BIG, 7));
  fs.mkdirSync(path.join(site, 'folder'));
  fs.writeFileSync(path.join(path.dirname(site), 'dosdeck-serve-outside.txt'), 'outside');
});

after(() => {
  fs.rmSync(site, { recursive: true, force: true });
  fs.rmSync(path.join(path.dirname(site), 'dosdeck-serve-outside.txt'), { force: true });
});

// One request, its body read whole (or as far as it came).
function request(port, file, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve) => {
    const sent = http.request({ host: '127.0.0.1', port, path: file, method, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
      response.on('error', () => resolve({ status: 'cut', body: Buffer.concat(chunks) }));
    });
    sent.on('error', (error) => resolve({ status: error.code }));
    sent.end();
  });
}

// Two requests sent at once over one connection, the second closing it: the
// first response's status (null for none), its body as long as its headers
// said (or as far as it came), and what came after that.
function pipelined(port, first, second) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.write(`GET ${first} HTTP/1.1\r\nHost: site\r\n\r\nGET ${second} HTTP/1.1\r\nHost: site\r\nConnection: close\r\n\r\n`);
    });
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', () => {});
    socket.on('close', () => {
      const all = Buffer.concat(chunks);
      const head = all.indexOf('\r\n\r\n');
      if (head < 0) return resolve({ status: null, body: all, rest: '' });
      const headers = all.subarray(0, head).toString();
      const length = Number(/content-length: *(\d+)/i.exec(headers)?.[1]);
      const body = all.subarray(head + 4, head + 4 + length);
      resolve({ status: Number(headers.split(' ')[1]), body, rest: all.subarray(head + 4 + length).toString() });
    });
  });
}

// A download given up after its first bytes.
function givenUp(port, file) {
  return new Promise((resolve) => {
    const sent = http.get({ host: '127.0.0.1', port, path: file }, (response) => {
      response.once('data', () => {
        sent.destroy();
        resolve(response.statusCode);
      });
    });
    sent.on('error', (error) => resolve(error.code));
  });
}

// node web/serve.mjs SITE 0, in a shell with the descriptor limit given if any;
// resolves once it says its address.
function serverProcess(limit = null) {
  const child = spawn('bash', ['-c', `${limit ? 'ulimit -n "$0" && ' : ''}exec node "$1" "$2" 0`, String(limit), serveScript, site],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      said += chunk;
      const port = /127\.0\.0\.1:(\d+)\//.exec(said);
      if (port) resolve({ child, port: Number(port[1]) });
    });
    child.on('exit', (status) => reject(new Error(`the server ended with ${status} before serving`)));
  });
}

function stop(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once('exit', resolve);
    child.kill();
  });
}

const descriptors = (pid) => fs.readdirSync(`/proc/${pid}/fd`).length;

// The server gives a descriptor back once it has seen the client go: wait
// for that, up to a deadline.
async function descriptorsSettle(pid, most) {
  const end = Date.now() + 10000;
  while (descriptors(pid) > most && Date.now() < end) await new Promise((resolve) => setTimeout(resolve, 20));
  return descriptors(pid);
}

describe('what the server sends', () => {
  let server;
  let port;
  before(async () => {
    server = await serveSite(site);
    port = server.address().port;
  });
  after(() => server.close());

  test('a file as it is or compressed, as the request takes it, and revalidated by its tag', { timeout }, async () => {
    const plain = fs.readFileSync(path.join(site, 'page.js'));
    const cases = [
      { encoding: undefined, sent: undefined, decode: (body) => body },
      { encoding: 'gzip, deflate, br', sent: 'br', decode: zlib.brotliDecompressSync },
      { encoding: 'gzip', sent: 'gzip', decode: zlib.gunzipSync },
      { encoding: 'identity', sent: undefined, decode: (body) => body },
    ];
    for (const { encoding, sent, decode } of cases) {
      const got = await request(port, '/page.js', { headers: encoding ? { 'Accept-Encoding': encoding } : {} });
      assert.equal(got.status, 200, encoding);
      assert.equal(got.headers['content-encoding'], sent, encoding);
      assert.equal(got.headers['content-type'], 'text/javascript; charset=utf-8', encoding);
      assert.equal(got.headers.vary, 'Accept-Encoding', encoding);
      assert.ok(decode(got.body).equals(plain), encoding);
      const again = await request(port, '/page.js', { headers: { ...(encoding ? { 'Accept-Encoding': encoding } : {}), 'If-None-Match': got.headers.etag } });
      assert.equal(again.status, 304, encoding);
    }
    const index = await request(port, '/');
    assert.equal(index.status, 200);
    assert.match(index.body.toString(), /the index/);
    assert.equal((await request(port, '/programs/big.wasm', { method: 'HEAD' })).headers['content-type'], 'application/wasm');
  });

  test('an address as long as a browser sends, a script of a megabyte in it', { timeout }, async () => {
    const got = await request(port, '/index.html?input=data:,' + 'key%20Space%0A'.repeat(80000));
    assert.equal(got.status, 200);
    assert.match(got.body.toString(), /the index/);
  });

  test('a file rewritten meanwhile is sent as it now is, under another tag', { timeout }, async () => {
    const file = path.join(site, 'changing.txt');
    fs.writeFileSync(file, 'first');
    const first = await request(port, '/changing.txt');
    fs.writeFileSync(file, 'second, longer');
    const second = await request(port, '/changing.txt', { headers: { 'If-None-Match': first.headers.etag } });
    assert.equal(second.status, 200);
    assert.equal(second.body.toString(), 'second, longer');
    fs.rmSync(file);
    assert.equal((await request(port, '/changing.txt')).status, 404);
  });

  test('nothing outside the site, no folder, no compressed copy by its own name, only GET and HEAD', { timeout }, async () => {
    const cases = [
      ['/../dosdeck-serve-outside.txt', 404],
      ['/%2e%2e/dosdeck-serve-outside.txt', 404],
      ['/..%2fdosdeck-serve-outside.txt', 404],
      ['/page.js.br', 404],
      ['/page.js%2Egz', 404],
      ['/folder', 404],
      ['/folder/', 404],
      ['/no-such-file', 404],
      ['/%E0%A4%A', 404],
      ['/page.js\u0000', 404],
    ];
    for (const [file, status] of cases) assert.equal((await request(port, encodeURI(file).replace(/%25/g, '%'))).status, status, file);
    const posted = await request(port, '/page.js', { method: 'POST' });
    assert.equal(posted.status, 405);
    assert.equal(posted.headers.allow, 'GET, HEAD');
  });

  test('a file rebuilt between being found and being read costs that request only, never the connection', { timeout }, async () => {
    const file = path.join(site, 'rebuilt.txt');
    const before = 'x'.repeat(100000);
    // Sent whole, at the length its headers gave, and the next response after it.
    const whole = ({ status, body, rest }) => status === 200 && body.toString() === before && rest.startsWith('HTTP/1.1 200');
    // No response, or one cut short with nothing in it that the client would take for its body.
    const cut = ({ status, body, rest }) => rest === '' && (status === null
      || (status === 200 && body.length < before.length && !body.includes('HTTP/1.1')));
    const cases = [
      { what: 'gone', rebuild: () => fs.rmSync(file), sent: cut },
      { what: 'become a folder', rebuild: () => { fs.rmSync(file); fs.mkdirSync(file); }, sent: cut },
      { what: 'grown', rebuild: () => fs.appendFileSync(file, 'more than it was'), sent: whole },
      { what: 'shrunk', rebuild: () => fs.truncateSync(file, 10), sent: cut },
    ];
    const open = fs.createReadStream;
    try {
      for (const { what, rebuild, sent } of cases) {
        fs.writeFileSync(file, before);
        // The site is rebuilt at the worst moment: after the lookup, as the file is opened.
        fs.createReadStream = (...args) => {
          const stream = open(...args);
          rebuild();
          return stream;
        };
        module.syncBuiltinESMExports();
        const got = await pipelined(port, '/rebuilt.txt', '/index.html');
        fs.createReadStream = open;
        module.syncBuiltinESMExports();
        assert.ok(sent(got), `${what}: ${got.status}, ${got.body.length} bytes, then '${got.rest.slice(0, 20)}'`);
        assert.equal((await request(port, '/index.html')).status, 200, `${what}: the server serves on`);
        fs.rmSync(file, { recursive: true, force: true });
      }
    } finally {
      fs.createReadStream = open;
      module.syncBuiltinESMExports();
    }
  });
});

describe('what cannot knock the server over', () => {
  test('downloads given up give their descriptors back', { timeout }, async () => {
    const { child, port } = await serverProcess();
    try {
      assert.equal((await request(port, '/index.html')).status, 200);
      const before = descriptors(child.pid);
      for (let i = 0; i < 200; i++) assert.equal(await givenUp(port, '/programs/big.wasm'), 200);
      assert.ok(await descriptorsSettle(child.pid, before + 2) <= before + 2, `${before} descriptors before`);
    } finally {
      await stop(child);
    }
  });

  test('with 256 descriptors, 300 downloads given up at once leave it serving', { timeout }, async () => {
    const { child, port } = await serverProcess(256);
    try {
      await Promise.all(Array.from({ length: 300 }, () => givenUp(port, '/programs/big.wasm')));
      const got = await request(port, '/programs/big.wasm');
      assert.equal(got.status, 200);
      assert.equal(got.body.length, BIG);
      assert.equal(child.exitCode, null);
    } finally {
      await stop(child);
    }
  });

  test('a port taken is told, with status 1; port 0 is any free one', { timeout }, async () => {
    const { child, port } = await serverProcess();
    try {
      const second = spawn('node', [serveScript, site, String(port)], { stdio: ['ignore', 'pipe', 'pipe'] });
      let said = '';
      second.stderr.on('data', (chunk) => (said += chunk));
      const status = await new Promise((resolve) => second.on('exit', resolve));
      assert.equal(status, 1);
      assert.match(said, new RegExp(`port ${port} is taken by another program`));
    } finally {
      await stop(child);
    }
  });
});
