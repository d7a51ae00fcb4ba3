/*
 * Turns constant tables into the labels, circles, fields and buttons that a Form copies when it is
 * built. startLabel() tests the id ranges of ids.h in ascending order and subtracts a range's
 * first id to find the table row. Positions and sizes are in twips, 15 to a pixel. stackingOrder()
 * is a separate list, because painting order differs from id order.
 */
#include "machine/layout.h"

#include <array>

#include "common/colour.h"

namespace quindaro::layout {

namespace {

using fonts::gothic;
using fonts::heavy;
using fonts::pop;

// The fixed texts: transparent, auto-size, centred, always visible.
struct FixedText {
  const char* caption;
  Rect rect;
  Colour fore;
  Font font;
};

constexpr Colour kFeatureCyan{0x00C0C0};
constexpr Colour kBrightCyan{0x00FFFF};

const std::array<FixedText, ids::kSiyouCount> kSiyou{{
    {"大当たり確率 1/55.4＆1/7.41", {7320, 480, 2895, 225}, kFeatureCyan, gothic(1125)},
    {"確率変動割合 48.6/100", {7680, 780, 2325, 225}, kFeatureCyan, gothic(1125)},
    {"出エコポイント約350", {7980, 1080, 1935, 225}, kFeatureCyan, gothic(1125)},
    {"再抽選,再始動機能", {240, 960, 2505, 285}, kBrightCyan, gothic(1425, true)},
    {"プレミアランプ登場", {3960, 240, 2655, 315}, Colour{0x8080FF}, gothic(1575, true, true)},
    {"Eco予告,環境群予告搭載", {240, 480, 3315, 285}, kBrightCyan, gothic(1425, true)},
}};

const std::array<FixedText, ids::kHanCount> kHan{{
    {"通常", {90, 9720, 735, 345}, kFeatureCyan, pop(1725)},
    {"確変", {90, 9150, 735, 345}, kFeatureCyan, pop(1725)},
    {"７ 環 境 大 切", {960, 9180, 2115, 285}, colours::Magenta, pop(1425)},
    {"１ ２ ３ ４ ５", {960, 9600, 2115, 285}, colours::Green, pop(1425)},
    {"６ ８ ９ が", {990, 9960, 1665, 285}, colours::Green, pop(1425)},
}};

// An entry's index in kStrip is the number that rules.h draws and targets, so entries can't be
// reordered alone: kRelotterySymbols 6, 9, 10, 12 and 13 are the Magenta ones here. `left` places
// only the hidden strip label; the reels take theirs from kWakuLeft.
struct Symbol {
  const char* caption;
  Colour colour;
  int left;
};

// The strip in spin order; the colour is the symbol's class (Green normal, Magenta kakuhen).
const std::array<Symbol, ids::kYousoCount> kStrip{{
    {"１", colours::Green, -60},
    {"２", colours::Green, 480},
    {"３", colours::Green, 960},
    {"４", colours::Green, 1500},
    {"５", colours::Green, 2040},
    {"６", colours::Green, 2580},
    {"７", colours::Magenta, 3060},
    {"８", colours::Green, 3600},
    {"９", colours::Green, 4080},
    {"環", colours::Magenta, 4620},
    {"境", colours::Magenta, 5100},
    {"が", colours::Green, 5640},
    {"大", colours::Magenta, 6180},
    {"切", colours::Magenta, 6720},
}};

constexpr std::array<int, ids::kWakuCount> kWakuLeft{2640, 4650, 6660};
// Strip indexes, opening the reels on 環 境 が. startInd() holds the same 9, 10, 11 as text, so the
// two must change together.
constexpr std::array<int, ids::kWakuCount> kWakuStartSymbol{9, 10, 11};

struct Word {
  const char* caption;
  int left;
  int top;
  int width;
};

// The client area is 10575 wide, so five words start beyond its right edge and the one at 10500
// just inside it.
const std::array<Word, ids::kGunCount> kGun{{
    {"節水", 11280, 4920, 1575},
    {"３Ｒ", 10500, 3840, 1575},
    {"節電", 12480, 3180, 1575},
    {"バイオマス", 11700, 2280, 3855},
    {"クールビズ", 13080, 4380, 3855},
    {"緑化", 13260, 5460, 1575},
}};

constexpr std::array<std::array<int, 2>, ids::kEcoCount> kEcoPlace{
    {{1590, 3960}, {3870, 2460}, {6510, 4440}, {5490, 6720}, {2970, 5640}}};

// Unlike FixedText, autoSize varies by row: true for the first and last entries only.
struct Letter {
  const char* caption;
  Rect rect;
  Font font;
  bool autoSize;
  Colour colour;
};

const std::array<Letter, ids::kTaiCount> kTai{{
    {"U", {3540, 1500, 915, 720}, heavy(3600, true), true, colours::Blue},
    {"I", {6120, 1500, 915, 720}, heavy(3600, true), false, colours::Blue},
    {"N", {2880, 2400, 915, 780}, heavy(3600, true, true), false, colours::Blue},
    {"D", {3870, 2400, 915, 780}, heavy(3600, true, true), false, colours::Blue},
    {"A", {4860, 2355, 915, 780}, heavy(3600, true, true), false, colours::Blue},
    {"R", {5850, 2340, 915, 780}, heavy(3600, true, true), false, colours::Blue},
    {"O", {6840, 2385, 915, 780}, heavy(3600, true, true), false, colours::Blue},
    {"Q", {4725, 1080, 1125, 1095}, heavy(5475), true, colours::LampGrey},
}};

Label fixedText(const FixedText& t) {
  Label l;
  l.caption = t.caption;
  l.fore = t.fore;
  l.font = t.font;
  l.autoSize = true;
  l.rect = t.rect;
  return l;
}

// Searches by label index because the board's rows don't follow it. Index 23 matches the fifth row
// as its value, giving a centred "0" at left 9600, top 7744; index 22 gives that row's caption,
// right-aligned at 7350.
Label boardLabel(int i) {
  for (const BoardRow& row : kBoardRows) {
    const bool isCaption = row.captionLabel == i;
    if (!isCaption && row.valueLabel != i) continue;
    Label l;
    l.caption = isCaption ? row.caption : "0";
    l.fore = row.fore;
    l.back = Colour{0x000080};
    l.font = gothic(1125);
    l.align = isCaption ? Align::Right : Align::Centre;
    l.rect = isCaption ? Rect{7350, row.top, 2205, 285} : Rect{9600, row.top, 885, 285};
    return l;
  }
  // The twelve rows name each index from 0 to 23 once, so only an index outside that range gets
  // this default label.
  return {};
}

}  // namespace

// Each test relies on the earlier ones having returned, so a change of id order in ids.h needs the
// same change here. For example, id 25 passes the limits 3, 17 and 23, falls below 47 and becomes
// boardLabel(2).
Label startLabel(ControlId id) {
  if (id < ids::kYouso) {
    const int r = id - ids::kWaku;
    // Caption and colour come from one strip entry, so a reel's colour matches its symbol's class
    // from the start.
    const Symbol& s = kStrip[kWakuStartSymbol[r]];
    Label l;
    l.caption = s.caption;
    l.fore = s.colour;
    l.font = pop(6975);
    l.rect = {kWakuLeft[r], 3840, 1335, 1395};
    return l;
  }
  if (id < ids::kGun) {
    const Symbol& s = kStrip[id - ids::kYouso];
    Label l;
    l.caption = s.caption;
    l.fore = s.colour;
    l.back = colours::Black;
    l.opaque = true;
    l.font = gothic(1425);
    l.visible = false;
    l.rect = {s.left, 10080, 435, 375};
    return l;
  }
  if (id < ids::kDate1) {
    const Word& w = kGun[id - ids::kGun];
    Label l;
    l.caption = w.caption;
    l.fore = colours::Yellow;
    l.font = pop(3600);
    l.visible = false;
    l.rect = {w.left, w.top, w.width, 735};
    return l;
  }
  if (id < ids::kSiyou) return boardLabel(id - ids::kDate1);
  if (id < ids::kKaku) return fixedText(kSiyou[id - ids::kSiyou]);
  if (id == ids::kKaku) {
    Label l;
    l.caption = "確率変動中";
    l.fore = colours::Red;
    l.font = gothic(2025, true, true);
    l.autoSize = true;
    l.visible = false;
    l.rect = {4260, 5760, 2115, 405};
    return l;
  }
  if (id < ids::kHan) {
    const Letter& t = kTai[id - ids::kTai];
    Label l;
    l.caption = t.caption;
    l.fore = t.colour;
    l.font = t.font;
    l.autoSize = t.autoSize;
    l.rect = t.rect;
    return l;
  }
  if (id < ids::kLabel1) return fixedText(kHan[id - ids::kHan]);
  // The curtain has no caption. Its left edge, 10680, is 105 twips beyond the client area's right
  // edge.
  if (id == ids::kLabel1) {
    Label l;
    l.back = colours::ButtonFace;
    l.opaque = true;
    l.rect = {10680, 2100, 5055, 4095};
    return l;
  }
  // What remains is ids 68 to 72. The id must be below kLabelCount, since a circle's id would read
  // past kEcoPlace.
  const auto& place = kEcoPlace[id - ids::kEco];
  Label l;
  l.caption = "Eco";
  l.fore = Colour{0xFFFF80};
  l.font = gothic(6000, true);
  l.autoSize = true;
  l.visible = false;
  l.rect = {place[0], place[1], 1965, 1200};
  return l;
}

// The inner circle sits 120 twips inside the outer one on each side. Any id but Runp(0) gets the
// outer circle.
Circle startCircle(ControlId id) {
  if (id == Runp(0)) return {{4620, 1020, 1335, 1275}, colours::Black};
  return {{4500, 900, 1575, 1515}, colours::Black};
}

TextField startInd(int i) {
  static constexpr std::array<Rect, kIndCount> kRects{{{3390, 3330, 285, 255},
                                                       {5130, 3300, 315, 255},
                                                       {6840, 3300, 315, 255},
                                                       {3780, 3300, 315, 255},
                                                       {5520, 3270, 315, 255},
                                                       {7320, 3330, 315, 255}}};
  // These are texts, not numbers. The first three repeat kWakuStartSymbol, so the fields agree
  // with the symbols the reels show; the stop target starts at "0".
  static constexpr std::array<const char*, kIndCount> kTexts{"9", "10", "11", "0", "0", "0"};
  return {kTexts[static_cast<std::size_t>(i)], kRects[static_cast<std::size_t>(i)]};
}

Button startButton(ButtonId id) {
  // All three in the pop-style face, 9.75 pt.
  switch (id) {
    case ButtonId::Start:
      return {"Start", {9780, 2010, 675, 375}, Colour{0x00FFFF}, true, pop(975)};
    case ButtonId::End:
      return {"End", {9780, 2460, 675, 375}, Colour{0x00FF00}, true, pop(975)};
    // Leaves the switch for the return below it, which also gives a value for an id outside the
    // enum.
    case ButtonId::Command1:
      break;
  }
  return {"HP", {9780, 2910, 675, 375}, Colour{0xFF00FF}, true, pop(975)};
}

std::span<const ControlId> stackingOrder() {
  // Built once, on the first call, and kept for the program's life, so the returned span stays
  // valid.
  static const auto order = [] {
    std::array<ControlId, ids::kControlCount> o{};
    std::size_t n = 0;
    // No bounds check: the calls below must add exactly kControlCount ids, now 75. One more would
    // write past the array; one fewer would leave a trailing 0, which is Waku(0), painting the
    // left reel again on top.
    auto add = [&](ControlId id) { o[n++] = id; };
    add(Runp(1));
    add(Runp(0));
    for (int r = 0; r < ids::kWakuCount; ++r) add(Waku(r));
    for (int k = 0; k < ids::kYousoCount; ++k) add(Youso(k));
    for (int i = 0; i < ids::kGunCount; ++i) add(Gun(i));
    // Date1(22) and Date1(23) are held back and added after the curtain.
    for (int i = 0; i <= 21; ++i) add(Date1(i));
    for (int i : {0, 1, 2, 4}) add(Siyou(i));
    add(Kaku());
    add(Siyou(5));
    for (int i = 0; i <= 6; ++i) add(Tai(i));
    for (int i : {3, 2, 1, 0, 4}) add(Han(i));
    add(Siyou(3));
    // Added after the group words, so the curtain covers them wherever they overlap.
    add(Label1());
    add(Date1(22));
    add(Date1(23));
    // The lamp's glyph goes far above its two circles, which are at the bottom of the order and
    // would otherwise hide it.
    add(Tai(7));
    // The Eco words come last, so a visible one lies over the reels and the title.
    for (int i = 0; i < ids::kEcoCount; ++i) add(Eco(i));
    return o;
  }();
  return order;
}

// Reads the row startLabel() uses, so the place a word returns to and its first place stay equal.
// The index must be 0 to 5.
int gunStartLeft(int i) { return kGun[static_cast<std::size_t>(i)].left; }

}  // namespace quindaro::layout
