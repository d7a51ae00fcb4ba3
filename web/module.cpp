// The machine for the page: the core behind a small C interface that JavaScript calls.
//
// The page is a host like the window: it decides nothing about the game. It reads the form's
// controls (whose start values are the layout tables), forwards Start, and drives the
// scheduler from its own clock, one wake-up at a time for the next deadline. Everything the
// page shows comes through here, so positions, captions, fonts and colours have one source.
//
// Texts are handed out as a pointer to UTF-8 in the module's memory and a length in bytes,
// valid until the machine changes; colours as 0xRRGGBB, or -1 for the desktop's button face,
// which the page resolves as the window resolves it from its palette. Times are milliseconds
// on the page's clock, as doubles (exact far beyond any run).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/draw.h"
#include "game/game.h"
#include "home_page.h"
#include "machine/layout.h"
#include "narration/language.h"
#include "narration/narrator.h"

namespace quindaro {
namespace {

// Where a machine's draws come from: the program's (a source and a drawer over it) or a
// seed's. Only the drawer that is there is used; both live as long as the machine.
struct Draws {
  std::unique_ptr<ClockReseededSource> source;
  std::unique_ptr<UniformDrawer> program;
  std::unique_ptr<SeededDrawer> seeded;

  Drawer& drawer() { return program ? static_cast<Drawer&>(*program) : *seeded; }
};

// The program's own draws: seeded from the browser's entropy (crypto.getRandomValues),
// re-seeded from its monotonic clock before every draw, as in the window.
Draws programDraws() {
  Draws d;
  d.source = std::make_unique<ClockReseededSource>();
  d.program = std::make_unique<UniformDrawer>(*d.source);
  return d;
}

// A seed's draws, as the window seeded with the same number plays them (`quindaro --seed N`):
// session 0 of the simulator's run with that seed.
Draws seededDraws(std::uint64_t seed) {
  Draws d;
  d.seeded = std::make_unique<SeededDrawer>(sessionSeed(seed, 0));
  return d;
}

class PageMachine final : public TickSink {
 public:
  PageMachine(Draws draws, Language language)
      : draws_(std::move(draws)), game_(draws_.drawer()), narrator_(language) {}

  Machine& machine() { return game_.machine(); }
  Form& form() { return game_.machine().form; }
  Game& game() { return game_; }

  // The narrator watches every tick, after its handler.
  void onTick(TimerId id) override {
    Dispatch(machine(), id);
    narrator_.afterTick(machine(), id);
  }

  Narrator& narrator() { return narrator_; }

  // The controls changed since the last call, in id order.
  const std::vector<ControlId>& takeChanges() {
    changes_.clear();
    const auto changed = form().takeChanges();
    for (ControlId id = 0; id < ids::kControlCount; ++id) {
      if (changed.test(id)) changes_.push_back(id);
    }
    return changes_;
  }
  const std::vector<ControlId>& changes() const { return changes_; }

 private:
  Draws draws_;  // before game_, which holds a reference to the drawer
  Game game_;
  Narrator narrator_;
  std::vector<ControlId> changes_;
};

constexpr Millis toMillis(double t) { return t <= 0 ? 0 : static_cast<Millis>(t); }

int colourValue(Colour c) {
  if (c.isDesktop()) return -1;
  return static_cast<int>(c.value);
}

// A short text the page hands in: it writes it here (stringToUTF8), ended by a NUL.
char gInput[256];

Language languageOf(int language) {
  return language == static_cast<int>(Language::English) ? Language::English : Language::Japanese;
}

bool validLabel(int id) { return id >= 0 && id < ids::kLabelCount; }
bool validCircle(int id) { return id >= ids::kRunp && id < ids::kControlCount; }
bool validButton(int b) { return b >= 0 && b < kButtonCount; }

const Label& labelOf(PageMachine* m, int id) {
  static const Label kNone;
  return validLabel(id) ? m->form().label(static_cast<ControlId>(id)) : kNone;
}

Rect rectOf(PageMachine* m, int id) {
  if (validCircle(id)) return m->form().circle(static_cast<ControlId>(id)).rect;
  return labelOf(m, id).rect;
}

const Button& buttonOf(PageMachine* m, int b) {
  return m->form().button(static_cast<ButtonId>(validButton(b) ? b : 0));
}

// The groups of controls by their names on the window, in id order: a control's name is its
// group's and its index in it, as `Waku(1)`. Single controls are groups of one.
struct Group {
  const char* name;
  ControlId first;
  int count;
  bool array;
};
constexpr std::array<Group, 11> kGroups{{
    {"Waku", ids::kWaku, ids::kWakuCount, true},
    {"Youso", ids::kYouso, ids::kYousoCount, true},
    {"Gun", ids::kGun, ids::kGunCount, true},
    {"Date1", ids::kDate1, ids::kDate1Count, true},
    {"Siyou", ids::kSiyou, ids::kSiyouCount, true},
    {"Kaku", ids::kKaku, 1, false},
    {"Tai", ids::kTai, ids::kTaiCount, true},
    {"Han", ids::kHan, ids::kHanCount, true},
    {"Label1", ids::kLabel1, 1, false},
    {"Eco", ids::kEco, ids::kEcoCount, true},
    {"Runp", ids::kRunp, ids::kRunpCount, true},
}};

const Group* groupOf(int id) {
  for (const Group& g : kGroups) {
    if (id >= g.first && id < g.first + g.count) return &g;
  }
  return nullptr;
}

}  // namespace
}  // namespace quindaro

