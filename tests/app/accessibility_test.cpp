#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <set>

#include "app/machine_canvas.h"
#include "machine/ids.h"
#include "narration/language.h"
#include "narration/phrases.h"
#include "rig.h"

namespace quindaro::apptest {
namespace {

QStringList fromUtf8(std::initializer_list<const char*> texts) {
  QStringList out;
  for (const char* t : texts) out << QString::fromUtf8(t);
  return out;
}

// A window over its own host, narrated in a language.
struct SpokenRig {
  explicit SpokenRig(Language language) : host(std::uint64_t{7}, language), window(host, {}) {}
  MachineHost host;
  MachineWindow window;
};

TEST(Accessibility, StartValuesAreReadInReadingOrderInWordsTheVoiceSays) {
  // Hidden labels (the strip, the notices, the kakuhen caption) and the empty curtain are
  // not read; the title is one word from the lamp's letter on, the reels one line, and each
  // board row its caption and its value; all in words of the narration's language, where the
  // screen shows kanji and full-width digits (プレミアランプ登場, 環 境 が, 総回転数 0).
  const struct {
    Language language;
    std::initializer_list<const char*> names;
  } cases[] = {
      {Language::Japanese,
       {"プレミアランプとうじょう",
        "クインダロ",
        "エコよこく かんきょうぐんよこく とうさい",
        "さいちゅうせん さいしどうきのう",
        "おおあたりかくりつ 55てん4ぶんの1 と 7てん41ぶんの1",
        "かくへんわりあい 100ぶんの48てん6",
        "でエコポイント やく350",
        "リール かん きょう が",
        "エコポイント 0",
        "そうかいてんすう 0",
        "げんざいはまりすう 0",
        "かくへんあたり 0",
        "さいちゅうせん 0",
        "つうじょうあたり 0",
        "ノーマルリーチあたり 0",
        "ノーマルリーチはずれ 0",
        "スーパーリーチあたり 0",
        "スーパーリーチはずれ 0",
        "ぐんスーパーリーチあたり 0",
        "ぐんスーパーリーチはずれ 0",
        "かくへん",
        "7 かん きょう だい せつ",
        "つうじょう",
        "1 2 3 4 5",
        "6 8 9 が"}},
      {Language::English,
       {"with the premium lamp",
        "QUINDARO",
        "with eco notice and environment group notice",
        "re-lottery and restart",
        "jackpot odds 1 in 55.4 and 1 in 7.41",
        "kakuhen share 48.6 in 100",
        "eco points paid out about 350",
        "reels: kan kyo ga",
        "eco points 0",
        "games played 0",
        "games since the last jackpot 0",
        "kakuhen jackpots 0",
        "re-lottery 0",
        "normal jackpots 0",
        "normal reach won 0",
        "normal reach missed 0",
        "super reach won 0",
        "super reach missed 0",
        "group super reach won 0",
        "group super reach missed 0",
        "kakuhen",
        "7 kan kyo dai setsu",
        "normal",
        "1 2 3 4 5",
        "6 8 9 ga"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(languageCode(c.language).data());
    SpokenRig rig(c.language);
    const auto labels = readableLabels(rig.window);
    EXPECT_EQ(names(labels), fromUtf8(c.names));
    for (QAccessibleInterface* label : labels) {
      EXPECT_EQ(label->role(), QAccessible::StaticText);
      EXPECT_FALSE(label->state().invisible);
      EXPECT_TRUE(label->isValid());
    }
  }
}

// What a Japanese voice can say: kana, ASCII digits, spaces, the long vowel mark; an English
// voice: ASCII. Every label shown at once (the notices, the kakuhen caption, a negative eco
// balance too), the window and its buttons.
TEST(Accessibility, EveryNameIsInWordsTheVoiceSays) {
  const auto sayable = [](Language language, const QString& name) {
    for (const QChar c : name) {
      const char16_t u = c.unicode();
      const bool ascii = u < 0x80;
      const bool kana = (u >= u'ぁ' && u <= u'ゖ') || (u >= u'ァ' && u <= u'ヺ') || u == u'ー';
      const bool letter = (u | 0x20) >= 'a' && (u | 0x20) <= 'z';
      if (language == Language::English ? !ascii : !(kana || (ascii && !letter))) return false;
    }
    return true;
  };
  for (const Language language : {Language::Japanese, Language::English}) {
    SCOPED_TRACE(languageCode(language).data());
    SpokenRig rig(language);
    Form& form = rig.host.form();
    for (ControlId id = 0; id < ids::kLabelCount; ++id) form.setVisible(id, true);
    form.setCaption(Date1(21), "-11");
    rig.window.applyChanges();
    QStringList all = names(readableLabels(rig.window));
    ASSERT_GT(all.size(), 40);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&rig.window);
    all << window->text(QAccessible::Name);
    for (int i = 0; i < window->childCount(); ++i) all << window->child(i)->text(QAccessible::Name);
    for (const QString& name : all) {
      EXPECT_FALSE(name.isEmpty());
      EXPECT_TRUE(sayable(language, name)) << name.toStdString();
    }
    EXPECT_TRUE(all.contains(language == Language::Japanese
                                 ? QString::fromUtf8("エコポイント マイナス11")
                                 : QStringLiteral("eco points -11")));
  }
}

TEST(Accessibility, EachItemIsWhereItIsPainted) {
  struct Case {
    const char* name;
    QRectF rect;
  };
  const Case cases[] = {
      {"さいちゅうせん さいしどうきのう", twips(240, 960, 2505, 285)},
      // The title's letters, from "N" at the lower left to the lamp's "Q" and "O".
      {"クインダロ", twips(2880, 1080, 7755 - 2880, 3180 - 1080)},
      {"リール かん きょう が", twips(2640, 3840, 7995 - 2640, 1395)},
      {"エコポイント 0", twips(7350, 6480, 10485 - 7350, 285)},
      {"ぐんスーパーリーチはずれ 0", twips(7350, 9960, 10485 - 7350, 285)},
      {"7 かん きょう だい せつ", twips(960, 9180, 2115, 285)},
  };
  Rig rig;
  rig.window.move(40, 30);
  const QPointF origin = rig.window.canvas()->mapToGlobal(QPointF(0, 0));
  const auto labels = readableLabels(rig.window);
  const QStringList all = names(labels);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qsizetype i = all.indexOf(QString::fromUtf8(c.name));
    ASSERT_GE(i, 0);
    const QRect got = labels[static_cast<std::size_t>(i)]->rect();
    const QRectF want = c.rect.translated(origin);
    EXPECT_NEAR(got.left(), want.left(), 1);
    EXPECT_NEAR(got.top(), want.top(), 1);
    EXPECT_NEAR(got.right() + 1, want.right(), 1);
    EXPECT_NEAR(got.bottom() + 1, want.bottom(), 1);
  }
  // Hit-testing finds the reels at the centre reel, and the title at a letter.
  QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(rig.window.canvas());
  const struct {
    QRectF at;
    const char* name;
  } hits[] = {{twips(4650, 3840, 1335, 1395), "リール かん きょう が"},
              {twips(3870, 2400, 915, 780), "クインダロ"}};
  for (const auto& h : hits) {
    const QPoint centre = h.at.translated(origin).center().toPoint();
    QAccessibleInterface* hit = canvas->childAt(centre.x(), centre.y());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->text(QAccessible::Name), QString::fromUtf8(h.name));
  }
}

TEST(Accessibility, WindowHoldsTheCanvasAndTheThreeButtons) {
  Rig rig;
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&rig.window);
  ASSERT_NE(window, nullptr);
  // Named in the narration's words, as its title is read (the title bar shows QUINDARO).
  EXPECT_EQ(window->text(QAccessible::Name), QString::fromUtf8("クインダロ"));
  EXPECT_EQ(rig.window.windowTitle(), QStringLiteral("QUINDARO"));
  EXPECT_EQ(window->role(), QAccessible::Window);
  QStringList buttons;
  bool canvasFound = false;
  for (int i = 0; i < window->childCount(); ++i) {
    QAccessibleInterface* child = window->child(i);
    if (child->role() == QAccessible::PushButton) buttons << child->text(QAccessible::Name);
    if (child->object() == rig.window.canvas()) {
      canvasFound = true;
      EXPECT_EQ(child->text(QAccessible::Name),
                QString::fromStdString(phrase(Language::Japanese, Words::MachineName)));
      EXPECT_EQ(child->parent(), window);
      EXPECT_EQ(child->childCount(), 26);  // 25 items and the status bar
    }
  }
  EXPECT_TRUE(canvasFound);
  EXPECT_EQ(buttons, fromUtf8({"スタート", "エンド", "エイチピー"}));
  EXPECT_EQ(rig.window.button(ButtonId::Start)->text(), QStringLiteral("Start"));
}

