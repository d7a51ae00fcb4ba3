// quindaro_frames: the frames of one showpiece reach, for the README's animation.
//
// First it searches seeds, core only and without painting, for a play where, early on, a
// super reach with the Eco notice lights the premium lamp: such a reach is a hit, so it ends
// in a jackpot and its celebration. Then it plays that seed again with the real window on the
// virtual clock and writes the window every few milliseconds of machine time, from just before
// that game starts to just after the celebration ends, as numbered PNGs.
//
// Run it on Qt's offscreen platform (QT_QPA_PLATFORM=offscreen); scripts/make-gif.sh does.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTextStream>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "app/application.h"
#include "app/machine_host.h"
#include "app/machine_window.h"
#include "board/board.h"
#include "common/draw.h"
#include "game/game.h"
#include "game/spin_cycle.h"

namespace quindaro {
namespace {

// The reach a seed's play was chosen for, with its moments on the virtual clock.
struct Play {
  std::uint64_t seed = 0;
  int game = 0;               // counted from 1
  Millis gameStart = 0;       // the game's Timer8 tick
  Millis hit = 0;             // the Hit tick: kind, notice and lamp drawn
  int lampDelay = 0;          // ms from the hit to the lamp lighting
  bool neighbour = false;     // the neighbour-stop variant of the super reach
  Millis celebrationEnd = 0;  // the Hitiv3 tick: payout, lamp off
  bool kakuhenJackpot = false;
  bool relottery = false;  // a normal jackpot promoted by the re-lottery
};

// Plays one seed on the core alone, watching each tick for the reach wanted.
class Search final : public TickSink {
 public:
  Search(Machine& m, std::uint64_t seed, int maxGames) : m_(m), maxGames_(maxGames) {
    play_.seed = seed;
  }

  void onTick(TimerId id) override {
    Dispatch(m_, id);
    switch (id) {
      case TimerId::Timer8:
        ++games_;
        gameStart_ = m_.timers.now();
        break;
      case TimerId::Hit:
        // The lottery has drawn the lamp and the kind: a super reach (HitSlot 16, not the
        // group words) always starts the Eco notice, and Pre1 runs when the lamp was drawn.
        if (!found_ && games_ <= maxGames_ && m_.timers.enabled(TimerId::EcoT2) &&
            m_.timers.enabled(TimerId::Pre1) && m_.HitSlot == 16 &&
            (m_.timers.enabled(TimerId::Hit3) || m_.timers.enabled(TimerId::Hit4))) {
          found_ = true;
          play_.game = games_;
          play_.gameStart = gameStart_;
          play_.hit = m_.timers.now();
          play_.lampDelay = m_.timers.interval(TimerId::Pre1);
          play_.neighbour = m_.timers.enabled(TimerId::Hit4);
          kakuhenBefore_ = BoardValue(m_, slot::kKakuhenJackpots);
          relotteryBefore_ = BoardValue(m_, slot::kRelottery);
        }
        break;
      case TimerId::Hitiv3:
        if (found_ && !done_) {
          done_ = true;
          play_.celebrationEnd = m_.timers.now();
          play_.kakuhenJackpot = BoardValue(m_, slot::kKakuhenJackpots) > kakuhenBefore_;
          play_.relottery = BoardValue(m_, slot::kRelottery) > relotteryBefore_;
        }
        break;
      default:
        break;
    }
  }

  bool done() const { return done_; }
  bool hopeless() const { return !found_ && games_ > maxGames_; }
  const Play& play() const { return play_; }

