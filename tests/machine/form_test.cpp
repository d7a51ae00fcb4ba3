#include "machine/form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "common/colour.h"
#include "common/decimal.h"
#include "machine/layout.h"
#include "machine/printers.h"

namespace quindaro {
namespace {

// Bottom to top above the background picture; a later control covers an earlier one.
std::vector<ControlId> expectedStacking() {
  // Runp(1) is the larger circle, so it has to come first or it would cover Runp(0).
  std::vector<ControlId> o{Runp(1), Runp(0)};
  for (int r = 0; r < 3; ++r) o.push_back(Waku(r));
  for (int k = 0; k < 14; ++k) o.push_back(Youso(k));
  for (int i = 0; i < 6; ++i) o.push_back(Gun(i));
  for (int i = 0; i <= 21; ++i) o.push_back(Date1(i));
  for (ControlId id : {Siyou(0), Siyou(1), Siyou(2), Siyou(4), Kaku(), Siyou(5)}) o.push_back(id);
  for (int i = 0; i <= 6; ++i) o.push_back(Tai(i));
  for (ControlId id : {Han(3), Han(2), Han(1), Han(0), Han(4), Siyou(3)}) o.push_back(id);
  // Label1 is opaque and comes after the Gun words, so it hides them wherever the two overlap.
  o.push_back(Label1());
  for (ControlId id : {Date1(22), Date1(23), Tai(7)}) o.push_back(id);
  for (int i = 0; i < 5; ++i) o.push_back(Eco(i));
  return o;
}

TEST(FormStacking, PaintsEveryGraphicalControlOnceInTheDesignedOrder) {
  const auto order = layout::stackingOrder();
  const std::vector<ControlId> actual(order.begin(), order.end());
  EXPECT_EQ(actual, expectedStacking());
  EXPECT_EQ(std::set<ControlId>(actual.begin(), actual.end()).size(),
            std::size_t{ids::kControlCount});
}

// Each setter, given the value the control already has and then a new one.
struct SetterCase {
  const char* name;
  ControlId id;
  // Must repeat the control's start value from the layout, so a changed default there has to be
  // followed here.
  std::function<void(Form&)> same;
  std::function<void(Form&)> change;
  std::function<bool(const Form&)> changed;
};

// Static, so the list is built once and the returned reference stays valid after the call.
const std::vector<SetterCase>& setterCases() {
  static const std::vector<SetterCase> cases{
      {"caption", Waku(1), [](Form& f) { f.setCaption(Waku(1), "境"); },
       [](Form& f) { f.setCaption(Waku(1), "７"); },
       [](const Form& f) { return f.label(Waku(1)).caption == "７"; }},
      {"fore colour", Tai(3), [](Form& f) { f.setFore(Tai(3), colours::Blue); },
       [](Form& f) { f.setFore(Tai(3), colours::PaleCyan); },
       [](const Form& f) { return f.label(Tai(3)).fore == colours::PaleCyan; }},
      {"visibility", Kaku(), [](Form& f) { f.setVisible(Kaku(), false); },
       [](Form& f) { f.setVisible(Kaku(), true); },
       [](const Form& f) { return f.label(Kaku()).visible; }},
      {"left", Gun(4), [](Form& f) { f.setLeft(Gun(4), 13080); },
       [](Form& f) { f.setLeft(Gun(4), 12910); },
       [](const Form& f) { return f.label(Gun(4)).rect.left == 12910; }},
      {"fill", Runp(1), [](Form& f) { f.setFill(Runp(1), colours::Black); },
       [](Form& f) { f.setFill(Runp(1), colours::White); },
       [](const Form& f) { return f.circle(Runp(1)).fill == colours::White; }},
  };
  return cases;
}

TEST(FormChanges, RecordedOnlyWhenAValueReallyChanges) {
  for (const SetterCase& c : setterCases()) {
    SCOPED_TRACE(c.name);
    Form form;
    EXPECT_FALSE(form.hasChanges());

    c.same(form);
    EXPECT_FALSE(form.hasChanges());
    EXPECT_TRUE(form.takeChanges().none());

    c.change(form);
    EXPECT_TRUE(c.changed(form));
    EXPECT_TRUE(form.hasChanges());
    const auto changes = form.takeChanges();
    EXPECT_EQ(changes.count(), 1u);
    EXPECT_TRUE(changes.test(c.id));

    // Taken: forgotten. The same value again is no change.
    EXPECT_FALSE(form.hasChanges());
    c.change(form);
    EXPECT_TRUE(form.takeChanges().none());
  }
}

TEST(FormChanges, CollectsSeveralControlsUntilTaken) {
  Form form;
  form.setFore(Waku(0), colours::PaleMagenta);
  form.setFore(Waku(2), colours::PaleGreen);
  form.setCaption(Date1(10), "1");
  form.setFore(Waku(0), colours::Magenta);  // back again: still touched since the last take
  const auto changes = form.takeChanges();
  // Four calls but three marks: Waku(0) was set twice, and returning to its first colour does not
  // take the mark back.
  EXPECT_EQ(changes.count(), 3u);
  EXPECT_TRUE(changes.test(Waku(0)));
  EXPECT_TRUE(changes.test(Waku(2)));
  EXPECT_TRUE(changes.test(Date1(10)));
  EXPECT_TRUE(form.takeChanges().none());
}

// The hidden fields have nothing to paint; only their text changes.
TEST(FormChanges, IndTextIsKeptWithoutAGraphicalChange) {
  Form form;
  // Both texts differ from their start values, "0" and "10", so the missing mark is not just an
  // unchanged value.
  form.setInd(4, "-1");
  EXPECT_EQ(form.Ind(4), "-1");
  form.setInd(1, "13");
  EXPECT_EQ(form.Ind(1), "13");
  EXPECT_FALSE(form.hasChanges());
}

// Fields written as numbers or as texts, in any mix: each field's number is the leading number
// of its text, two fields compare as their texts do, and a copy is a copy of the text.
TEST(FormNumbers, AFieldsNumberAndTextAlwaysAgree) {
  struct Step {
    const char* text;  // written as this text, or else as `number`
    std::int64_t number;
  };
  const std::vector<Step> writes{{nullptr, 7}, {"7", 0},     {"07", 0},    {nullptr, -1},
                                 {"-1", 0},    {"+3", 0},    {nullptr, 3}, {"3x", 0},
                                 {"", 0},      {nullptr, 0}, {"abc", 0},   {nullptr, 13}};
  for (std::size_t a = 0; a < writes.size(); ++a) {
    for (std::size_t b = 0; b < writes.size(); ++b) {
      Form form;
      const auto write = [&](int field, const Step& w) {
        if (w.text != nullptr) {
          form.setInd(field, w.text);
        } else {
          form.setIndNumber(field, w.number);
        }
      };
      write(1, writes[a]);
      write(4, writes[b]);
      SCOPED_TRACE(testing::Message() << "Ind(1) " << a << ", Ind(4) " << b);
      EXPECT_EQ(form.indEquals(1, 4), form.Ind(1).view() == form.Ind(4).view());
      form.copyInd(0, 4);
      EXPECT_EQ(form.Ind(0), form.Ind(4));
      for (const int i : {0, 1, 4}) EXPECT_EQ(form.indNumber(i), leadingNumber(form.Ind(i)));
    }
  }
}

// A board figure written as a number shows its shortest text, and counts as a change only
// when that text differs from the caption shown.
TEST(FormNumbers, ABoardFigureChangesOnlyWhenItsCaptionDoes) {
  struct Case {
    const char* before;
    std::int64_t value;
    bool changed;
  };
  const std::vector<Case> cases{
      {"5", 5, false}, {"5", 6, true}, {"05", 5, true}, {"5x", 5, true}, {"", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Form form;
    form.setCaption(Date1(10), c.before);
    form.takeChanges();
    form.setNumber(Date1(10), c.value);
    EXPECT_EQ(form.takeChanges().test(Date1(10)), c.changed);
    EXPECT_EQ(form.label(Date1(10)).caption, decimalText(c.value));
    EXPECT_EQ(form.number(Date1(10)), c.value);
    // A number written twice without a read between is one change, and a read changes nothing.
    form.setNumber(Date1(10), c.value + 1);
    form.setNumber(Date1(10), c.value + 2);
    EXPECT_TRUE(form.takeChanges().test(Date1(10)));
    EXPECT_EQ(form.label(Date1(10)).caption, decimalText(c.value + 2));
    EXPECT_FALSE(form.hasChanges());
  }
}

TEST(FormChanges, ButtonsChangedOnlyByARealChange) {
  Form form;
  form.setButtonEnabled(ButtonId::Start, true);
  EXPECT_FALSE(form.buttonsChanged());
  form.setButtonEnabled(ButtonId::Start, false);
  EXPECT_TRUE(form.buttonsChanged());
  EXPECT_FALSE(form.button(ButtonId::Start).enabled);
  EXPECT_TRUE(form.button(ButtonId::End).enabled);
  EXPECT_FALSE(form.hasChanges());  // buttons are not graphical controls
  // The flag is cleared first, since it would otherwise still stand from the real change and hide
  // the result.
  form.clearButtonsChanged();
  form.setButtonEnabled(ButtonId::Start, false);
  EXPECT_FALSE(form.buttonsChanged());
}

}  // namespace
}  // namespace quindaro
