/*
 * Lists the timers with their names, starting intervals in milliseconds and patterns, and looks
 * names up in that list. A row is found by position, with index(id) as the subscript and no
 * search, so the rows have to stay in TimerId order: a swapped pair would silently give each timer
 * the other's name.
 */
#include "timers/roster.h"

namespace quindaro {

namespace {
// Running once is up to the handler: Scheduler::finish() re-arms a stage that has not stopped
// itself.
constexpr Pattern S = Pattern::Stage;
// Pollers go first among equal deadlines and are parked after an idle tick until another timer's
// tick wakes them.
constexpr Pattern P = Pattern::Poller;
// The one pattern Scheduler::computeWhenObserved() accepts; it throws for the others.
constexpr Pattern R = Pattern::Repeating;
}  // namespace

// Intervals changed at run time: Timer1-3 (100 and 30 in the re-lottery, 500 and 30 for the
// centre reel in presentations), Timer4-6 (the stop pace set at each game start) and Pre1
// (the lamp delay drawn at a hit).
const std::array<RosterEntry, kTimerCount> kRoster{{
    {TimerId::Timer8, "Timer8", 1500, S}, {TimerId::Timer1, "Timer1", 30, R},
    {TimerId::Timer2, "Timer2", 30, R},   {TimerId::Timer3, "Timer3", 30, R},
    {TimerId::Timer4, "Timer4", 2000, S}, {TimerId::Timer5, "Timer5", 1000, S},
    {TimerId::Timer6, "Timer6", 1000, S}, {TimerId::Timer7, "Timer7", 1, S},
    {TimerId::Hit, "Hit", 1, S},          {TimerId::Out, "Out", 1, S},
    {TimerId::Hit1, "Hit1", 2000, S},     {TimerId::Hit11, "Hit11", 3000, S},
    {TimerId::Hit12, "Hit12", 1, P},      {TimerId::Hit2, "Hit2", 2000, S},
    {TimerId::Hit20, "Hit20", 3000, S},   {TimerId::Hit21, "Hit21", 1, P},
    {TimerId::Hit22, "Hit22", 1000, S},   {TimerId::Hit23, "Hit23", 1000, S},
    {TimerId::Out1, "Out1", 2000, S},     {TimerId::Out11, "Out11", 3000, S},
    {TimerId::Out12, "Out12", 1, P},      {TimerId::Sp, "Sp", 70, R},
    {TimerId::Hit3, "Hit3", 2000, S},     {TimerId::Hit32, "Hit32", 3000, S},
    {TimerId::Hit33, "Hit33", 1, P},      {TimerId::Hit4, "Hit4", 2000, S},
    {TimerId::Hit42, "Hit42", 3000, S},   {TimerId::Hit43, "Hit43", 1, P},
    {TimerId::Hit44, "Hit44", 1000, S},   {TimerId::Hit45, "Hit45", 1000, S},
    {TimerId::Out2, "Out2", 2000, S},     {TimerId::Out22, "Out22", 3000, S},
    {TimerId::Out23, "Out23", 1, P},      {TimerId::Resel1, "Resel1", 1500, S},
    {TimerId::Resel2, "Resel2", 1500, S}, {TimerId::Hitiv1, "Hitiv1", 1500, S},
    {TimerId::Hitiv2, "Hitiv2", 700, R},  {TimerId::Hitiv3, "Hitiv3", 5600, S},
    {TimerId::Tkaku2, "Tkaku2", 3000, S}, {TimerId::Tkaku, "Tkaku", 1000, R},
    {TimerId::EcoT1, "EcoT1", 130, R},    {TimerId::EcoT2, "EcoT2", 2000, S},
    {TimerId::Gungo, "Gungo", 10, R},     {TimerId::Ttai, "Ttai", 700, R},
    {TimerId::Ttai2, "Ttai2", 100, R},    {TimerId::Pre1, "Pre1", 1, S},
    {TimerId::Pre2, "Pre2", 120, R},
}};

// Constant time, with no bounds check: the id must be one of the roster's timers.
std::string_view timerName(TimerId id) { return kRoster[index(id)].name; }

}  // namespace quindaro
