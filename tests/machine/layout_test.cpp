#include "machine/layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/colour.h"
#include "machine/form.h"
#include "machine/printers.h"

// What must hold between the window's design tables, whatever their numbers: where labels may
// lie, which must never cover each other, and the facts that tie one table to another. The
// numbers themselves are pinned by what they make: the accessibility tests read every start
// caption at its place, the render and picture tests paint them, the golden trace plays them.
namespace quindaro {
namespace {

bool overlap(const Rect& a, const Rect& b) {
  return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

bool insideClientArea(const Rect& r) {
  return r.left >= 0 && r.top >= 0 && r.right() <= layout::kClientWidth &&
         r.bottom() <= layout::kClientHeight;
}

std::vector<ControlId> range(ControlId first, int count) {
  std::vector<ControlId> ids;
  for (int i = 0; i < count; ++i) ids.push_back(static_cast<ControlId>(first + i));
  return ids;
}

void expectApart(const Form& form, const std::vector<ControlId>& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    for (std::size_t j = i + 1; j < ids.size(); ++j) {
      EXPECT_FALSE(overlap(form.label(ids[i]).rect, form.label(ids[j]).rect))
          << controlName(ids[i]) << " covers " << controlName(ids[j]);
    }
  }
}

// The symbols of a legend line, written with a space between them.
std::vector<std::string> symbolsOf(std::string_view line) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= line.size()) {
    const std::size_t space = std::min(line.find(' ', from), line.size());
    out.emplace_back(line.substr(from, space - from));
    from = space + 1;
  }
  return out;
}

// Every label a player can see lies inside the client area, where it is painted whole; the
// exceptions are the ones parked outside on purpose, each checked for what it is parked for.
TEST(Layout, LabelsLieInsideTheClientAreaUnlessParkedOutside) {
  const Form form;
  for (ControlId id = 0; id < ids::kLabelCount; ++id) {
    SCOPED_TRACE(controlName(id));
    const Label& l = form.label(id);
    EXPECT_GT(l.rect.width, 0);
    EXPECT_GT(l.rect.height, 0);
    if (id >= ids::kYouso && id < ids::kYouso + ids::kYousoCount) {
      EXPECT_FALSE(l.visible) << "the strip is the reels' data, never shown";
    } else if (id >= ids::kGun && id < ids::kGun + ids::kGunCount) {
      // The group notice's words scroll in from the right and return there.
      EXPECT_FALSE(l.visible);
      EXPECT_GT(l.rect.right(), layout::kClientWidth);
      EXPECT_EQ(layout::gunStartLeft(id - ids::kGun), l.rect.left);
    } else if (id == Label1()) {
      // The curtain shows only when the window is widened past its design.
      EXPECT_TRUE(l.visible);
      EXPECT_GE(l.rect.left, layout::kClientWidth);
    } else {
      EXPECT_TRUE(insideClientArea(l.rect)) << l.rect.left << "," << l.rect.top;
    }
  }
  for (int b = 0; b < kButtonCount; ++b) {
    EXPECT_TRUE(insideClientArea(form.button(static_cast<ButtonId>(b)).rect)) << "button " << b;
  }
}

