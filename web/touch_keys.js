// Keys on the screen for a touch device, made from the program's own key
// list in the table of programs: the arrows as a cross on the left, the
// other keys on the right. Each is a button named as the input scripts name
// the key; held, it repeats as a held key does in the window (the X
// server's defaults: after 660 ms, 25 times a second).

const REPEAT_DELAY_MS = 660;
const REPEAT_INTERVAL_MS = 40;

const ARROWS = { Up: '▲', Left: '◀', Right: '▶', Down: '▼' };

export function isTouchDevice() {
  return navigator.maxTouchPoints > 0 || window.matchMedia('(any-pointer: coarse)').matches;
}

function keyButton(name, press) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'key key-' + name.toLowerCase();
  button.textContent = ARROWS[name] || name;
  if (ARROWS[name]) button.setAttribute('aria-label', name);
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
  const arrows = names.filter((name) => ARROWS[name]);
  const others = names.filter((name) => !ARROWS[name]);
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
