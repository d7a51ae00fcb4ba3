// The page's clock driver: what the window's host does with its monotonic clock, on the
// page's. The core's host in the module decides what is due, what is said and when to wake;
// this only schedules the wake-ups. It forwards Start, and wakes once for the host's next
// wake (the next tick or phrase), has the host advance to the clock, tells the page what
// changed and what is said, and arms the next wake-up: one timer at a time, none while
// nothing is due. The scheduler keeps the timeline and its late-tick rule (a tick found
// later than the jitter tolerance runs at the real time less the tolerance, one tick per
// late timer, never a burst), so a slow wake-up delays what follows and never squeezes it.
//
// A hidden page pauses the machine. Browsers throttle a hidden page's timers to once a second
// and, after some minutes, to once a minute: played on, every poller and spin step would wait
// for the next throttled wake-up, and the machine would crawl through its presentations with
// its timeline torn. So the machine's clock stops while the page is hidden and goes on from
// the same moment when it is shown again: every pause, presentation and game keeps its length,
// and a hidden page costs no processor time at all.
//
// The clock is injected (the page gives performance.now and setTimeout; the tests a fake), so
// all of this is tested to the millisecond.
export class Host {
  // machine: a Machine (machine.js). now(): the page's clock in milliseconds, never stepping
  // back. setTimer(callback, ms) / clearTimer(handle): one-shot timers. onChange(): called
  // after every batch of ticks and after Start, for the page to show what changed.
  // onPhrase(text): a phrase of the narration for screen readers, at most one a wake-up (the
  // machine paces them and says when the next is due).
  constructor(machine, { now, setTimer, clearTimer, onChange, onPhrase = () => {} }) {
    this.machine = machine;
    this.realNow = now;
    this.setTimer = setTimer;
    this.clearTimer = clearTimer;
    this.onChange = onChange;
    this.onPhrase = onPhrase;
    this.origin = now();
    this.paused = 0; // milliseconds of the page's clock spent hidden
    this.hiddenSince = null;
    this.timer = null;
    this.started = false;
    this.ended = false;
  }

  // The machine's clock: the page's clock less the time spent hidden, in whole milliseconds
  // since the machine was made.
  clock() {
    return Math.floor(this.exactClock());
  }

  exactClock() {
    const hidden = this.hiddenSince === null ? 0 : this.realNow() - this.hiddenSince;
    return this.realNow() - this.origin - this.paused - hidden;
  }

  get hidden() {
    return this.hiddenSince !== null;
  }

  // Whether a wake-up is pending.
  get armed() {
    return this.timer !== null;
  }

  clickStart() {
    if (this.ended || this.started) return;
    this.started = true;
    this.machine.clickStart(this.clock());
    this.present();
    this.arm();
  }

  // End: every timer stops for good, as when the window closes.
  end() {
    this.ended = true;
    this.machine.halt();
    this.disarm();
  }

  // The page was hidden or shown (document.visibilityState).
  setHidden(hidden) {
    if (this.ended) return;
    if (hidden && this.hiddenSince === null) {
      // What was due up to now still runs: the machine stops where the page stopped showing it.
      if (this.started) {
        this.machine.advanceTo(this.clock());
        this.present();
      }
      this.disarm();
      this.hiddenSince = this.realNow();
    } else if (!hidden && this.hiddenSince !== null) {
      this.paused += this.realNow() - this.hiddenSince;
      this.hiddenSince = null;
      this.arm();
    }
  }

  wake() {
    this.timer = null;
    if (this.ended || this.hidden) return;
    this.machine.advanceTo(this.clock());
    this.present();
    this.arm();
  }

  // The page shows what changed, and a phrase due by now is said.
  present() {
    this.onChange();
    const phrase = this.machine.takePhrase(this.clock());
    if (phrase !== null) this.onPhrase(phrase);
  }

  arm() {
    this.disarm();
    if (this.ended || this.hidden || !this.started) return;
    const next = this.machine.nextWake();
    if (next === null) return;
    // A timer may come a fraction of a millisecond early by the page's clock; the next whole
    // millisecond is never early, and a wake-up that finds nothing due simply re-arms.
    const delay = Math.max(0, Math.ceil(next - this.exactClock()));
    this.timer = this.setTimer(() => this.wake(), delay);
  }

  disarm() {
    if (this.timer !== null) this.clearTimer(this.timer);
    this.timer = null;
  }
}