 private:
  Machine& m_;
  int maxGames_;
  int games_ = 0;
  Millis gameStart_ = 0;
  bool found_ = false;
  bool done_ = false;
  std::int64_t kakuhenBefore_ = 0;
  std::int64_t relotteryBefore_ = 0;
  Play play_;
};

std::optional<Play> searchSeed(std::uint64_t seed, int maxGames, bool wantKakuhen) {
  SeededDrawer draws(seed);
  Machine m(draws);
  Search search(m, seed, maxGames);
  ClickStart(m);
  // A game with its longest presentation and celebration takes well under a minute.
  const Millis limit = static_cast<Millis>(maxGames + 1) * 60'000;
  while (!search.done() && !search.hopeless() && m.timers.now() < limit) {
    m.timers.runUntil(m.timers.now() + 1000, search);
  }
  if (!search.done()) return std::nullopt;
  if (wantKakuhen && !search.play().kakuhenJackpot) return std::nullopt;
  return search.play();
}

struct Options {
  QString output;
  std::uint64_t firstSeed = 1;
  std::uint64_t seeds = 100000;
  int games = 60;
  int frameMs = 90;
  int leadMs = 500;
  int tailMs = 600;
  bool kakuhen = false;
  bool searchOnly = false;
};

// Writes the frames; returns how many, or -1 when the replay did not follow the search.
int record(const Play& play, const Options& o, QTextStream& err) {
  SeededDrawer draws(play.seed);
  MachineHost host(draws);
  MachineWindow window(host, QString());
  window.button(ButtonId::Start)->click();  // at 0 ms, as in the search

  const Machine& m = host.game().machine();
  const Millis first = std::max<Millis>(0, play.gameStart - o.leadMs);
  const Millis last = play.celebrationEnd + o.tailMs;
  const QDir dir(o.output);
  bool checked = false;
  int n = 0;
  for (Millis t = first; t <= last; t += o.frameMs) {
    host.runUntil(t);
    if (!checked && t >= play.hit) {
      checked = true;
      if (BoardValue(m, slot::kGames) != play.game || m.HitSlot != 16 ||
          !m.timers.enabled(TimerId::EcoT2)) {
        err << "the replay of seed " << play.seed << " does not follow its search\n";
        return -1;
      }
    }
    const QImage frame = window.grab().toImage();
    const QString name =
        dir.filePath(QStringLiteral("frame-%1.png").arg(n + 1, 4, 10, QChar(u'0')));
    if (!frame.save(name)) {
      err << "cannot write " << name << "\n";
      return -1;
    }
    ++n;
  }
  return n;
}

bool parse(QCoreApplication& app, Options& o, QTextStream& err) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Finds an early super reach with the Eco notice and the premium lamp, and writes its "
      "frames as numbered PNGs. Run with QT_QPA_PLATFORM=offscreen."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("output"),
                               QStringLiteral("Folder for frame-NNNN.png (created if missing)."));
  const QCommandLineOption seed(QStringLiteral("seed"),
                                QStringLiteral("Only this seed (it must still qualify)."),
                                QStringLiteral("n"));
  const QCommandLineOption firstSeed(QStringLiteral("first-seed"),
                                     QStringLiteral("First seed to try (1)."), QStringLiteral("n"));
  const QCommandLineOption seeds(QStringLiteral("seeds"),
                                 QStringLiteral("How many seeds to try (100000)."),
                                 QStringLiteral("n"));
  const QCommandLineOption games(QStringLiteral("games"),
                                 QStringLiteral("The reach within the first n games (60)."),
                                 QStringLiteral("n"));
  const QCommandLineOption frameMs(QStringLiteral("frame-ms"),
                                   QStringLiteral("Machine time between frames (90)."),
                                   QStringLiteral("ms"));
  const QCommandLineOption leadMs(QStringLiteral("lead-ms"),
                                  QStringLiteral("Frames from this long before the game (500)."),
                                  QStringLiteral("ms"));
  const QCommandLineOption tailMs(
      QStringLiteral("tail-ms"),
      QStringLiteral("Frames until this long after the celebration (600)."), QStringLiteral("ms"));
  const QCommandLineOption kakuhen(QStringLiteral("kakuhen"),
                                   QStringLiteral("Only a jackpot that turns kakuhen mode on."));
  const QCommandLineOption searchOnly(QStringLiteral("search-only"),
                                      QStringLiteral("Print the play found; write nothing."));
  parser.addOptions({seed, firstSeed, seeds, games, frameMs, leadMs, tailMs, kakuhen, searchOnly});
  parser.process(app);