TEST(Accessibility, FollowsCaptionsAndVisibility) {
  Rig rig;
  Form& form = rig.host.form();
  const auto before = readableLabels(rig.window);

  form.setVisible(Kaku(), true);
  form.setCaption(Date1(21), "339");
  rig.window.applyChanges();
  QStringList now = names(readableLabels(rig.window));
  const qsizetype kaku = now.indexOf(QString::fromUtf8("かくへんちゅう"));
  ASSERT_GE(kaku, 1);
  EXPECT_EQ(now[kaku - 1], QString::fromUtf8("でエコポイント やく350"));
  EXPECT_EQ(now[kaku + 1], QString::fromUtf8("リール かん きょう が"));
  EXPECT_EQ(boardValue(rig.window, QString::fromUtf8("エコポイント")), QStringLiteral("339"));

  form.setVisible(Kaku(), false);
  rig.window.applyChanges();
  now = names(readableLabels(rig.window));
  EXPECT_FALSE(now.contains(QString::fromUtf8("かくへんちゅう")));

  // The same objects throughout: a screen reader's references stay good.
  const auto after = readableLabels(rig.window);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(QAccessible::uniqueId(after[i]), QAccessible::uniqueId(before[i]));
  }
}

TEST(Accessibility, LabelsPastTheEdgeAreReadOnlyOnceTheWindowIsWidened) {
  Rig rig;
  Form& form = rig.host.form();
  // Parked group words: 節水 starts past the right edge, ３Ｒ 75 twips inside it.
  form.setVisible(Gun(0), true);
  form.setVisible(Gun(1), true);
  rig.window.applyChanges();
  QStringList now = names(readableLabels(rig.window));
  EXPECT_TRUE(now.contains(QString::fromUtf8("スリーアール")));
  EXPECT_FALSE(now.contains(QString::fromUtf8("せっすい")));

  rig.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window));
  rig.window.resize(1100, 694);
  ASSERT_TRUE(waitFor([&] { return rig.window.canvas()->width() == 1100; }));
  now = names(readableLabels(rig.window));
  EXPECT_TRUE(now.contains(QString::fromUtf8("せっすい")));
}

