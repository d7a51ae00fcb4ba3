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

void OnTimer1(Machine& m) { SpinTick(m, 0); }
void OnTimer2(Machine& m) { SpinTick(m, 1); }
void OnTimer3(Machine& m) { SpinTick(m, 2); }

// Runs of ticks in one step, for the repeating timers that may be computed when observed.
// Each changes only what the timers said to see it read or write, reads no clock and times no
// timer but its own; each returns how many ticks it played (all, unless its timer stopped
// itself).
using RunHandler = std::uint32_t (*)(Machine&, std::uint32_t);

// A handler that sends whatever it finds into a pair of states and then swaps them: after
// its first tick the ticks alternate, so an odd run leaves what one tick does, an even one
// what two do (the same controls changed, as the window would have repainted them).
template <Handler h>
std::uint32_t Alternating(Machine& m, std::uint32_t count) {
  if (count == 0) return 0;
  h(m);
  if (count % 2 == 0) h(m);
  return count;
}

template <int r>
std::uint32_t Spins(Machine& m, std::uint32_t count) {
  SpinTicks(m, r, count);
  return count;
}

std::uint32_t ChaseSteps(Machine& m, std::uint32_t count) {
  TtaiTicks(m, count);
  return count;
}

// Who sees what each of them changes: the timers whose handlers read or write it while it
// runs. A handler that stops one before it writes needs no mention: the scheduler hands the
// run over at the stop. A poller that sees a run is woken by its ticks; one that does not
// stays parked through them, as nothing it polls has changed.
using enum TimerId;
// The reels: what the stops, the reach tests, the lottery's aim, the winner taken from the
// left reel, the jackpot's kakuhen test and the settling of the flashes read or write.
constexpr TimerSet kSeesLeftReel{Timer5, Hit,   Out,   Hit12,  Hit22, Hit23, Hit33,
                                 Hit43,  Hit45, Out23, Hitiv3, Sp,    Hitiv2};
constexpr TimerSet kSeesCentreReel{Hit12, Hit21, Hit22, Hit23,  Out12, Hit33,
                                   Hit43, Hit45, Out23, Hitiv3, Sp,    Hitiv2};
constexpr TimerSet kSeesRightReel{Hit33, Hit43, Out23, Hitiv3, Sp, Hitiv2};
// The reels' colours, which the flashes change: the spin steps and the stops write them, the
// jackpot and the winner after a restart read them, the end of a presentation settles them.
constexpr TimerSet kSeesReelColours{Timer1, Timer2, Timer3, Timer4, Timer5, Timer6, Hit12, Hit23,
                                    Hit33,  Hit43,  Hit45,  Out23,  Resel2, Hitiv3, Sp,    Hitiv2};
// The super reach's pollers stop the flash before they settle the colours, and poll only
// captions: they need not see it, and stay parked through its steps.
constexpr TimerSet kSeesReelFlash = kSeesReelColours - TimerSet{Hit33, Hit43, Out23};
// The draws: every handler that draws after the Eco notice's places.
constexpr TimerSet kDraws{Timer4, Timer5, Timer6, Timer7, Hit,   Out,
                          Hit12,  Hit23,  Hit33,  Hit45,  Resel2};

struct RunBinding {
  TimerId id;
  RunHandler handler;
  TimerSet seenBy;
  bool seenByAll;  // it stops itself: every other timer sees it
};
constexpr std::array<RunBinding, 11> kRunBindings{{
    {Timer1, Spins<0>, kSeesLeftReel, false},
    {Timer2, Spins<1>, kSeesCentreReel, false},
    {Timer3, Spins<2>, kSeesRightReel, false},
    // The title's chase and blink each read what the other paints (they never run together).
    {Ttai, ChaseSteps, {Ttai2}, false},
    {Ttai2, Alternating<OnTtai2>, {Ttai}, false},
    // The kakuhen caption and the lamp: their ends stop them before they write them.
    {Tkaku, Alternating<OnTkaku>, {}, false},
    {Pre2, Alternating<OnPre2>, {}, false},
    {Sp, Alternating<OnSp>, kSeesReelFlash, false},
    {Hitiv2, Alternating<OnHitiv2>, kSeesReelColours, false},
    {EcoT1, EcoT1Ticks, kDraws, false},
    {Gungo, GungoTicks, {}, true},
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

constinit const std::array<Handler, kTimerCount> kHandlers = [] {
  std::array<Handler, kTimerCount> handlers{};
  for (const Binding& binding : kBindings) handlers[index(binding.id)] = binding.handler;
  return handlers;
}();

namespace {
// The run handlers by timer, for the ticks that come in runs; none for the others.
constexpr std::array<RunHandler, kTimerCount> kRunHandlers = [] {
  std::array<RunHandler, kTimerCount> handlers{};
  for (const RunBinding& run : kRunBindings) handlers[index(run.id)] = run.handler;
  return handlers;
}();
}  // namespace

std::uint32_t DispatchTicks(Machine& m, TimerId id, std::uint32_t count) {
  if (const RunHandler run = kRunHandlers[index(id)]; run != nullptr) return run(m, count);
  for (std::uint32_t k = 0; k < count; ++k) Dispatch(m, id);
  return count;
}

void ComputeUnseenTicksWhenObserved(Machine& m) {
  for (const RunBinding& run : kRunBindings) {
    if (run.seenByAll) {
      m.timers.computeWhenObserved(run.id);
    } else {
      m.timers.computeWhenObserved(run.id, run.seenBy);
    }
  }
}

void Game::clickStart() { ClickStart(machine_); }

}  // namespace quindaro
