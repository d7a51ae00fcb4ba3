// Fits the machine to the viewport: its client area keeps the window's layout and is scaled as
// one piece, by the larger of "fit the width" and "fit the height" that still shows all of it,
// and centred. A phone then shows the whole machine in portrait and in landscape, a 4K screen
// shows it large, and a viewport of the client area's own size shows it at scale 1, pixel for
// pixel the window.
//
// A finger needs a target of 24 CSS pixels, or targets that far apart: the window's buttons,
// 25 pixels tall and 30 apart, keep that down to a scale of 0.8. Below it (a phone) the three
// buttons are drawn larger as a group, about the middle of its right edge, just enough to keep
// 24 pixels between their middles; the group then still lies in the empty dark space between
// the feature captions above it and the path of the group words below it, down to a viewport
// of 320 pixels.
//
// The layout box the machine leaves behind is the stage, sized to the scaled machine, so the
// page never overflows (a transform alone would leave the unscaled box to scroll to). The
// viewport is the layout viewport (the document's client box), which pinch-zoom leaves alone:
// a pinch zooms into the fitted machine instead of fitting it again.
const stage = document.getElementById('stage');
const machine = document.getElementById('machine');

const kFingerPixels = 24;

export function fitScale(viewWidth, viewHeight, width, height) {
  return Math.min(viewWidth / width, viewHeight / height);
}

// How much larger the buttons are drawn at a scale, given the distance between the middles of
// neighbouring buttons at scale 1: 1 while they are far enough apart.
export function buttonZoom(scale, pitch) {
  return Math.max(1, kFingerPixels / (pitch * scale));
}

// Draws the buttons `zoom` times larger about the middle of their group's right edge.
function zoomButtons(zoom) {
  const buttons = [...machine.querySelectorAll('button')];
  if (buttons.length === 0) return;
  const box = (b) => ({ left: b.offsetLeft, top: b.offsetTop, right: b.offsetLeft + b.offsetWidth,
                        bottom: b.offsetTop + b.offsetHeight });
  const boxes = buttons.map(box);
  const right = Math.max(...boxes.map((b) => b.right));
  const middle = (Math.min(...boxes.map((b) => b.top)) + Math.max(...boxes.map((b) => b.bottom))) / 2;
  buttons.forEach((button, i) => {
    if (zoom === 1) {
      button.style.transform = '';
      button.style.transformOrigin = '';
      return;
    }
    button.style.transformOrigin = `${right - boxes[i].left}px ${middle - boxes[i].top}px`;
    button.style.transform = `scale(${zoom})`;
  });
}

// The distance between the middles of the first two buttons, as laid out.
function buttonPitch() {
  const [first, second] = machine.querySelectorAll('button');
  if (!first || !second) return Infinity;
  return Math.abs(second.offsetTop - first.offsetTop);
}

export function fit() {
  // The unscaled size, which the page gives the machine from the core's layout; none while
  // the machine is hidden.
  const width = machine.offsetWidth;
  const height = machine.offsetHeight;
  if (width === 0 || height === 0) return;
  const view = document.documentElement;
  const scale = fitScale(view.clientWidth, view.clientHeight, width, height);
  stage.style.width = `${width * scale}px`;
  stage.style.height = `${height * scale}px`;
  machine.style.transform = scale === 1 ? '' : `scale(${scale})`;
  zoomButtons(buttonZoom(scale, buttonPitch()));
  stage.dataset.fitted = '';
}

// The machine's size is known once the page has laid it out: the page fits it as it shows it
// (main.js, so that Start can take the focus of a machine already seen), and the observer
// fits it again whenever its size or the viewport's changes.
new ResizeObserver(fit).observe(machine);
window.addEventListener('resize', fit);
