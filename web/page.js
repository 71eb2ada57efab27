// The page: the index of the programs, or the one named in ?program=NAME.
import { showCatalogue } from './catalogue.js';
import { play, showMessage } from './player.js';
import { holdsSession } from './share.js';
import { parsePrograms } from './table.js';

function keepForOffline() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  // A rebuilt site takes over from the old one at once; a page that has not
  // started its program yet starts again from the new one.
  const updating = !!navigator.serviceWorker.controller;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (updating && !window.dosdeckPage) location.reload();
  });
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch(() => {});
    navigator.serviceWorker.ready.then((registration) => registration.active.postMessage('keep everything'));
  });
}

function start() {
  const programs = parsePrograms(document.getElementById('programs').textContent.trim());
  const params = new URLSearchParams(location.search);
  const name = params.get('program');
  keepForOffline();
  // A link to a session pasted over this page's address opens it, as a new page.
  window.addEventListener('hashchange', () => {
    if (holdsSession(location.hash)) location.reload();
  });
  if (!name) {
    showCatalogue(programs);
    return;
  }
  const program = programs.find((p) => p.name === name);
  if (!program) {
    showMessage('There is no program called ' + name + '.', true);
    showCatalogue(programs);
    return;
  }
  play(program, params);
}

start();
