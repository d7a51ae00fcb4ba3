/*
 * Hands the core host one moment at a time, from a click, a wake-up or a test's run, then reports
 * through batchDone. With a clock, arm() follows and replaces or cancels the single wake-up. Once
 * halted, all three return at once.
 */
#include "app/machine_host.h"

namespace quindaro {

MachineHost::MachineHost(std::optional<std::uint64_t> seed, Language language)
    : MachineHost(std::make_unique<SystemClock>(), seed, language) {}

// ownClock_ is declared before clock_, so it already holds the clock when get() runs.
MachineHost::MachineHost(std::unique_ptr<HostClock> ownClock, std::optional<std::uint64_t> seed,
                         Language language)
    : ownClock_(std::move(ownClock)), host_(seed, language), clock_(ownClock_.get()) {
  connect(clock_, &HostClock::wake, this, &MachineHost::onWakeUp);
}

MachineHost::MachineHost(Drawer& draws, HostClock* clock) : host_(draws), clock_(clock) {
  if (clock_ != nullptr) connect(clock_, &HostClock::wake, this, &MachineHost::onWakeUp);
}

MachineHost::~MachineHost() {
  if (clock_ != nullptr) clock_->cancelWakeUp();
}

void MachineHost::clickStart() {
  if (host_.halted()) return;
  const Millis now = clock_ != nullptr ? clock_->now() : host_.now();
  host_.clickStart(now);
  batchDone(now);
  arm();
}

void MachineHost::runFor(Millis span) { runUntil(host_.now() + span); }

void MachineHost::runUntil(Millis t) {
  if (host_.halted() || clock_ != nullptr) return;
  host_.runUntil(t);
  batchDone(t);
}

void MachineHost::halt() {
  host_.halt();
  if (clock_ != nullptr) clock_->cancelWakeUp();
}

void MachineHost::onWakeUp() {
  if (host_.halted()) return;
  // Asked for 1000 but woken at 1007, the host advances to 1007.
  const Millis now = clock_->now();
  host_.advanceTo(now);
  batchDone(now);
  arm();
}

void MachineHost::batchDone(Millis now) {
  emit advanced();
  // Comes after advanced(), so directly connected slots have applied the batch before its phrase
  // is announced.
  if (auto phrase = host_.takePhrase(now)) emit narrated(QString::fromStdString(phrase->text));
}

void MachineHost::arm() {
  // Checked again because a slot called from batchDone may have halted the host.
  if (host_.halted() || clock_ == nullptr) return;
  const Millis next = host_.nextWake();
  if (next == Scheduler::kNever) {
    clock_->cancelWakeUp();
    return;
  }
  clock_->wakeAt(next);
}

}  // namespace quindaro
