// The machine for the page: the core's host behind bindings that JavaScript calls (Embind).
//
// The page is a front end like the window: it decides nothing about the game. It reads the
// form's controls (whose start values are the layout tables), forwards Start, and drives the
// host from its own clock, one wake-up at a time for the host's next wake. Everything the page
// shows comes through here, so positions, captions, fonts, colours, the reading order and the
// controls' names have one source.
//
// What the page gets:
//   layout()                  the window as designed: sizes, the caption, the address HP opens
//   stackingOrder()           every graphical control, bottom to top
//   readingItems()            what a screen reader reads, in order: {members, prefix, separator}
//   controlName(id)           a control's name on the window, "Waku(1)", "Kaku"
//   Face, Align               the fonts' faces and the labels' alignments, by the core's names
//   parseSeed(text)           a seed as typed: {valid, high, low}, read as every front end reads
//                             it; seedRange() what a seed must be, as a message says it
//   new Machine()             a machine with the program's draws; new Machine(high, low): the
//                             seed high * 2^32 + low's games, as `quindaro --seed N` plays them;
//                             either with a last argument "ja" or "en", the narration's language
//                             (Japanese without it)
//   languageNamed(code)       "ja" or "en" for those codes, null for anything else
//   languageFromTags(tags)    the narration's language for a browser preferring `tags`
//                             (navigator.languages), "ja" or "en"
// and of a Machine: clickStart(now), advanceTo(now), nextWake(), takePhrase(now), halt(),
// takeChanges(), takeButtonsChanged(), label(id), circle(id), button(b), readingText(item),
// spokenText(item), spokenCaption(text), noHomePage(),
// now(), ticksDelivered(), records() (its records, web/records.h); delete() when done.
//
// Colours are 0xRRGGBB, or -1 for the desktop's button face, which the page resolves as the
// window resolves it from its palette. Times are milliseconds on the page's clock, as doubles
// (exact far beyond any run).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/decimal.h"
#include "home_page.h"
#include "host/host.h"
#include "machine/layout.h"
#include "machine/reading.h"
#include "narration/phrases.h"
#include "records.h"

namespace quindaro {
namespace {

using emscripten::val;

// The window as it is designed: its client area and picture, in twips and pixels.
struct LayoutFace {
  int clientWidth = layout::kClientWidth;
  int clientHeight = layout::kClientHeight;
  int pictureWidth = layout::kPictureWidthPixels;
  int pictureHeight = layout::kPictureHeightPixels;
  int twipsPerPixel = layout::kTwipsPerPixel;
  std::string caption = layout::kCaption;
  // The address HP opens, fixed when the page is built; empty when HP opens nothing.
  std::string homePage = kHomePage;
  int controlCount = ids::kControlCount;
  int labelCount = ids::kLabelCount;
  int buttonCount = kButtonCount;
};

// A seed as the page has it from its address, in two 32-bit halves (JavaScript numbers hold 53
// bits): valid is false for anything that is not a seed.
struct SeedFace {
  bool valid = false;
  std::uint32_t high = 0;
  std::uint32_t low = 0;
};

SeedFace seedFace(const std::string& text) {
  const auto seed = parseSeed(text);
  if (!seed) return {};
  return {true, static_cast<std::uint32_t>(*seed >> 32u), static_cast<std::uint32_t>(*seed)};
}

struct LabelFace {
  std::string caption;
  int fore = 0;
  int back = 0;
  bool opaque = false;
  bool visible = false;
  bool read = false;  // whether a screen reader reads it: shown, or the kakuhen caption blinking
  Align align = Align::Centre;
  Font font;
  Rect rect;
};

struct CircleFace {
  int fill = 0;
  Rect rect;
};

// A button, in focus order: Start, End, HP.
struct ButtonFace {
  std::string caption;
  int back = 0;
  bool enabled = false;
  Font font;
  Rect rect;
};

int colourValue(Colour c) {
  if (c.isDesktop()) return -1;
  return static_cast<int>(c.value);
}

template <typename Range>
val arrayOf(const Range& values) {
  val out = val::array();
  for (const auto& v : values) out.call<void>("push", static_cast<int>(v));
  return out;
}

val stackingOrder() { return arrayOf(layout::stackingOrder()); }

val readingItems() {
  val items = val::array();
  for (const reading::Item& item : reading::kItems) {
    val o = val::object();
    o.set("members", arrayOf(item.labels()));
    o.set("prefix", std::string(item.prefix));
    o.set("separator", std::string(item.separator));
    items.call<void>("push", o);
  }
  return items;
}

Language languageOf(const std::string& code) {
  return languageNamed(code).value_or(Language::Japanese);
}

val languageNamedFace(const std::string& code) {
  const auto language = languageNamed(code);
  return language ? val(std::string(languageCode(*language))) : val::null();
}

std::string languageFromTagsFace(const val& tags) {
  const auto strings = vecFromJSArray<std::string>(tags);
  const std::vector<std::string_view> views(strings.begin(), strings.end());
  return std::string(languageCode(languageFromTags(views)));
}

// One machine as the window is created: nothing runs until Start. Ids out of range read as
// nothing rather than past the form.
class PageMachine {
 public:
  PageMachine() = default;
  PageMachine(std::uint32_t seedHigh, std::uint32_t seedLow)
      : host_((std::uint64_t{seedHigh} << 32u) | seedLow) {}
  explicit PageMachine(const std::string& language) : host_(std::nullopt, languageOf(language)) {}
  PageMachine(std::uint32_t seedHigh, std::uint32_t seedLow, const std::string& language)
      : host_((std::uint64_t{seedHigh} << 32u) | seedLow, languageOf(language)) {}

