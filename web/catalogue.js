// The index: every program with a picture of its screen, grouped into games,
// graphics demos and console programs, with what it is and its keys. The
// pictures are made by web/build from scripted runs of the programs.
import { KINDS } from './table.js';

function pictureOf(program) {
  return 'shots/' + program.name + (program.graphical ? '.png' : '.svg');
}

function card(program) {
  const item = document.createElement('li');
  item.className = 'card';
  const link = document.createElement('a');
  link.href = 'index.html?program=' + encodeURIComponent(program.name);
  const picture = document.createElement('img');
  picture.src = pictureOf(program);
  picture.alt = program.name + ' on its screen';
  picture.width = 320;
  picture.height = 240;
  picture.loading = 'lazy';
  picture.decoding = 'async';
  const name = document.createElement('span');
  name.className = 'name';
  name.textContent = program.name;
  link.append(picture, name);
  const what = document.createElement('p');
  what.className = 'what';
  what.textContent = program.what;
  const help = document.createElement('p');
  help.className = 'help';
  help.textContent = program.help;
  item.append(link, what, help);
  return item;
}

export function showCatalogue(programs) {
  const index = document.getElementById('index');
  for (const { kind, heading } of KINDS) {
    const group = document.createElement('section');
    group.className = 'group';
    group.dataset.kind = kind;
    const title = document.createElement('h2');
    title.textContent = heading;
    const cards = document.createElement('ul');
    cards.className = 'cards';
    for (const program of programs.filter((p) => p.kind === kind)) cards.append(card(program));
    group.append(title, cards);
    index.append(group);
  }
  index.hidden = false;
}