// Start by the keyboard leaves the focus on the machine, which says what it is and that it can
// take the focus; Tab then goes round End, HP and back to the machine, never to Start.
TEST(Accessibility, FocusAfterStartRestsOnTheMachine) {
  Rig rig;
  rig.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window));
  rig.window.activateWindow();
  ASSERT_TRUE(waitFor([&] { return rig.window.button(ButtonId::Start)->hasFocus(); }));
  QTest::keyClick(rig.window.button(ButtonId::Start), Qt::Key_Space);
  ASSERT_FALSE(rig.window.button(ButtonId::Start)->isEnabled());
  EXPECT_TRUE(rig.window.canvas()->hasFocus());
  QAccessibleInterface* machine = QAccessible::queryAccessibleInterface(rig.window.canvas());
  EXPECT_EQ(machine->text(QAccessible::Name),
            QString::fromStdString(phrase(Language::Japanese, Words::MachineName)));
  EXPECT_TRUE(machine->state().focusable);
  EXPECT_TRUE(machine->state().focused);
  const QWidget* expected[] = {rig.window.button(ButtonId::End),
                               rig.window.button(ButtonId::Command1), rig.window.canvas()};
  for (const QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
}

// What the machine says of play is the name of a notification in a status bar of its own, the
// canvas's last child: a phrase at a time, as the host gives them, and nothing on the way. The
// machine's description is its state: the mode, the eco balance, the games and the last result.
TEST(Accessibility, NarrationIsTheNotificationAndTheStateTheMachinesDescription) {
  Rig rig;
  QStringList said;
  QObject::connect(&rig.host, &MachineHost::narrated, [&](const QString& p) { said << p; });
  QAccessibleInterface* machine = QAccessible::queryAccessibleInterface(rig.window.canvas());
  QAccessibleInterface* bar = machine->child(machine->childCount() - 1);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->role(), QAccessible::StatusBar);
  EXPECT_EQ(machine->indexOfChild(bar), machine->childCount() - 1);
  EXPECT_EQ(bar->parent(), machine);
  ASSERT_EQ(bar->childCount(), 1);
  QAccessibleInterface* notice = bar->child(0);
  EXPECT_EQ(notice->role(), QAccessible::Notification);
  EXPECT_EQ(notice->parent(), bar);
  EXPECT_EQ(bar->indexOfChild(notice), 0);
  EXPECT_TRUE(notice->text(QAccessible::Name).isEmpty());

  rig.window.button(ButtonId::Start)->click();
  // The first game with this seed has no reach: its result comes as the centre reel stops,
  // 5.5 s after Start.
  for (int step = 0; step < 300 && said.isEmpty(); ++step) rig.host.runFor(20);
  ASSERT_EQ(said.size(), 1);
  EXPECT_EQ(said[0].split(u' ').size(), 3);
  // The reels as they are read aloud: "かん だい 3" for 環 大 ３.
  QStringList spoken;
  for (const QString& symbol : reelNames(rig.window)) {
    spoken << QString::fromStdString(spokenSymbol(Language::Japanese, symbol.toStdString()));
  }
  EXPECT_EQ(said[0], spoken.join(u' '));
  EXPECT_EQ(notice->text(QAccessible::Name), said[0]);
  const QString state = machine->text(QAccessible::Description);
  EXPECT_TRUE(
      state.startsWith(QString::fromStdString(phrase(Language::Japanese, Words::NormalMode))))
      << state.toStdString();
  EXPECT_TRUE(state.contains(QStringLiteral("エコポイント ")));
  EXPECT_TRUE(state.endsWith(
      QString::fromStdString(phrase(Language::Japanese, Words::LastResult, said[0].toStdString()))))
      << state.toStdString();
}