using quindaro::PageMachine;

extern "C" {

// --- the window and its layout -------------------------------------------------------------

EMSCRIPTEN_KEEPALIVE int qd_client_width() { return quindaro::layout::kClientWidth; }
EMSCRIPTEN_KEEPALIVE int qd_client_height() { return quindaro::layout::kClientHeight; }
EMSCRIPTEN_KEEPALIVE int qd_picture_width() { return quindaro::layout::kPictureWidthPixels; }
EMSCRIPTEN_KEEPALIVE int qd_picture_height() { return quindaro::layout::kPictureHeightPixels; }
EMSCRIPTEN_KEEPALIVE int qd_twips_per_pixel() { return quindaro::layout::kTwipsPerPixel; }
EMSCRIPTEN_KEEPALIVE const char* qd_window_caption() { return quindaro::layout::kCaption; }
// The address HP opens, fixed when the page is built; empty when HP opens nothing.
EMSCRIPTEN_KEEPALIVE const char* qd_home_page() { return quindaro::kHomePage; }

EMSCRIPTEN_KEEPALIVE int qd_control_count() { return quindaro::ids::kControlCount; }
EMSCRIPTEN_KEEPALIVE int qd_is_label(int id) { return quindaro::validLabel(id) ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int qd_button_count() { return quindaro::kButtonCount; }

// Painting order, bottom to top.
EMSCRIPTEN_KEEPALIVE int qd_stacking_count() {
  return static_cast<int>(quindaro::layout::stackingOrder().size());
}
EMSCRIPTEN_KEEPALIVE int qd_stacking(int i) {
  const auto order = quindaro::layout::stackingOrder();
  if (i < 0 || static_cast<std::size_t>(i) >= order.size()) return -1;
  return order[static_cast<std::size_t>(i)];
}

// A control's name on the window: its group, and its index when the group is an array (-1
// for a single control).
EMSCRIPTEN_KEEPALIVE const char* qd_group_name(int id) {
  const quindaro::Group* g = quindaro::groupOf(id);
  return g != nullptr ? g->name : "";
}
EMSCRIPTEN_KEEPALIVE int qd_group_index(int id) {
  const quindaro::Group* g = quindaro::groupOf(id);
  if (g == nullptr || !g->array) return -1;
  return id - g->first;
}

// The statistics board, row by row from the top: the caption label and the value label.
EMSCRIPTEN_KEEPALIVE int qd_board_row_count() {
  return static_cast<int>(quindaro::layout::kBoardRows.size());
}
EMSCRIPTEN_KEEPALIVE int qd_board_caption_label(int row) {
  if (row < 0 || row >= qd_board_row_count()) return -1;
  return quindaro::Date1(quindaro::layout::kBoardRows[static_cast<std::size_t>(row)].captionLabel);
}
EMSCRIPTEN_KEEPALIVE int qd_board_value_label(int row) {
  if (row < 0 || row >= qd_board_row_count()) return -1;
  return quindaro::Date1(quindaro::layout::kBoardRows[static_cast<std::size_t>(row)].valueLabel);
}

// --- the narration's language -------------------------------------------------------------

// Where the page writes a text for the calls below, and how many bytes it holds with its NUL.
EMSCRIPTEN_KEEPALIVE char* qd_input() { return quindaro::gInput; }
EMSCRIPTEN_KEEPALIVE int qd_input_size() { return static_cast<int>(sizeof quindaro::gInput); }
// The language the input names ("ja" or "en"), or -1.
EMSCRIPTEN_KEEPALIVE int qd_language_named() {
  const auto language = quindaro::languageNamed(quindaro::gInput);
  return language ? static_cast<int>(*language) : -1;
}
// The language for a browser whose preferred languages the input lists, comma-separated.
EMSCRIPTEN_KEEPALIVE int qd_language_from_tags() {
  std::vector<std::string_view> tags;
  std::string_view list(quindaro::gInput);
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    tags.push_back(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return static_cast<int>(quindaro::languageFromTags(tags));
}
// A language's code for the document ("ja", "en").
EMSCRIPTEN_KEEPALIVE const char* qd_language_code(int language) {
  return quindaro::languageCode(quindaro::languageOf(language)).data();
}

// --- one machine ---------------------------------------------------------------------------

// A machine as the window is created: nothing runs until Start. Seeded, it plays the seed's
// games; otherwise it draws as the program does. Its narration speaks `language` (as
// qd_language_named gives it).
EMSCRIPTEN_KEEPALIVE PageMachine* qd_create(int seeded, std::uint32_t seedHigh,
                                            std::uint32_t seedLow, int language) {
  const std::uint64_t seed = (std::uint64_t{seedHigh} << 32u) | seedLow;
  return new PageMachine(seeded != 0 ? quindaro::seededDraws(seed) : quindaro::programDraws(),
                         quindaro::languageOf(language));
}
EMSCRIPTEN_KEEPALIVE void qd_destroy(PageMachine* m) { delete m; }

// Start clicked at the clock's reading `now`: what was due before it runs first, so the first
// game is timed from the click.
EMSCRIPTEN_KEEPALIVE void qd_click_start(PageMachine* m, double now) {
  m->machine().timers.advanceTo(quindaro::toMillis(now), *m);
  m->game().clickStart();
}
// Delivers every tick due at or before `now` (the scheduler's late-tick rule applies).
EMSCRIPTEN_KEEPALIVE void qd_advance_to(PageMachine* m, double now) {
  m->machine().timers.advanceTo(quindaro::toMillis(now), *m);
}
// The next deadline to wake for: a tick's, or the next phrase's; -1 when nothing is due
// without a click.
EMSCRIPTEN_KEEPALIVE double qd_next_deadline(PageMachine* m) {
  const quindaro::Millis next =
      std::min(m->machine().timers.nextDeadline(), m->narrator().nextDue());
  return next == quindaro::Scheduler::kNever ? -1.0 : static_cast<double>(next);
}
// The next phrase for a screen reader, if one is due at the clock's reading `now`: its size
// in bytes (qd_phrase holds it until the next call), or -1 when none is.
EMSCRIPTEN_KEEPALIVE int qd_take_phrase(PageMachine* m, double now) {
  const auto phrase = m->narrator().take(quindaro::toMillis(now));
  return phrase ? static_cast<int>(m->narrator().last().size()) : -1;
}
EMSCRIPTEN_KEEPALIVE const char* qd_phrase(PageMachine* m) { return m->narrator().last().data(); }
EMSCRIPTEN_KEEPALIVE double qd_now(PageMachine* m) {
  return static_cast<double>(m->machine().timers.now());
}
EMSCRIPTEN_KEEPALIVE double qd_ticks_delivered(PageMachine* m) {
  return static_cast<double>(m->machine().timers.ticksDelivered());
}

// The controls changed since the last call: their count, then each by position.
EMSCRIPTEN_KEEPALIVE int qd_take_changes(PageMachine* m) {
  return static_cast<int>(m->takeChanges().size());
}
EMSCRIPTEN_KEEPALIVE int qd_change(PageMachine* m, int i) {
  const auto& changes = m->changes();
  if (i < 0 || static_cast<std::size_t>(i) >= changes.size()) return -1;
  return changes[static_cast<std::size_t>(i)];
}
// Whether a button's state changed since the last call, and forget it.
EMSCRIPTEN_KEEPALIVE int qd_take_buttons_changed(PageMachine* m) {
  const bool changed = m->form().buttonsChanged();
  m->form().clearButtonsChanged();
  return changed ? 1 : 0;
}

// A label's properties.
EMSCRIPTEN_KEEPALIVE const char* qd_caption(PageMachine* m, int id) {
  return quindaro::labelOf(m, id).caption.data();
}
EMSCRIPTEN_KEEPALIVE int qd_caption_size(PageMachine* m, int id) {
  return static_cast<int>(quindaro::labelOf(m, id).caption.size());
}
EMSCRIPTEN_KEEPALIVE int qd_fore(PageMachine* m, int id) {
  return quindaro::colourValue(quindaro::labelOf(m, id).fore);
}
EMSCRIPTEN_KEEPALIVE int qd_back(PageMachine* m, int id) {
  return quindaro::colourValue(quindaro::labelOf(m, id).back);
}
EMSCRIPTEN_KEEPALIVE int qd_opaque(PageMachine* m, int id) {
  return quindaro::labelOf(m, id).opaque ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int qd_visible(PageMachine* m, int id) {
  return quindaro::labelOf(m, id).visible ? 1 : 0;
}
// 0 left, 1 right, 2 centre.
EMSCRIPTEN_KEEPALIVE int qd_align(PageMachine* m, int id) {
  return static_cast<int>(quindaro::labelOf(m, id).align);
}
// The font: its face (0 proportional Gothic, 1 pop-style, 2 heavy Gothic), its size in
// hundredths of a point, bold and italic.
EMSCRIPTEN_KEEPALIVE int qd_face(PageMachine* m, int id) {
  return static_cast<int>(quindaro::labelOf(m, id).font.face);
}
EMSCRIPTEN_KEEPALIVE int qd_centi_points(PageMachine* m, int id) {
  return quindaro::labelOf(m, id).font.centiPoints;
}
EMSCRIPTEN_KEEPALIVE int qd_bold(PageMachine* m, int id) {
  return quindaro::labelOf(m, id).font.bold ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int qd_italic(PageMachine* m, int id) {
  return quindaro::labelOf(m, id).font.italic ? 1 : 0;
}

// A circle's fill.
EMSCRIPTEN_KEEPALIVE int qd_fill(PageMachine* m, int id) {
  if (!quindaro::validCircle(id)) return 0;
  return quindaro::colourValue(m->form().circle(static_cast<quindaro::ControlId>(id)).fill);
}

// Any control's rectangle, in twips.
EMSCRIPTEN_KEEPALIVE int qd_left(PageMachine* m, int id) { return quindaro::rectOf(m, id).left; }
EMSCRIPTEN_KEEPALIVE int qd_top(PageMachine* m, int id) { return quindaro::rectOf(m, id).top; }
EMSCRIPTEN_KEEPALIVE int qd_width(PageMachine* m, int id) { return quindaro::rectOf(m, id).width; }
EMSCRIPTEN_KEEPALIVE int qd_height(PageMachine* m, int id) {
  return quindaro::rectOf(m, id).height;
}

// The buttons, in focus order: Start, End, HP.
EMSCRIPTEN_KEEPALIVE const char* qd_button_caption(PageMachine* m, int b) {
  return quindaro::buttonOf(m, b).caption.c_str();
}
EMSCRIPTEN_KEEPALIVE int qd_button_left(PageMachine* m, int b) {
  return quindaro::buttonOf(m, b).rect.left;
}
EMSCRIPTEN_KEEPALIVE int qd_button_top(PageMachine* m, int b) {
  return quindaro::buttonOf(m, b).rect.top;
}
EMSCRIPTEN_KEEPALIVE int qd_button_width(PageMachine* m, int b) {
  return quindaro::buttonOf(m, b).rect.width;
}
EMSCRIPTEN_KEEPALIVE int qd_button_height(PageMachine* m, int b) {
  return quindaro::buttonOf(m, b).rect.height;
}
EMSCRIPTEN_KEEPALIVE int qd_button_back(PageMachine* m, int b) {
  return quindaro::colourValue(quindaro::buttonOf(m, b).back);
}
EMSCRIPTEN_KEEPALIVE int qd_button_enabled(PageMachine* m, int b) {
  return quindaro::buttonOf(m, b).enabled ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int qd_button_face(PageMachine* m, int b) {
  return static_cast<int>(quindaro::buttonOf(m, b).font.face);
}
EMSCRIPTEN_KEEPALIVE int qd_button_centi_points(PageMachine* m, int b) {
  return quindaro::buttonOf(m, b).font.centiPoints;
}

}  // extern "C"
