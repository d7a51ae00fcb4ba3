// Has the site kept for offline play (service-worker.js), where a page can be: served over
// HTTP(S), not opened from a file.
//
// When a new build's worker takes over a page that already had one, the page is an old build:
// it reloads into the new one, unless the visitor has already pressed or typed something (a
// game would be lost); the next visit then opens the new build.
const earth = document.getElementById('earth');

function pictureDrawn() {
  return new Promise((resolve) => {
    if (earth.complete) resolve(earth.currentSrc);
    else earth.addEventListener('load', () => resolve(earth.currentSrc), { once: true });
  });
}

async function keepOffline() {
  const workers = navigator.serviceWorker;
  let touched = false;
  for (const kind of ['pointerdown', 'keydown']) {
    window.addEventListener(kind, () => { touched = true; }, { capture: true, once: true });
  }
  const hadWorker = workers.controller !== null;
  workers.addEventListener('controllerchange', () => {
    if (hadWorker && !touched) window.location.reload();
  });
  const registration = await workers.register('service-worker.js', { updateViaCache: 'none' });
  const picture = await pictureDrawn();
  const ready = await workers.ready;
  if (picture) (ready.active || registration.active).postMessage({ keep: [picture] });
}

if ('serviceWorker' in navigator && window.isSecureContext && window.location.protocol !== 'file:') {
  // A browser that refuses workers (a private window, say) still plays; it only cannot keep
  // the site.
  keepOffline().catch(() => {});
}
