// How large a shared link of a long session is: blockfall played by
// web/tools/long_blockfall.py and serpent going round a square
// (web/tools/long_session.mjs), each with a check every second as a
// recording has, thinned to one every ten seconds and the last as Share
// thins them. A link longer than 32 KB is offered as a file instead.
//   node web/tools/measure_link.mjs BIN_DIR PROGRAM:MINUTES...
//   e.g. node web/tools/measure_link.mjs build/bin blockfall:10 serpent:10 serpent:120
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { LARGEST_LINK_BYTES, linkFragment } from '../share.js';
import { readTape, thinChecks } from '../tape.js';
import { commandLine } from './command_line.mjs';
import { longSession } from './long_session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

function sessionOf(program, minutes, binDir) {
  if (program !== 'blockfall') return longSession(program, minutes, binDir);
  return execFileSync('python3', [path.join(here, 'long_blockfall.py'), String(minutes), binDir], { encoding: 'utf8', maxBuffer: 1 << 28 });
}

const args = process.argv.slice(2);
commandLine('usage: node web/tools/measure_link.mjs BIN_DIR PROGRAM:MINUTES...',
  'Measures the shared link of long sessions of blockfall or serpent (e.g. blockfall:10 serpent:120),\n'
  + 'made with the native programs in BIN_DIR (build/bin after ./run-tests).', args, ([folder, ...named]) => {
    if (!folder || folder.startsWith('-')) return `measure_link.mjs: name the folder of the native programs first, not '${folder ?? ''}'`;
    const wrong = named.find((word) => !/^(blockfall|serpent):[0-9]+(\.[0-9]+)?$/.test(word));
    if (wrong !== undefined) return `measure_link.mjs: not PROGRAM:MINUTES: '${wrong}'`;
    return named.length ? null : 'measure_link.mjs: name a session, e.g. blockfall:10';
  });
const [binDir, ...sessions] = args;
for (const session of sessions) {
  const [program, minutes] = session.split(':');
  const text = sessionOf(program, Number(minutes), binDir);
  const tape = readTape(text, program);
  const thin = thinChecks(tape);
  const link = (await linkFragment(thin)).length;
  const keys = tape.lines.filter((line) => /^(key|mouse|down|up|click) /.test(line.text)).length;
  console.log(`${program} ${minutes} min: ${keys} inputs, ${text.length} bytes with ${tape.checks.length} checks; `
    + `link ${(link / 1024).toFixed(1)} KB with ${readTape(thin, program).checks.length} checks`
    + `${link > LARGEST_LINK_BYTES ? ' (offered as a file)' : ''}; with every check it would be ${((await linkFragment(text)).length / 1024).toFixed(1)} KB`);
}