// The window maps each face onto a family of its own (the proportional Gothic has a bold one
// too): a font outside them, or of no size, would paint in whatever the system picks.
TEST(Layout, FontsAreAmongTheFacesWithASize) {
  const Form form;
  auto expectFont = [](const Font& f, const std::string& what) {
    EXPECT_LT(static_cast<std::size_t>(f.face), kFaceNames.size()) << what;
    EXPECT_GT(f.centiPoints, 0) << what;
    EXPECT_LE(f.centiPoints, 10'000) << what;
  };
  for (ControlId id = 0; id < ids::kLabelCount; ++id)
    expectFont(form.label(id).font, controlName(id));
  for (int b = 0; b < kButtonCount; ++b) {
    expectFont(form.button(static_cast<ButtonId>(b)).font,
               form.button(static_cast<ButtonId>(b)).caption);
  }
}

// What is read side by side must never cover each other: the reels, the board's captions and
// figures, the feature captions and the title's letters, the legend, and the buttons.
TEST(Layout, ControlsThatMustStayApartDoNotOverlap) {
  const Form form;
  expectApart(form, range(ids::kWaku, ids::kWakuCount));
  expectApart(form, range(ids::kDate1, ids::kDate1Count));
  std::vector<ControlId> top = range(ids::kSiyou, ids::kSiyouCount);
  for (const ControlId id : range(ids::kTai, ids::kTaiCount)) top.push_back(id);
  expectApart(form, top);
  expectApart(form, range(ids::kHan, ids::kHanCount));
  for (int a = 0; a < kButtonCount; ++a) {
    const Rect ra = form.button(static_cast<ButtonId>(a)).rect;
    for (int b = a + 1; b < kButtonCount; ++b) {
      EXPECT_FALSE(overlap(ra, form.button(static_cast<ButtonId>(b)).rect)) << a << " and " << b;
    }
    for (ControlId id = 0; id < ids::kLabelCount; ++id) {
      const Label& l = form.label(id);
      if (l.visible && insideClientArea(l.rect)) {
        EXPECT_FALSE(overlap(ra, l.rect)) << "button " << a << " covers " << controlName(id);
      }
    }
  }
}

// The board: every Date1 label in one row, each row a caption and its figure beside it on one
// line in one colour, the rows from the top down, every figure 0 at the start.
TEST(Layout, BoardRowsPairEachCaptionWithItsFigure) {
  const Form form;
  std::set<int> used;
  int previousTop = -1;
  for (const layout::BoardRow& row : layout::kBoardRows) {
    SCOPED_TRACE(row.caption);
    EXPECT_TRUE(used.insert(row.captionLabel).second);
    EXPECT_TRUE(used.insert(row.valueLabel).second);
    const Label& caption = form.label(Date1(row.captionLabel));
    const Label& value = form.label(Date1(row.valueLabel));
    EXPECT_EQ(caption.caption, row.caption);
    EXPECT_EQ(value.caption, "0");
    EXPECT_EQ(caption.rect.top, row.top);
    EXPECT_EQ(value.rect.top, row.top);
    EXPECT_LE(caption.rect.right(), value.rect.left);
    EXPECT_EQ(caption.fore, row.fore);
    EXPECT_EQ(value.fore, row.fore);
    EXPECT_GT(row.top, previousTop);
    previousTop = row.top;
  }
  EXPECT_EQ(used.size(), std::size_t{ids::kDate1Count});
}

// The strip, the reels, the hidden index fields and the legend tell one story: the reels start
// on strip symbols, the fields hold their places in the strip, and the legend's lines name the
// kakuhen (magenta) and normal (green) symbols, in strip order.
TEST(Layout, StripReelsIndexFieldsAndLegendAgree) {
  const Form form;
  std::vector<std::string> strip;
  std::vector<std::string> kakuhen;
  std::vector<std::string> normal;
  for (int k = 0; k < ids::kYousoCount; ++k) {
    const Label& s = form.label(Youso(k));
    strip.push_back(s.caption.str());
    EXPECT_TRUE(s.fore == colours::Magenta || s.fore == colours::Green) << strip.back();
    (s.fore == colours::Magenta ? kakuhen : normal).push_back(strip.back());
  }
  EXPECT_EQ(std::set<std::string>(strip.begin(), strip.end()).size(), strip.size());
  for (int r = 0; r < ids::kWakuCount; ++r) {
    SCOPED_TRACE(r);
    const Label& reel = form.label(Waku(r));
    const auto at = std::find(strip.begin(), strip.end(), reel.caption.str());
    ASSERT_NE(at, strip.end());
    EXPECT_EQ(reel.fore, form.label(Youso(static_cast<int>(at - strip.begin()))).fore);
    EXPECT_EQ(form.Ind(r), std::to_string(at - strip.begin()));
  }
  EXPECT_EQ(symbolsOf(form.label(Han(2)).caption), kakuhen);
  std::vector<std::string> legend = symbolsOf(form.label(Han(3)).caption);
  for (const std::string& s : symbolsOf(form.label(Han(4)).caption)) legend.push_back(s);
  EXPECT_EQ(legend, normal);
}

// The title's letters, the lamp's Q first, spell the window's caption; the lamp's two circles
// share one centre, the Q inside them.
TEST(Layout, TitleSpellsTheCaptionInsideTheLamp) {
  const Form form;
  std::string title = form.label(Tai(7)).caption.str();
  for (int i = 0; i < ids::kTaiCount - 1; ++i) title += form.label(Tai(i)).caption.view();
  EXPECT_EQ(title, layout::kCaption);
  const Rect inner = form.circle(Runp(0)).rect;
  const Rect outer = form.circle(Runp(1)).rect;
  EXPECT_EQ(inner.left + inner.right(), outer.left + outer.right());
  EXPECT_EQ(inner.top + inner.bottom(), outer.top + outer.bottom());
  EXPECT_TRUE(overlap(form.label(Tai(7)).rect, inner));
}

TEST(Layout, ButtonsStartEnabledInFocusOrder) {
  const Form form;
  const std::string_view captions[] = {"Start", "End", "HP"};
  for (int b = 0; b < kButtonCount; ++b) {
    const Button& button = form.button(static_cast<ButtonId>(b));
    EXPECT_EQ(button.caption, captions[b]);
    EXPECT_TRUE(button.enabled);
    if (b > 0) {
      EXPECT_GT(button.rect.top, form.button(static_cast<ButtonId>(b - 1)).rect.top);
    }
  }
  EXPECT_FALSE(form.hasChanges());
  EXPECT_FALSE(form.buttonsChanged());
}

}  // namespace
}  // namespace quindaro
