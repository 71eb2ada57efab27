// The table of programs (programs.tsv at the top of the repository), read the
// same way by the page, the site's build and its tests. One row a program,
// tab-separated under a header line; "-" stands for nothing.

export const KINDS = [
  { kind: 'game', heading: 'Games' },
  { kind: 'demo', heading: 'Graphics demos' },
  { kind: 'console', heading: 'Console programs' },
];

const COLUMNS = ['name', 'kind', 'what', 'help', 'keys', 'mouse', 'asks', 'pictures', 'rewind', 'touch'];
const ASKS = new Set(['-', 'text', 'file']);

function words(cell) {
  return cell === '-' ? [] : cell.split(' ').filter(Boolean);
}

function program(cells, line) {
  const row = Object.fromEntries(COLUMNS.map((column, i) => [column, cells[i]]));
  if (!KINDS.some((k) => k.kind === row.kind)) throw new Error(`line ${line}: unknown kind '${row.kind}'`);
  if (!ASKS.has(row.asks)) throw new Error(`line ${line}: asks must be -, text or file, not '${row.asks}'`);
  for (const column of ['mouse', 'rewind'])
    if (row[column] !== '-' && row[column] !== 'yes') throw new Error(`line ${line}: ${column} must be - or yes`);
  return {
    name: row.name,
    kind: row.kind,
    what: row.what,
    help: row.help,
    // The help on a touch screen, which names the buttons on the screen.
    touchHelp: row.touch,
    keys: words(row.keys),
    mouse: row.mouse === 'yes',
    asks: row.asks === '-' ? null : row.asks,
    pictures: words(row.pictures),
    // Resume and Rewind replay the session, which only keys and the mouse make.
    rewinds: row.rewind === 'yes',
    // The graphics screen, for the games and demos; text only, for the rest.
    graphical: row.kind !== 'console',
    // A terminal in the page, for whatever reads or writes text.
    usesTerminal: row.kind === 'console' || row.asks !== '-',
  };
}

export function parsePrograms(text) {
  const lines = text.split('\n').filter((line) => line.trim() !== '');
  const header = lines.shift()?.split('\t');
  if (!header || header.join('\t') !== COLUMNS.join('\t'))
    throw new Error('the header must be: ' + COLUMNS.join(' TAB '));
  return lines.map((line, i) => {
    const cells = line.split('\t');
    if (cells.length !== COLUMNS.length)
      throw new Error(`line ${i + 2}: ${cells.length} cells where there are ${COLUMNS.length} columns`);
    return program(cells, i + 2);
  });
}
