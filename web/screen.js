// The player's screen: the canvas sized to the space it has (fit.js), the
// program's text below it, full screen.
import { centreOnDevicePixels, fitScreen } from './fit.js';

const byId = (id) => document.getElementById(id);

export class ScreenView {
  constructor() {
    this.area = byId('screen-area');
    this.canvas = byId('canvas');
    this.output = byId('output');
    this.onResize = [];
    this.observer = new ResizeObserver(() => this.resized());
    this.observer.observe(this.area);
    // A page zoom changes the device pixel ratio without resizing anything.
    window.addEventListener('resize', () => this.resized());
    document.addEventListener('fullscreenchange', () => this.fullscreenChanged());
  }

  showCanvas() {
    this.canvas.hidden = false;
    this.fit();
  }

  resized() {
    this.fit();
    for (const listener of this.onResize) listener();
  }

  fit() {
    if (this.canvas.hidden) return;
    const ratio = window.devicePixelRatio || 1;
    const space = this.area.getBoundingClientRect();
    const size = fitScreen(this.area.clientWidth, this.area.clientHeight, ratio);
    // Placed from the area's own corner: the browser draws a scrolling area
    // from a whole device pixel, however the bar above it falls.
    const at = centreOnDevicePixels({ left: 0, top: 0, width: space.width, height: space.height }, size, ratio);
    Object.assign(this.canvas.style, {
      width: size.width + 'px', height: size.height + 'px', left: at.left + 'px', top: at.top + 'px',
    });
    this.canvas.dataset.factor = String(Math.round(size.factor * 1000) / 1000);
  }

  // Text the program writes while its screen is shown: below it while it
  // runs, over it once it has ended.
  addText(text, isError) {
    if (!text) return;
    const piece = document.createElement('span');
    piece.textContent = text;
    if (isError) piece.className = 'error';
    this.output.append(piece);
    this.output.hidden = false;
    this.output.scrollTop = this.output.scrollHeight;
  }

  showTextOver() {
    this.output.classList.add('over');
  }

  toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    const player = byId('player');
    if (!player.requestFullscreen) return;
    player.requestFullscreen({ navigationUI: 'hide' }).then(() => {
      // In full screen Esc belongs to the programs; holding it still leaves.
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
    }, () => {});
  }

  fullscreenChanged() {
    byId('fullscreen').textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
  }
}
