// The page's clock driver on a fake clock: one wake-up armed for the next deadline, nothing
// armed before Start or after End, and a hidden page that stops the machine's clock and
// resumes it where it stopped.
//
//   node --test host_test.mjs   (QUINDARO_PAGE names the folder holding host.js)
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

const page = process.env.QUINDARO_PAGE;
const { Host } = await import(pathToFileURL(path.join(page, 'host.js')).href);

// A page clock and its one-shot timers, stepped by hand.
class FakePage {
  constructor(start = 1000.25) {
    this.time = start;
    this.timers = new Map();
    this.nextHandle = 1;
  }
  now = () => this.time;
  setTimer = (callback, ms) => {
    const handle = this.nextHandle++;
    this.timers.set(handle, { at: this.time + ms, callback });
    return handle;
  };
  clearTimer = (handle) => { this.timers.delete(handle); };
  // Moves the clock on, firing each timer when its time comes (as late as a throttled
  // browser would, if `lateness` says so).
  advance(ms, lateness = 0) {
    const end = this.time + ms;
    for (;;) {
      const due = [...this.timers.entries()].sort((a, b) => a[1].at - b[1].at)[0];
      if (!due || due[1].at + lateness > end) break;
      this.time = Math.max(this.time, due[1].at + lateness);
      this.timers.delete(due[0]);
      due[1].callback();
    }
    this.time = end;
  }
}

// A machine whose timers tick every `period` ms from Start, with phrases due at given times
// on its clock: it records what it was asked.
class FakeMachine {
  constructor(period = 30, phrases = []) {
    this.period = period;
    this.phrases = phrases; // [time, text], in order
    this.started = null;
    this.clock = 0;
    this.advances = [];
    this.halted = false;
  }
  halt() { this.halted = true; }
  takePhrase(now) {
    if (this.phrases.length === 0 || this.phrases[0][0] > now) return null;
    return this.phrases.shift()[1];
  }
  clickStart(now) { this.started = now; this.clock = now; }
  advanceTo(now) {
    assert.ok(now >= this.clock, `the machine's clock stepped back from ${this.clock} to ${now}`);
    this.clock = now;
    this.advances.push(now);
  }
  nextWake() {
    if (this.halted || this.started === null) return null;
    const ticks = Math.floor((this.clock - this.started) / this.period) + 1;
    const tick = this.started + ticks * this.period;
    return this.phrases.length > 0 ? Math.min(tick, this.phrases[0][0]) : tick;
  }
}

function setUp(period, phrases = []) {
  const pageClock = new FakePage();
  const machine = new FakeMachine(period, phrases);
  let changes = 0;
  const said = [];
  const host = new Host(machine, {
    ...pageClock,
    onChange: () => ++changes,
    onPhrase: (text) => said.push([machine.clock, text]),
  });
  return { pageClock, machine, host, said, changes: () => changes };
}

test('nothing is armed before Start; Start arms one wake-up for the next deadline', () => {
  const { pageClock, machine, host } = setUp(30);
  pageClock.advance(5000);
  assert.equal(pageClock.timers.size, 0);
  host.clickStart();
  assert.equal(machine.started, 5000);
  assert.equal(pageClock.timers.size, 1);
  pageClock.advance(90);
  assert.deepEqual(machine.advances, [5030, 5060, 5090]);
  assert.equal(pageClock.timers.size, 1);
  host.clickStart();
  assert.equal(machine.started, 5000, 'a second Start restarted the machine');
});

test('a wake-up is never early by the machine clock, even by a fraction of a millisecond', () => {
  const { pageClock, machine, host } = setUp(7);
  host.clickStart();
  pageClock.advance(1000);
  for (const t of machine.advances) assert.equal((t - machine.started) % 7, 0, `woke at ${t}`);
  assert.equal(machine.advances.length, Math.floor(1000 / 7));
});

test('a hidden page stops the machine clock and resumes it where it stopped', () => {
  const { pageClock, machine, host } = setUp(30);
  host.clickStart();
  pageClock.advance(100);
  const shownUntil = machine.clock;
  host.setHidden(true);
  // What was due before the page was hidden ran; nothing is armed while hidden.
  assert.equal(machine.clock, 100);
  assert.equal(pageClock.timers.size, 0);
  pageClock.advance(60_000, 1000);
  assert.equal(machine.clock, 100, 'the machine played on while hidden');
  assert.ok(shownUntil <= 100);
  host.setHidden(false);
  assert.equal(pageClock.timers.size, 1);
  // The next tick, due at 120, comes 20 ms after the page is shown again.
  pageClock.advance(19);
  assert.equal(machine.clock, 100);
  pageClock.advance(1);
  assert.equal(machine.clock, 120);
  // Hiding twice or showing a shown page changes nothing.
  host.setHidden(false);
  assert.equal(pageClock.timers.size, 1);
  host.setHidden(true);
  host.setHidden(true);
  pageClock.advance(5000);
  host.setHidden(false);
  pageClock.advance(29);
  assert.equal(machine.clock, 120);
  pageClock.advance(1);
  assert.equal(machine.clock, 150);
});

test('End stops every wake-up for good, hidden or shown', () => {
  const { pageClock, machine, host } = setUp(30);
  host.clickStart();
  pageClock.advance(60);
  host.end();
  assert.ok(machine.halted, 'End left the machine running');
  assert.equal(pageClock.timers.size, 0);
  const count = machine.advances.length;
  host.setHidden(true);
  host.setHidden(false);
  host.clickStart();
  pageClock.advance(10_000);
  assert.equal(machine.advances.length, count);
  assert.equal(pageClock.timers.size, 0);
});

test('hidden before Start: Start while hidden waits for the page to be shown', () => {
  const { pageClock, machine, host } = setUp(30);
  host.setHidden(true);
  pageClock.advance(1000);
  host.clickStart();
  assert.equal(machine.started, 0);
  assert.equal(pageClock.timers.size, 0);
  pageClock.advance(1000);
  host.setHidden(false);
  pageClock.advance(30);
  assert.deepEqual(machine.advances, [30]);
});

test('each phrase is said when it is due, between ticks too, and waits while hidden', () => {
  const { pageClock, host, said } = setUp(1000, [[0, 'start'], [1500, 'reach'], [1800, 'hit']]);
  host.clickStart();
  assert.deepEqual(said, [[0, 'start']]);
  pageClock.advance(1500);
  assert.deepEqual(said.at(-1), [1500, 'reach']);
  host.setHidden(true);
  pageClock.advance(10_000, 1000);
  assert.equal(said.length, 2, 'a phrase was said while the page was hidden');
  host.setHidden(false);
  pageClock.advance(300);
  assert.deepEqual(said, [[0, 'start'], [1500, 'reach'], [1800, 'hit']]);
});
