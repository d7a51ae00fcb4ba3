// The machine for a visitor who asks for less motion (`prefers-reduced-motion: reduce`):
// nothing on it flashes more than three times a second. The rule: where a control's colours
// or its being shown change by themselves (its caption and its place as they were), the page
// shows them as they then stand at most once every kInterval milliseconds, every such control
// at once. A blink faster than that is seen slower, or held, and the title's chase, the
// notices and the lamp with it; a change of caption or place (a reel's step, a figure on the
// board, the words crossing the machine) is shown as it comes, in its colours. The game, its
// timing and the narration are the core's, and stay as they are.
export const kInterval = 400;

export class Calm {
  // active(): whether the visitor asks for less motion now. show(ids): shows those controls
  // as the machine has them now. now(), setTimer(callback, ms), clearTimer(handle): the
  // page's clock and one-shot timers.
  constructor({ active, show, now, setTimer, clearTimer }) {
    this.active = active;
    this.show = show;
    this.now = now;
    this.setTimer = setTimer;
    this.clearTimer = clearTimer;
    this.held = new Set();
    this.shown = -Infinity; // when held changes were last shown
    this.timer = null;
    this.stopped = false;
  }

  // A control whose look changed by itself: false if it is to be shown now, true if it is
  // held until the next showing.
  hold(id) {
    if (this.stopped) return true;
    if (!this.active()) {
      this.release();
      return false;
    }
    this.held.add(id);
    if (this.timer === null) {
      this.timer = this.setTimer(() => this.release(), Math.max(0, this.shown + kInterval - this.now()));
    }
    return true;
  }

  // Shows what is held, as it stands now.
  release() {
    if (this.timer !== null) this.clearTimer(this.timer);
    this.timer = null;
    if (this.held.size === 0 || this.stopped) return;
    const ids = [...this.held];
    this.held.clear();
    this.shown = this.now();
    this.show(ids);
  }

  // The machine has ended: nothing held is shown any more.
  stop() {
    this.stopped = true;
    if (this.timer !== null) this.clearTimer(this.timer);
    this.timer = null;
  }
}
