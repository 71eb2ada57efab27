// A session as a link: its recording compressed into the address's
// fragment, which never leaves the browser, with a seal (the start of the
// text's SHA-256) that tells a damaged or altered link from a whole one.
//   #session=1.SEAL.DATA   SEAL: 16 bytes, DATA: the deflated text, both base64url
import { TapeError } from './tape.js';

// The longest link Share makes, and opens; a longer session goes as a file.
export const LARGEST_LINK_BYTES = 32 * 1024;
// What a link may unpack to, at most: far more than a link of 32 KB holds
// of a real session, far less than would make the page struggle.
const LARGEST_UNPACKED_BYTES = 16 * 1024 * 1024;
const PREFIX = '#session=';
const VERSION = '1';
const SEAL_BYTES = 16;

function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The bytes, or null for a character base64url has not, or undefined for
// a length that no bytes have (what a link cut short may end in).
function fromBase64Url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) return null;
  if (text.length % 4 === 1) return undefined;
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function seal(text) {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return toBase64Url(new Uint8Array(digest).subarray(0, SEAL_BYTES));
}

async function pipe(bytes, transform) {
  const stream = new Blob([bytes]).stream().pipeThrough(transform);
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// Unpacks at most `limit` bytes; more is refused before it is all in memory.
async function inflate(bytes, limit) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > limit) {
      reader.cancel().catch(() => {});
      throw new TapeError(`the link unpacks to more than ${limit >> 20} MB, the most a shared session may be`);
    }
    parts.push(value);
  }
  const whole = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    whole.set(part, at);
    at += part.length;
  }
  return whole;
}

// The fragment that holds the text.
export async function linkFragment(text) {
  const packed = await pipe(new TextEncoder().encode(text), new CompressionStream('deflate-raw'));
  return `${PREFIX}${VERSION}.${await seal(text)}.${toBase64Url(packed)}`;
}

export function holdsSession(fragment) {
  return fragment.startsWith(PREFIX);
}

// The text a link's fragment holds, or a TapeError that says what is wrong with it.
export async function sessionOfFragment(fragment) {
  if (fragment.length > LARGEST_LINK_BYTES)
    throw new TapeError(`the link is longer than ${LARGEST_LINK_BYTES >> 10} KB, the most a shared session may be`);
  const parts = fragment.slice(PREFIX.length).split('.');
  if (parts.length !== 3 || parts[0] !== VERSION)
    throw new TapeError('the link is damaged: it is not laid out as a shared session');
  const [, sealed, data] = parts;
  const packed = fromBase64Url(data);
  const sealBytes = fromBase64Url(sealed);
  if (packed === null || sealBytes === null)
    throw new TapeError('the link is damaged: it holds characters a shared session never has');
  if (packed === undefined || sealBytes?.length !== SEAL_BYTES)
    throw new TapeError('the link is damaged or cut short: its session does not unpack');
  let bytes;
  try {
    bytes = await inflate(packed, LARGEST_UNPACKED_BYTES);
  } catch (error) {
    if (error instanceof TapeError) throw error;
    throw new TapeError('the link is damaged or cut short: its session does not unpack');
  }
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    throw new TapeError('the link is damaged: its session is not text');
  }
  if ((await seal(text)) !== sealed)
    throw new TapeError('the link has been altered: its session does not match its seal');
  return text;
}