// The kakuhen caption blinks while kakuhen mode is on: a screen reader reads it all the while,
// shown or not, and once the mode ends it goes.
TEST(Accessibility, TheKakuhenCaptionStaysReadableAsItBlinks) {
  Rig rig;
  Machine& m = rig.host.game().machine();
  QAccessibleInterface* machine = QAccessible::queryAccessibleInterface(rig.window.canvas());
  const auto kakuRead = [&] {
    for (int i = 0; i < machine->childCount(); ++i) {
      if (machine->child(i)->text(QAccessible::Name) == QStringLiteral("かくへんちゅう"))
        return true;
    }
    return false;
  };
  EXPECT_FALSE(kakuRead());
  m.enable(TimerId::Tkaku);
  rig.host.runFor(1000);  // the caption first shows a second into the mode
  std::set<bool> shown;
  for (int step = 0; step < 8; ++step) {
    rig.host.runFor(500);
    shown.insert(m.form.label(Kaku()).visible);
    EXPECT_TRUE(kakuRead()) << "at step " << step;
  }
  EXPECT_EQ(shown.size(), 2u) << "the caption did not blink";
  m.stop(TimerId::Tkaku);
  m.form.setVisible(Kaku(), false);
  rig.window.applyChanges();
  EXPECT_FALSE(kakuRead());
}

}  // namespace
}  // namespace quindaro::apptest
