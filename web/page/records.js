// The page's records: the session kept by the core (web/records.h) as the window keeps it, the
// same document the window keeps in its records file kept here in localStorage, a button that
// continues the last session before Start, and the data counter (counter.js) behind a button
// (and the key D, as in the window), all outside the machine's frame, in a column of their own
// that the page's fitting leaves alone while the panel is closed.
//
// The document is written at the end of every game and at End: each write a merge, made by the
// core, into what is stored at that moment (another tab of the same page may have written
// since), under a lock of the page's origin (the Web Locks API) so that two tabs never lose
// each other's games. A stored text that cannot be used (cut short, damaged, another's, of a
// later version) is never written over: it is kept aside under a key that says so, once said,
// and the records start afresh. Where the page cannot store anything (storage switched off or
// full) it plays on and says so once.
import { CounterPanel } from './counter.js';
import { fit } from './fit.js';

export const kRecordsKey = 'quindaro.records';
const kLockName = 'quindaro.records';
// The least width beside the fitted machine that the open panel is put in; narrower, the panel
// goes below the machine.
const kBesideWidth = 360;
const kMargin = 6;

function overlaps(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Where the closed column would stand in the viewport's bottom left corner (style: #records).
function cornerBox(column, view) {
  const bottom = view.clientHeight - kMargin;
  return { left: kMargin, right: kMargin + column.offsetWidth,
           top: bottom - column.offsetHeight, bottom };
}

// localStorage, or null where the browser refuses it (a file opened from disk in some
// browsers, storage switched off).
function storage() {
  try {
    const s = window.localStorage;
    s.getItem(kRecordsKey);
    return s;
  } catch {
    return null;
  }
}

// Local time as a key's part: 20260102-134500.
function stamp() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
      `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
}

export class PageRecords {
  // machine: a Machine (machine.js); stage: the box the fitted machine takes in the page, which
  // the records' column follows; onContinued(): the machine was brought to where the last
  // session was left, for the page to show it; started(): whether Start has been clicked.
  // language: 0 Japanese, 1 English.
  constructor(machine, stage, { onContinued, started, language = 0 }) {
    this.records = machine.records;
    this.machine = machine;
    this.language = language;
    this.store = storage();
    this.told = false;
    this.ended = false;
    this.isStarted = started;
    this.seenStart = false;
    const offers = this.records.offers(language);

    this.bar = document.createElement('div');
    this.bar.id = 'records-bar';
    this.continueButton = document.createElement('button');
    this.continueButton.type = 'button';
    this.continueButton.id = 'continue-button';
    this.continueButton.textContent = offers.continueLast;
    this.continueButton.hidden = true;
    this.counterButton = document.createElement('button');
    this.counterButton.type = 'button';
    this.counterButton.id = 'counter-button';
    this.counterButton.textContent = offers.openCounter;
    this.counterButton.setAttribute('aria-expanded', 'false');
    this.counterButton.setAttribute('aria-controls', 'counter');
    this.note = document.createElement('p');
    this.note.id = 'records-note';
    this.note.setAttribute('role', 'status');
    this.bar.append(this.counterButton, this.continueButton, this.note);
    this.panel = new CounterPanel(this.records, language);
    this.stage = stage;
    this.column = document.createElement('div');
    this.column.id = 'records';
    this.column.append(this.bar, this.panel.element);
    stage.after(this.column);
    const place = () => this.place();
    new ResizeObserver(place).observe(stage);
    new ResizeObserver(place).observe(this.bar);
    window.addEventListener('resize', place);
    // D opens and closes the data counter, as in the window, wherever the focus is but in a
    // text field.
    document.addEventListener('keydown', (e) => {
      if (e.key !== 'd' && e.key !== 'D') return;
      if (e.ctrlKey || e.altKey || e.metaKey || e.target instanceof HTMLInputElement) return;
      this.toggleCounter();
    });

    this.counterButton.addEventListener('click', () => this.toggleCounter());
    this.continueButton.addEventListener('click', () => {
      this.continueButton.hidden = true;
      if (this.records.continueSession()) {
        onContinued();
        this.panel.refresh();
      } else {
        this.say(offers.cannotContinue);
      }
    });
    this.load();
  }

  say(text) {
    this.note.textContent = text;
  }

  // What is stored now; a text that cannot be used is kept aside first.
  read() {
    if (!this.store) return '';
    const text = this.store.getItem(kRecordsKey) ?? '';
    return text;
  }

  keepAside(text, fault, reason) {
    const key = `${kRecordsKey}.${fault}-${stamp()}`;
    try {
      this.store.setItem(key, text);
      this.store.removeItem(kRecordsKey);
    } catch {
      // Where it cannot be kept aside it stays where it is, and is not written over.
      return false;
    }
    const line = `The stored records (${kRecordsKey}) are ${fault} (${reason}): kept as ${key}; ` +
        'playing with fresh records';
    console.warn(line);
    this.say(line);
    return true;
  }

  load() {
    if (!this.store) {
      this.cannotStore('this browser keeps no storage for the page');
      return;
    }
    const text = this.read();
    const r = this.records.load(text);
    if (r.fault) this.keepAside(text, r.fault, r.reason);
    this.continueButton.hidden = !this.records.canContinue();
  }

  cannotStore(why) {
    if (this.told) return;
    this.told = true;
    const line = `The records cannot be kept: ${why}; the machine plays on without them`;
    console.warn(line);
    this.say(line);
  }

  // One write: read, merge and store in one go. false when it could not be stored.
  write(closed) {
    if (!this.store) return false;
    const stored = this.read();
    const r = this.records.save(stored, closed);
    if (r.fault && !this.keepAside(stored, r.fault, r.reason)) return false;
    try {
      this.store.setItem(kRecordsKey, r.text);
      return true;
    } catch (error) {
      this.cannotStore(String(error && error.name ? error.name : error));
      return false;
    }
  }

  // Under the origin's lock where the browser has one, so that tabs write one at a time.
  save(closed) {
    if (navigator.locks && !closed) {
      return navigator.locks.request(kLockName, () => this.write(closed));
    }
    // At End or when the page goes away there may be no time to wait for the lock.
    return Promise.resolve(this.write(closed));
  }

  // After every batch of ticks: the end of a game is stored and shown.
  afterBatch() {
    if (!this.seenStart && this.isStarted()) this.started();
    if (this.ended || !this.records.takeGameEnded()) return;
    this.save(false);
    this.panel.refresh();
  }

  // Start was clicked: a session is no longer offered to continue in its place.
  started() {
    this.seenStart = true;
    this.continueButton.hidden = true;
    this.column.dataset.started = '';
  }

  // End, or the page going away: the session is stored as ended.
  end() {
    if (this.ended) return;
    this.ended = true;
    this.continueButton.hidden = true;
    this.write(true);
  }

  toggleCounter() {
    const open = this.panel.element.hidden;
    this.panel.element.hidden = !open;
    this.counterButton.setAttribute('aria-expanded', String(open));
    if (open) this.panel.refresh();
    this.place();
    // Below the machine, the page scrolls to the panel where it would start low in the view.
    const view = document.documentElement;
    if (open && view.dataset.counter === 'below' &&
        this.bar.getBoundingClientRect().top > view.clientHeight / 2) {
      this.bar.scrollIntoView({ block: 'start' });
    }
  }

  // Where the column stands: closed, in the viewport's corner, outside the fitted machine or
  // over its corner; open, beside the machine where there is room, else below it. A change of
  // place can change the viewport's width (a scroll bar comes or goes), so the machine is then
  // fitted again.
  place() {
    const view = document.documentElement;
    let mode = '';
    if (!this.panel.element.hidden) {
      const room = view.clientWidth - this.stage.offsetWidth;
      mode = room >= kBesideWidth + 2 * kMargin ? 'beside' : 'below';
    }
    if ((view.dataset.counter ?? '') !== mode) {
      if (mode) view.dataset.counter = mode;
      else delete view.dataset.counter;
      fit();
    }
    if (!mode) {
      // Measured as it stands in the corner, whichever place it stood in before.
      delete this.column.dataset.place;
      const over = overlaps(cornerBox(this.column, view), this.stage.getBoundingClientRect());
      this.column.dataset.place = over ? 'over' : 'outside';
    }
  }
}