  // Start clicked at the clock's reading `now`: what was due before it runs first.
  void clickStart(double now) { host_.clickStart(toMillis(now)); }
  // Every tick due at or before `now` (the scheduler's late-tick rule applies).
  void advanceTo(double now) { host_.advanceTo(toMillis(now)); }
  // The next tick's or phrase's time, or null when nothing comes without a click.
  val nextWake() const {
    const Millis next = host_.nextWake();
    return next == Scheduler::kNever ? val::null() : val(static_cast<double>(next));
  }
  // The next phrase for a screen reader if one is due at `now`, or null.
  val takePhrase(double now) {
    const auto phrase = host_.takePhrase(toMillis(now));
    return phrase ? val(phrase->text) : val::null();
  }
  // End: every timer stops for good.
  void halt() { host_.halt(); }
  double now() const { return static_cast<double>(host_.now()); }
  double ticksDelivered() const {
    return static_cast<double>(host_.machine().timers.ticksDelivered());
  }

  // The controls changed since the last call, in id order.
  val takeChanges() {
    val out = val::array();
    const auto changed = host_.form().takeChanges();
    for (int id = 0; id < ids::kControlCount; ++id) {
      if (changed.test(static_cast<std::size_t>(id))) out.call<void>("push", id);
    }
    return out;
  }
  // Whether a button's state changed since the last call, and forget it.
  bool takeButtonsChanged() {
    const bool changed = host_.form().buttonsChanged();
    host_.form().clearButtonsChanged();
    return changed;
  }

  LabelFace label(int id) const {
    if (id < 0 || id >= ids::kLabelCount) return {};
    const Label& l = host_.form().label(static_cast<ControlId>(id));
    return {l.caption.str(),
            colourValue(l.fore),
            colourValue(l.back),
            l.opaque,
            l.visible,
            l.visible || host_.readWhileHidden(static_cast<ControlId>(id)),
            l.align,
            l.font,
            l.rect};
  }
  CircleFace circle(int id) const {
    if (id < ids::kRunp || id >= ids::kControlCount) return {};
    const Circle& c = host_.form().circle(static_cast<ControlId>(id));
    return {colourValue(c.fill), c.rect};
  }
  ButtonFace button(int b) const {
    if (b < 0 || b >= kButtonCount) return {};
    const Button& button = host_.form().button(static_cast<ButtonId>(b));
    return {button.caption, colourValue(button.back), button.enabled, button.font, button.rect};
  }
  // The session's records, kept as the window keeps them (web/records.h); the machine's own.
  PageRecords* records() { return &records_; }

  // An item of readingItems() as a screen reader reads it now.
  // The item as a screen reader reads it: the reels as they last stood still while they spin.
  std::string readingText(int item) {
    if (item < 0) return {};
    return host_.readingText(static_cast<std::size_t>(item));
  }
  // The same in the narration's words, as a screen reader is to say it (kana and ASCII digits
  // in Japanese), and a button's caption so.
  std::string spokenText(int item) {
    if (item < 0) return {};
    return host_.spokenText(static_cast<std::size_t>(item));
  }
  std::string spokenCaption(const std::string& caption) const {
    return host_.spokenCaption(caption);
  }
  // What HP says where the page has no home page to open.
  std::string noHomePage() const { return phrase(host_.narrator().language(), Words::NoHomePage); }

