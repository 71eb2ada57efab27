// Keys on the screen for a touch device, made from the program's own key
// list in the table of programs: the arrows as a cross on the left, the
// other keys on the right. Each is a button named as the input scripts name
// the key; held, it repeats as a held key does in the window (the X
// server's defaults: after 660 ms, 25 times a second).

const REPEAT_DELAY_MS = 660;
const REPEAT_INTERVAL_MS = 40;

// The arrows' signs, a triangle pointing up turned by so many degrees.
const ARROWS = { Up: 0, Left: 270, Right: 90, Down: 180 };
const SVG = 'http://www.w3.org/2000/svg';

export function isTouchDevice() {
  return navigator.maxTouchPoints > 0 || window.matchMedia('(any-pointer: coarse)').matches;
}

function arrowSign(degrees) {
  const sign = document.createElementNS(SVG, 'svg');
  sign.setAttribute('viewBox', '0 0 10 10');
  sign.setAttribute('aria-hidden', 'true');
  sign.setAttribute('class', 'sign');
  const triangle = document.createElementNS(SVG, 'path');
  triangle.setAttribute('d', 'M5 1.5 L9 8.5 L1 8.5 Z');
  triangle.setAttribute('fill', 'currentColor');
  triangle.setAttribute('transform', `rotate(${degrees} 5 5)`);
  sign.append(triangle);
  return sign;
}

function keyButton(name, press) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'key key-' + name.toLowerCase();
  if (name in ARROWS) {
    // Named by text of its own rather than a label over the sign, so that
    // what is heard is all there is to read.
    const words = document.createElement('span');
    words.className = 'name';
    words.textContent = name;
    button.append(arrowSign(ARROWS[name]), words);
  } else {
    button.textContent = name;
  }
  let delay = null;
  let repeat = null;
  const release = () => {
    clearTimeout(delay);
    clearInterval(repeat);
    delay = repeat = null;
    button.classList.remove('held');
  };
  button.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    release();
    button.setPointerCapture(event.pointerId);
    button.classList.add('held');
    press(name);
    delay = setTimeout(() => {
      repeat = setInterval(() => press(name), REPEAT_INTERVAL_MS);
    }, REPEAT_DELAY_MS);
  });
  for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(end, release);
  // A button worked from a keyboard or a switch gives a click with no pointer.
  button.addEventListener('click', (event) => {
    if (event.detail === 0) press(name);
  });
  button.addEventListener('contextmenu', (event) => event.preventDefault());
  return button;
}

// press(name) gives the key to the program.
export function showTouchKeys(names, press, left, right) {
  const arrows = names.filter((name) => name in ARROWS);
  const others = names.filter((name) => !(name in ARROWS));
  if (arrows.length) {
    left.classList.add('cross');
    for (const name of ['Up', 'Left', 'Right', 'Down']) {
      if (arrows.includes(name)) left.append(keyButton(name, press));
    }
    left.hidden = false;
  }
  for (const name of others) right.append(keyButton(name, press));
  right.hidden = others.length === 0;
  document.body.classList.add('touch-keys');
}
