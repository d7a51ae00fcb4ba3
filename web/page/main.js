// The page: loads the machine, shows it, and wires the three buttons and the clock.
//
//   index.html            plays as the program does, with draws of its own
//   index.html?seed=N     plays the seed's games, as `quindaro --seed N` does
//   index.html?narration=ja|en   narrates in Japanese or English (as `quindaro --narration`),
//                         not in the browser's first language
import { Calm } from './calm.js';
import { fit } from './fit.js';
import { Host } from './host.js';
import { Machine } from './machine.js';
import { View } from './view.js';
import { PageRecords } from './records.js';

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

// The module's options: its WebAssembly, if index.html has already fetched it.
async function earlyWasm() {
  const response = await window.quindaroWasm;
  if (!response || !response.ok) return {};
  return { wasmBinary: await response.arrayBuffer() };
}

async function main() {
  const message = document.getElementById('message');
  const q = await window.createQuindaro(await earlyWasm());
  const asked = askedSeed(q, window.location.search);
  if (asked.error) {
    say(message, asked.error);
    return;
  }
  const params = new URLSearchParams(window.location.search);
  let language = q.languageFromTags(navigator.languages || [navigator.language || '']);
  if (params.has('narration')) {
    language = q.languageNamed(params.get('narration'));
    if (language === null) {
      say(message, 'The narration must be ja (Japanese) or en (English).');
      return;
    }
  }
  const machine = new Machine(q, asked.seed, language);
  document.title = machine.layout.caption;
  const root = document.getElementById('machine');
  const narration = document.getElementById('narration');
  // A screen reader reads the phrases in their own language's voice.
  narration.lang = language;
  const homePage = webAddress(machine.layout.homePage);

  let host = null;
  let records = null;
  const end = () => {
    // A page cannot close its tab: the machine stops for good and says so.
    host.end();
    records.end();
    calm.stop();
    root.hidden = true;
    say(message, `${machine.layout.caption} has ended. Reload the page to play again.`);
  };
  const buttons = [
    () => host.clickStart(),
    end,
    // The machine plays on whatever the browser makes of the request. Without an address HP
    // does nothing a sighted visitor would see; a screen reader is told why.
    () => {
      if (homePage) {
        window.open(homePage, '_blank', 'noopener');
      } else {
        narrate(narration, machine.noHomePage());
      }
    },
  ];
  const lessMotion = window.matchMedia('(prefers-reduced-motion: reduce)');
  let view = null;
  const calm = new Calm({
    active: () => lessMotion.matches,
    show: (ids) => view.show(ids),
    now: () => performance.now(),
    setTimer: (callback, ms) => window.setTimeout(callback, ms),
    clearTimer: (handle) => window.clearTimeout(handle),
  });
  // Asked for more motion again, the machine shows at once what it held.
  lessMotion.addEventListener('change', () => calm.release());
  view = new View(machine, root, document.getElementById('earth'), (b) => buttons[b](), calm);
  host = new Host(machine, {
    now: () => performance.now(),
    setTimer: (callback, ms) => window.setTimeout(callback, ms),
    clearTimer: (handle) => window.clearTimeout(handle),
    onChange: () => {
      view.update();
      records.afterBatch();
    },
    onPhrase: (text) => narrate(narration, text),
  });
  const visibility = () => host.setHidden(document.visibilityState === 'hidden');
  document.addEventListener('visibilitychange', visibility);
  visibility();
  records = new PageRecords(machine, document.getElementById('stage'), {
    onContinued: () => view.update(),
    started: () => host.started,
    language: language === 'en' ? 1 : 0,
  });
  window.addEventListener('pagehide', () => records.end());

  root.hidden = false;
  // Fitted before it is focused: until then the machine is unseen, and an unseen button
  // cannot take the focus.
  fit();
  // Start holds the focus when the machine appears, as in the window.
  view.buttons[0].focus({ preventScroll: true });
}

main();
