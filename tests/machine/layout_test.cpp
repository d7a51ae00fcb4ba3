/*
 * Compares newly built Forms with start values typed out by hand, so that a moved, renamed or
 * recoloured control fails against its own row. Most tests fill a list of Want rows, set what the
 * whole group shares in a loop, and hand it to expectLabels; circles, Ind fields, buttons and the
 * Label1 curtain are read from the form directly. Rects are left, top, width and height in twips,
 * 15 to a pixel. The start values matter elsewhere too: the form's change tests count on them.
 */
#include "machine/layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "common/colour.h"
#include "machine/form.h"
#include "machine/printers.h"

// The start values of every control group, written out from the window's design tables.
namespace quindaro {
namespace {

using fonts::gothic;
using fonts::heavy;
using fonts::pop;

// One label as the window is created. Unset optionals are left to the implementation.
struct Want {
  // Takes only what differs from row to row; the remaining fields keep their defaults until a test
  // sets them by name.
  Want(ControlId id_, std::string_view caption_, Colour fore_, Rect rect_, Font font_)
      : id(id_), caption(caption_), fore(fore_), rect(rect_), font(font_) {}

  ControlId id;
  std::string_view caption;
  Colour fore;
  Rect rect;
  Font font;
  Align align = Align::Centre;
  bool visible = true;
  bool opaque = false;
  std::optional<bool> autoSize;
  std::optional<Colour> back;
};

void expectLabels(const std::vector<Want>& wants) {
  const Form form;
  for (const Want& w : wants) {
    SCOPED_TRACE(::testing::Message() << "control " << int{w.id} << " " << w.caption);
    const Label& l = form.label(w.id);
    EXPECT_EQ(l.caption, w.caption);
    EXPECT_EQ(l.fore, w.fore);
    EXPECT_EQ(l.rect, w.rect);
    EXPECT_EQ(l.font, w.font);
    EXPECT_EQ(l.align, w.align);
    EXPECT_EQ(l.visible, w.visible);
    EXPECT_EQ(l.opaque, w.opaque);
    if (w.autoSize) {
      EXPECT_EQ(l.autoSize, *w.autoSize);
    }
    if (w.back) {
      EXPECT_EQ(l.back, *w.back);
    }
  }
}

constexpr Colour kFeatureCyan{0x00C0C0};
constexpr Colour kBrightCyan{0x00FFFF};

TEST(Layout, Window) {
  EXPECT_STREQ(layout::kCaption, "QUINDARO");
  // In pixels the client area is 10575 / 15 = 705 by 10410 / 15 = 694, so the picture is 6 wider
  // and 34 taller than it.
  EXPECT_EQ(layout::kClientWidth, 10575);
  EXPECT_EQ(layout::kClientHeight, 10410);
  EXPECT_EQ(layout::kPictureWidthPixels, 711);
  EXPECT_EQ(layout::kPictureHeightPixels, 728);
  EXPECT_EQ(layout::kTwipsPerPixel, 15);
}

TEST(Layout, FeatureCaptionsSiyou) {
  std::vector<Want> w{
      {Siyou(0), "大当たり確率 1/55.4＆1/7.41", kFeatureCyan, {7320, 480, 2895, 225}, gothic(1125)},
      {Siyou(1), "確率変動割合 48.6/100", kFeatureCyan, {7680, 780, 2325, 225}, gothic(1125)},
      {Siyou(2), "出エコポイント約350", kFeatureCyan, {7980, 1080, 1935, 225}, gothic(1125)},
      {Siyou(3), "再抽選,再始動機能", kBrightCyan, {240, 960, 2505, 285}, gothic(1425, true)},
      {Siyou(4),
       "プレミアランプ登場",
       Colour{0x8080FF},
       {3960, 240, 2655, 315},
       gothic(1575, true, true)},
      {Siyou(5), "Eco予告,環境群予告搭載", kBrightCyan, {240, 480, 3315, 285}, gothic(1425, true)},
  };
  for (Want& x : w) x.autoSize = true;
  expectLabels(w);
}

TEST(Layout, LegendHan) {
  // Colours follow the reel symbols: the five listed in magenta and the nine in green are split
  // just as in the strip table below, and each group stands at the height of its own word, Han(1)
  // or Han(0).
  std::vector<Want> w{
      {Han(0), "通常", kFeatureCyan, {90, 9720, 735, 345}, pop(1725)},
      {Han(1), "確変", kFeatureCyan, {90, 9150, 735, 345}, pop(1725)},
      {Han(2), "７ 環 境 大 切", colours::Magenta, {960, 9180, 2115, 285}, pop(1425)},
      {Han(3), "１ ２ ３ ４ ５", colours::Green, {960, 9600, 2115, 285}, pop(1425)},
      {Han(4), "６ ８ ９ が", colours::Green, {990, 9960, 1665, 285}, pop(1425)},
  };
  for (Want& x : w) x.autoSize = true;
  expectLabels(w);
}

TEST(Layout, ReelsWaku) {
  // The reels stand 2010 twips apart and open on symbols 9, 10 and 11 of the strip, in those
  // symbols' colours.
  expectLabels({
      {Waku(0), "環", colours::Magenta, {2640, 3840, 1335, 1395}, pop(6975)},
      {Waku(1), "境", colours::Magenta, {4650, 3840, 1335, 1395}, pop(6975)},
      {Waku(2), "が", colours::Green, {6660, 3840, 1335, 1395}, pop(6975)},
  });
}

TEST(Layout, SymbolStripYouso) {
  struct Symbol {
    std::string_view caption;
    Colour colour;
    int left;
  };
  const Colour G = colours::Green;
  const Colour M = colours::Magenta;
  // The place in this table is the symbol's number, the value the reels draw, so the order
  // matters. The lefts advance by 480 or 540 with no fixed pattern and are therefore listed; the
  // first lies left of the window's edge.
  const Symbol strip[] = {{"１", G, -60},  {"２", G, 480},  {"３", G, 960},  {"４", G, 1500},
                          {"５", G, 2040}, {"６", G, 2580}, {"７", M, 3060}, {"８", G, 3600},
                          {"９", G, 4080}, {"環", M, 4620}, {"境", M, 5100}, {"が", G, 5640},
                          {"大", M, 6180}, {"切", M, 6720}};
  // The loop below indexes by kYousoCount, so a shorter table would be read past its end.
  static_assert(std::size(strip) == ids::kYousoCount);
  std::vector<Want> w;
  for (int k = 0; k < ids::kYousoCount; ++k) {
    const Symbol& s = strip[k];
    Want x{Youso(k), s.caption, s.colour, {s.left, 10080, 435, 375}, gothic(1425)};
    x.visible = false;
    x.opaque = true;
    w.push_back(x);
  }
  expectLabels(w);
}

TEST(Layout, BoardDate1) {
  struct Row {
    int top;
    int captionLabel;
    std::string_view caption;
    int valueLabel;
  };
  // Label numbers do not follow the rows, so each row names its pair. The tops advance by 316
  // except for the last step, 9640 to 9960, which is 320.
  const Row rows[] = {
      {6480, 20, "エコポイント", 21},      {6796, 0, "総回転数", 10},
      {7112, 7, "現在はまり数", 11},       {7428, 8, "確変当たり", 12},
      {7744, 22, "(再抽選)", 23},          {8060, 9, "通常当たり", 13},
      {8376, 1, "ノーマルＲ当たり", 14},   {8692, 2, "ノーマルＲはずれ", 15},
      {9008, 3, "スーパーＲ当たり", 16},   {9324, 4, "スーパーＲはずれ", 17},
      {9640, 5, "群スーパーＲ当たり", 18}, {9960, 6, "群スーパーＲはずれ", 19},
  };
  std::vector<Want> w;
  for (const Row& r : rows) {
    const Colour fore = r.captionLabel == 22 ? colours::Yellow : colours::Green;
    Want caption{Date1(r.captionLabel), r.caption, fore, {7350, r.top, 2205, 285}, gothic(1125)};
    // Only the caption is right-aligned: it ends at 7350 + 2205 = 9555, 45 twips before its value.
    caption.align = Align::Right;
    Want value{Date1(r.valueLabel), "0", fore, {9600, r.top, 885, 285}, gothic(1125)};
    caption.back = value.back = Colour{0x000080};
    w.push_back(caption);
    w.push_back(value);
  }
  // Twelve rows of two make 24 labels, so a row left out stops the test here.
  ASSERT_EQ(w.size(), std::size_t{ids::kDate1Count});
  expectLabels(w);
}

TEST(Layout, KakuhenCaptionKaku) {
  Want w{Kaku(), "確率変動中", colours::Red, {4260, 5760, 2115, 405}, gothic(2025, true, true)};
  w.visible = false;
  w.autoSize = true;
  expectLabels({w});
}

TEST(Layout, EcoNoticeWords) {
  const int places[][2] = {{1590, 3960}, {3870, 2460}, {6510, 4440}, {5490, 6720}, {2970, 5640}};
  std::vector<Want> w;
  for (int i = 0; i < ids::kEcoCount; ++i) {
    Want x{Eco(i),
           "Eco",
           Colour{0xFFFF80},
           {places[i][0], places[i][1], 1965, 1200},
           gothic(6000, true)};
    x.visible = false;
    x.autoSize = true;
    w.push_back(x);
  }
  expectLabels(w);
}

TEST(Layout, GroupNoticeWordsGun) {
  struct Word {
    std::string_view caption;
    int left;
    int top;
    int width;
  };
  const Word words[] = {{"節水", 11280, 4920, 1575},       {"３Ｒ", 10500, 3840, 1575},
                        {"節電", 12480, 3180, 1575},       {"バイオマス", 11700, 2280, 3855},
                        {"クールビズ", 13080, 4380, 3855}, {"緑化", 13260, 5460, 1575}};
  std::vector<Want> w;
  for (int i = 0; i < ids::kGunCount; ++i) {
    const Word& g = words[i];
    Want x{Gun(i), g.caption, colours::Yellow, {g.left, g.top, g.width, 735}, pop(3600)};
    // Hidden at the start, which matters for Gun(1): its left of 10500 lies 75 twips inside the
    // client width of 10575, while the others begin beyond it.
    x.visible = false;
    w.push_back(x);
    // The start position can be had from two places, the form and gunStartLeft, and they have to
    // agree.
    EXPECT_EQ(layout::gunStartLeft(i), g.left);
  }
  expectLabels(w);
}

TEST(Layout, CurtainLabel1) {
  const Form form;
  const Label& l = form.label(Label1());
  EXPECT_EQ(l.caption, "");
  EXPECT_TRUE(l.opaque);
  EXPECT_TRUE(l.visible);
  EXPECT_EQ(l.back, colours::ButtonFace);
  // The left edge of 10680 is 105 twips, or 7 pixels, past the client width.
  EXPECT_EQ(l.rect, (Rect{10680, 2100, 5055, 4095}));
  EXPECT_GT(l.rect.left, layout::kClientWidth);  // beyond the right edge until widened
}

TEST(Layout, TitleLettersTai) {
  const Colour B = colours::Blue;
  std::vector<Want> w{
      {Tai(7), "Q", colours::LampGrey, {4725, 1080, 1125, 1095}, heavy(5475)},
      {Tai(0), "U", B, {3540, 1500, 915, 720}, heavy(3600, true)},
      {Tai(1), "I", B, {6120, 1500, 915, 720}, heavy(3600, true)},
      {Tai(2), "N", B, {2880, 2400, 915, 780}, heavy(3600, true, true)},
      {Tai(3), "D", B, {3870, 2400, 915, 780}, heavy(3600, true, true)},
      {Tai(4), "A", B, {4860, 2355, 915, 780}, heavy(3600, true, true)},
      {Tai(5), "R", B, {5850, 2340, 915, 780}, heavy(3600, true, true)},
      {Tai(6), "O", B, {6840, 2385, 915, 780}, heavy(3600, true, true)},
  };
  // Sets the optional in every row, so the other six letters are checked for false instead of
  // being skipped.
  for (Want& x : w) x.autoSize = x.id == Tai(7) || x.id == Tai(0);
  expectLabels(w);
}

TEST(Layout, LampCirclesRunp) {
  const Form form;
  EXPECT_EQ(form.circle(Runp(0)).rect, (Rect{4620, 1020, 1335, 1275}));
  EXPECT_EQ(form.circle(Runp(1)).rect, (Rect{4500, 900, 1575, 1515}));
  for (int i = 0; i < ids::kRunpCount; ++i) EXPECT_EQ(form.circle(Runp(i)).fill, colours::Black);
  // Both circles share one centre.
  const Rect inner = form.circle(Runp(0)).rect;
  const Rect outer = form.circle(Runp(1)).rect;
  // Adding opposite edges gives twice the centre without halving an odd number: 4620 + 5955 and
  // 4500 + 6075 are both 10575, and 1020 + 2295 and 900 + 2415 are both 3315.
  EXPECT_EQ(inner.left + inner.right(), outer.left + outer.right());
  EXPECT_EQ(inner.top + inner.bottom(), outer.top + outer.bottom());
}

TEST(Layout, HiddenIndexFieldsInd) {
  struct Field {
    Rect rect;
    std::string_view text;
  };
  // The first three texts are the symbol numbers of the reels' opening captions, left, centre and
  // right.
  const Field fields[] = {{{3390, 3330, 285, 255}, "9"},  {{5130, 3300, 315, 255}, "10"},
                          {{6840, 3300, 315, 255}, "11"}, {{3780, 3300, 315, 255}, "0"},
                          {{5520, 3270, 315, 255}, "0"},  {{7320, 3330, 315, 255}, "0"}};
  static_assert(std::size(fields) == kIndCount);
  const Form form;
  for (int i = 0; i < kIndCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(form.Ind(i), fields[i].text);
    EXPECT_EQ(form.indField(i).rect, fields[i].rect);
  }
}

TEST(Layout, Buttons) {
  struct Expected {
    ButtonId id;
    std::string_view caption;
    Rect rect;
    Colour back;
  };
  const Expected buttons[] = {
      {ButtonId::Start, "Start", {9780, 2010, 675, 375}, Colour{0x00FFFF}},
      {ButtonId::End, "End", {9780, 2460, 675, 375}, Colour{0x00FF00}},
      {ButtonId::Command1, "HP", {9780, 2910, 675, 375}, Colour{0xFF00FF}},
  };
  const Form form;
  for (const Expected& e : buttons) {
    SCOPED_TRACE(e.caption);
    const Button& b = form.button(e.id);
    EXPECT_EQ(b.caption, e.caption);
    EXPECT_EQ(b.rect, e.rect);
    EXPECT_EQ(b.back, e.back);
    EXPECT_EQ(b.font, fonts::pop(975));
    EXPECT_TRUE(b.enabled);
  }
  // Giving the controls their start values leaves no marks, so a new form does not announce that
  // it needs its first paint.
  EXPECT_FALSE(form.hasChanges());
  EXPECT_FALSE(form.buttonsChanged());
}

}  // namespace
}  // namespace quindaro