 private:
  static constexpr Millis toMillis(double t) { return t <= 0 ? 0 : static_cast<Millis>(t); }

  Host host_;
  PageRecords records_{host_};
};

}  // namespace
}  // namespace quindaro

EMSCRIPTEN_BINDINGS(quindaro) {
  using namespace emscripten;
  using namespace quindaro;

  enum_<Face> face("Face");
  for (std::size_t f = 0; f < kFaceNames.size(); ++f) {
    face.value(kFaceNames[f].data(), static_cast<Face>(f));
  }
  enum_<Align> align("Align");
  for (std::size_t a = 0; a < kAlignNames.size(); ++a) {
    align.value(kAlignNames[a].data(), static_cast<Align>(a));
  }

  value_object<Rect>("Rect")
      .field("left", &Rect::left)
      .field("top", &Rect::top)
      .field("width", &Rect::width)
      .field("height", &Rect::height);
  value_object<Font>("Font")
      .field("face", &Font::face)
      .field("centiPoints", &Font::centiPoints)
      .field("bold", &Font::bold)
      .field("italic", &Font::italic);
  value_object<LayoutFace>("Layout")
      .field("clientWidth", &LayoutFace::clientWidth)
      .field("clientHeight", &LayoutFace::clientHeight)
      .field("pictureWidth", &LayoutFace::pictureWidth)
      .field("pictureHeight", &LayoutFace::pictureHeight)
      .field("twipsPerPixel", &LayoutFace::twipsPerPixel)
      .field("caption", &LayoutFace::caption)
      .field("homePage", &LayoutFace::homePage)
      .field("controlCount", &LayoutFace::controlCount)
      .field("labelCount", &LayoutFace::labelCount)
      .field("buttonCount", &LayoutFace::buttonCount);
  value_object<LabelFace>("Label")
      .field("caption", &LabelFace::caption)
      .field("fore", &LabelFace::fore)
      .field("back", &LabelFace::back)
      .field("opaque", &LabelFace::opaque)
      .field("visible", &LabelFace::visible)
      .field("read", &LabelFace::read)
      .field("align", &LabelFace::align)
      .field("font", &LabelFace::font)
      .field("rect", &LabelFace::rect);
  value_object<CircleFace>("Circle")
      .field("fill", &CircleFace::fill)
      .field("rect", &CircleFace::rect);
  value_object<ButtonFace>("Button")
      .field("caption", &ButtonFace::caption)
      .field("back", &ButtonFace::back)
      .field("enabled", &ButtonFace::enabled)
      .field("font", &ButtonFace::font)
      .field("rect", &ButtonFace::rect);

  function(
      "layout", +[] { return LayoutFace{}; });
  function("stackingOrder", &stackingOrder);
  function("readingItems", &readingItems);
  function("controlName", &controlName);
  function("languageNamed", &languageNamedFace);
  function("languageFromTags", &languageFromTagsFace);
  value_object<SeedFace>("Seed")
      .field("valid", &SeedFace::valid)
      .field("high", &SeedFace::high)
      .field("low", &SeedFace::low);
  function("parseSeed", &seedFace);
  function("seedRange", &seedRange);

  class_<PageMachine>("Machine")
      .constructor<>()
      .constructor<std::uint32_t, std::uint32_t>()
      .constructor<const std::string&>()
      .constructor<std::uint32_t, std::uint32_t, const std::string&>()
      .function("clickStart", &PageMachine::clickStart)
      .function("advanceTo", &PageMachine::advanceTo)
      .function("nextWake", &PageMachine::nextWake)
      .function("takePhrase", &PageMachine::takePhrase)
      .function("halt", &PageMachine::halt)
      .function("now", &PageMachine::now)
      .function("ticksDelivered", &PageMachine::ticksDelivered)
      .function("takeChanges", &PageMachine::takeChanges)
      .function("takeButtonsChanged", &PageMachine::takeButtonsChanged)
      .function("label", &PageMachine::label)
      .function("circle", &PageMachine::circle)
      .function("button", &PageMachine::button)
      .function("readingText", &PageMachine::readingText)
      .function("records", &PageMachine::records, allow_raw_pointers())
      .function("spokenText", &PageMachine::spokenText)
      .function("spokenCaption", &PageMachine::spokenCaption)
      .function("noHomePage", &PageMachine::noHomePage);
}
