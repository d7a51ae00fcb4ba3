// The one place that binds every timer of the roster to its handler.
#include <array>

#include "effects/notices.h"
#include "effects/title_lamp.h"
#include "game/game.h"
#include "game/jackpot.h"
#include "game/lottery.h"
#include "game/normal_reach.h"
#include "game/spin_cycle.h"
#include "game/super_reach.h"
#include "reels/reels.h"

namespace quindaro {

namespace {

using Handler = void (*)(Machine&);

void OnTimer1(Machine& m) { SpinTick(m, 0); }
void OnTimer2(Machine& m) { SpinTick(m, 1); }
void OnTimer3(Machine& m) { SpinTick(m, 2); }

// Runs of ticks in one step, for the repeating timers that may be computed when observed.
// Each changes only what no other handler reads but its own timer's (the reels, the title,
// the kakuhen caption, the premium lamp), reads no clock, draws nothing and times no timer;
// no two of them change the same control (the title's chase and its blink never run
// together: each game start and each reach switches one off as it switches the other on).
using RunHandler = void (*)(Machine&, std::uint32_t);

// A handler that sends whatever it finds into a pair of states and then swaps them: after
// its first tick the ticks alternate, so an odd run leaves what one tick does, an even one
// what two do (the same controls changed, as the window would have repainted them).
template <Handler h>
void Alternating(Machine& m, std::uint32_t count) {
  if (count == 0) return;
  h(m);
  if (count % 2 == 0) h(m);
}

struct RunBinding {
  TimerId id;
  RunHandler handler;
};
constexpr std::array<RunBinding, 7> kRunBindings{{
    {TimerId::Timer1, [](Machine& m, std::uint32_t n) { SpinTicks(m, 0, n); }},
    {TimerId::Timer2, [](Machine& m, std::uint32_t n) { SpinTicks(m, 1, n); }},
    {TimerId::Timer3, [](Machine& m, std::uint32_t n) { SpinTicks(m, 2, n); }},
    {TimerId::Ttai, TtaiTicks},
    {TimerId::Ttai2, Alternating<OnTtai2>},
    {TimerId::Tkaku, Alternating<OnTkaku>},
    {TimerId::Pre2, Alternating<OnPre2>},
}};

struct Binding {
  TimerId id;
  Handler handler;
};

// In roster order; the static_assert below keeps the two in step.
constexpr std::array<Binding, kTimerCount> kBindings{{
    {TimerId::Timer8, OnTimer8}, {TimerId::Timer1, OnTimer1}, {TimerId::Timer2, OnTimer2},
    {TimerId::Timer3, OnTimer3}, {TimerId::Timer4, OnTimer4}, {TimerId::Timer5, OnTimer5},
    {TimerId::Timer6, OnTimer6}, {TimerId::Timer7, OnTimer7}, {TimerId::Hit, OnHit},
    {TimerId::Out, OnOut},       {TimerId::Hit1, OnHit1},     {TimerId::Hit11, OnHit11},
    {TimerId::Hit12, OnHit12},   {TimerId::Hit2, OnHit2},     {TimerId::Hit20, OnHit20},
    {TimerId::Hit21, OnHit21},   {TimerId::Hit22, OnHit22},   {TimerId::Hit23, OnHit23},
    {TimerId::Out1, OnOut1},     {TimerId::Out11, OnOut11},   {TimerId::Out12, OnOut12},
    {TimerId::Sp, OnSp},         {TimerId::Hit3, OnHit3},     {TimerId::Hit32, OnHit32},
    {TimerId::Hit33, OnHit33},   {TimerId::Hit4, OnHit4},     {TimerId::Hit42, OnHit42},
    {TimerId::Hit43, OnHit43},   {TimerId::Hit44, OnHit44},   {TimerId::Hit45, OnHit45},
    {TimerId::Out2, OnOut2},     {TimerId::Out22, OnOut22},   {TimerId::Out23, OnOut23},
    {TimerId::Resel1, OnResel1}, {TimerId::Resel2, OnResel2}, {TimerId::Hitiv1, OnHitiv1},
    {TimerId::Hitiv2, OnHitiv2}, {TimerId::Hitiv3, OnHitiv3}, {TimerId::Tkaku2, OnTkaku2},
    {TimerId::Tkaku, OnTkaku},   {TimerId::EcoT1, OnEcoT1},   {TimerId::EcoT2, OnEcoT2},
    {TimerId::Gungo, OnGungo},   {TimerId::Ttai, OnTtai},     {TimerId::Ttai2, OnTtai2},
    {TimerId::Pre1, OnPre1},     {TimerId::Pre2, OnPre2},
}};

constexpr bool inRosterOrder() {
  for (std::size_t i = 0; i < kBindings.size(); ++i) {
    if (index(kBindings[i].id) != i) return false;
  }
  return true;
}
static_assert(inRosterOrder(), "every timer bound once, in roster order");

}  // namespace

void Dispatch(Machine& m, TimerId id) { kBindings[index(id)].handler(m); }

namespace {
// The run handlers by timer, for the ticks that come in runs; none for the others.
constexpr std::array<RunHandler, kTimerCount> kRunHandlers = [] {
  std::array<RunHandler, kTimerCount> handlers{};
  for (const RunBinding& run : kRunBindings) handlers[index(run.id)] = run.handler;
  return handlers;
}();
}  // namespace

void DispatchTicks(Machine& m, TimerId id, std::uint32_t count) {
  if (const RunHandler run = kRunHandlers[index(id)]; run != nullptr) {
    run(m, count);
    return;
  }
  for (std::uint32_t k = 0; k < count; ++k) Dispatch(m, id);
}

void ComputeUnseenTicksWhenObserved(Machine& m) {
  for (const RunBinding& run : kRunBindings) m.timers.computeWhenObserved(run.id);
}

void Game::clickStart() { ClickStart(machine_); }

}  // namespace quindaro
