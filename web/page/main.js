// The page: loads the machine, shows it, and wires the three buttons and the clock.
//
//   index.html            plays as the program does, with draws of its own
//   index.html?seed=N     plays the seed's games, as `quindaro --seed N` does
import { Host } from './host.js';
import { Machine } from './machine.js';
import { View } from './view.js';

// The seed asked for in the address, read by the core as every front end reads a seed: null
// without one; an error for anything that is not a seed (playing unseeded instead would pass
// for the seed's games).
export function askedSeed(q, search) {
  const params = new URLSearchParams(search);
  if (!params.has('seed')) return { seed: null };
  const parsed = q.parseSeed(params.get('seed'));
  if (parsed.valid) return { seed: (BigInt(parsed.high) << 32n) | BigInt(parsed.low) };
  return { error: `The seed must be ${q.seedRange()}.` };
}

// Only a web address is ever opened.
export function webAddress(text) {
  if (!text) return null;
  try {
    const url = new URL(text);
    if ((url.protocol === 'http:' || url.protocol === 'https:') && url.host !== '') return url.href;
  } catch {
    // not an address
  }
  return null;
}

// A phrase for screen readers: a new paragraph in the live region in place of the last, so
// that a phrase said twice running is announced twice.
function narrate(region, text) {
  const phrase = document.createElement('p');
  phrase.textContent = text;
  region.replaceChildren(phrase);
}

function say(element, text) {
  element.textContent = text;
  element.hidden = false;
}

async function main() {
  const message = document.getElementById('message');
  const q = await window.createQuindaro();
  const asked = askedSeed(q, window.location.search);
  if (asked.error) {
    say(message, asked.error);
    return;
  }
  const machine = new Machine(q, asked.seed);
  document.title = machine.layout.caption;
  const root = document.getElementById('machine');
  const narration = document.getElementById('narration');
  const homePage = webAddress(machine.layout.homePage);

  let host = null;
  const end = () => {
    // A page cannot close its tab: the machine stops for good and says so.
    host.end();
    root.hidden = true;
    say(message, `${machine.layout.caption} has ended. Reload the page to play again.`);
  };
  const buttons = [
    () => host.clickStart(),
    end,
    // The machine plays on whatever the browser makes of the request.
    () => { if (homePage) window.open(homePage, '_blank', 'noopener'); },
  ];
  const view = new View(machine, root, document.getElementById('earth'), (b) => buttons[b]());
  host = new Host(machine, {
    now: () => performance.now(),
    setTimer: (callback, ms) => window.setTimeout(callback, ms),
    clearTimer: (handle) => window.clearTimeout(handle),
    onChange: () => view.update(),
    onPhrase: (text) => narrate(narration, text),
  });
  const visibility = () => host.setHidden(document.visibilityState === 'hidden');
  document.addEventListener('visibilitychange', visibility);
  visibility();

  root.hidden = false;
  // Start holds the focus when the machine appears, as in the window.
  view.buttons[0].focus({ preventScroll: true });
}

main();