  const QStringList positional = parser.positionalArguments();
  o.searchOnly = parser.isSet(searchOnly);
  o.kakuhen = parser.isSet(kakuhen);
  if (positional.size() != (o.searchOnly ? 0 : 1)) {
    err << (o.searchOnly ? "--search-only takes no output folder\n" : "give one output folder\n");
    return false;
  }
  if (!o.searchOnly) o.output = positional.front();

  bool ok = true;
  const auto number = [&](const QCommandLineOption& option, std::uint64_t low, std::uint64_t high,
                          std::uint64_t fallback) -> std::uint64_t {
    if (!parser.isSet(option)) return fallback;
    bool valid = false;
    const std::uint64_t v = parser.value(option).toULongLong(&valid);
    if (!valid || v < low || v > high) {
      err << "--" << option.names().front() << " must be a whole number from " << low << " to "
          << high << "\n";
      ok = false;
    }
    return v;
  };
  if (parser.isSet(seed)) {
    o.firstSeed = number(seed, 0, UINT64_MAX, 0);
    o.seeds = 1;
  } else {
    o.firstSeed = number(firstSeed, 0, UINT64_MAX, o.firstSeed);
    o.seeds = number(seeds, 1, 100'000'000, o.seeds);
  }
  o.games = static_cast<int>(number(games, 1, 100'000, static_cast<std::uint64_t>(o.games)));
  o.frameMs = static_cast<int>(number(frameMs, 10, 2000, static_cast<std::uint64_t>(o.frameMs)));
  o.leadMs = static_cast<int>(number(leadMs, 0, 60'000, static_cast<std::uint64_t>(o.leadMs)));
  o.tailMs = static_cast<int>(number(tailMs, 0, 60'000, static_cast<std::uint64_t>(o.tailMs)));
  return ok;
}

int run(QCoreApplication& app) {
  QTextStream out(stdout);
  QTextStream err(stderr);
  Options o;
  if (!parse(app, o, err)) return 2;

  if (!o.searchOnly) {
    QDir dir(o.output);
    if (!dir.mkpath(QStringLiteral("."))) {
      err << "cannot make " << o.output << "\n";
      return 1;
    }
    // Frames of an earlier run would mix into this one.
    if (!dir.entryList({QStringLiteral("frame-*.png")}, QDir::Files).isEmpty()) {
      err << o.output << " already holds frames; give an empty folder\n";
      return 1;
    }
  }

  std::optional<Play> play;
  const std::uint64_t end = o.firstSeed + o.seeds;
  for (std::uint64_t s = o.firstSeed; s != end && !play; ++s) {
    play = searchSeed(s, o.games, o.kakuhen);
  }
  if (!play) {
    err << "no seed from " << o.firstSeed << " in " << o.seeds << " has such a reach within "
        << o.games << " games\n";
    return 1;
  }
  out << "seed " << play->seed << ": game " << play->game << " starts at " << play->gameStart
      << " ms; super reach" << (play->neighbour ? " (neighbour stop)" : "") << " at " << play->hit
      << " ms, lamp after " << play->lampDelay << " ms; "
      << (play->kakuhenJackpot ? "kakuhen" : "normal") << " jackpot"
      << (play->relottery ? " by the re-lottery" : "") << "; celebration ends at "
      << play->celebrationEnd << " ms\n";
  out.flush();
  if (o.searchOnly) return 0;

  const int frames = record(*play, o, err);
  if (frames < 0) return 1;
  out << frames << " frames, one every " << o.frameMs << " ms, in " << o.output << "\n";
  return 0;
}

}  // namespace
}  // namespace quindaro

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quindaro_frames"));
  quindaro::prepareApplication();
  return quindaro::run(app);
}
