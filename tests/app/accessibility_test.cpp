#include <gtest/gtest.h>

#include <QAccessible>
#include <QPushButton>
#include <QTest>

#include "app/machine_canvas.h"
#include "machine/ids.h"
#include "rig.h"

namespace quindaro::apptest {
namespace {

QStringList fromUtf8(std::initializer_list<const char*> texts) {
  QStringList out;
  for (const char* t : texts) out << QString::fromUtf8(t);
  return out;
}

TEST(Accessibility, StartValuesAreReadInReadingOrder) {
  Rig rig;
  const auto labels = readableLabels(rig.window);
  // Hidden labels (the strip, the notices, the kakuhen caption) and the empty curtain are
  // not read; the title reads "QUINDARO" from the lamp's letter on.
  const QStringList expected = fromUtf8({
      "プレミアランプ登場",
      "Q",
      "U",
      "I",
      "N",
      "D",
      "A",
      "R",
      "O",
      "Eco予告,環境群予告搭載",
      "再抽選,再始動機能",
      "大当たり確率 1/55.4＆1/7.41",
      "確率変動割合 48.6/100",
      "出エコポイント約350",
      "環",
      "境",
      "が",
      "エコポイント",
      "0",
      "総回転数",
      "0",
      "現在はまり数",
      "0",
      "確変当たり",
      "0",
      "(再抽選)",
      "0",
      "通常当たり",
      "0",
      "ノーマルＲ当たり",
      "0",
      "ノーマルＲはずれ",
      "0",
      "スーパーＲ当たり",
      "0",
      "スーパーＲはずれ",
      "0",
      "群スーパーＲ当たり",
      "0",
      "群スーパーＲはずれ",
      "0",
      "確変",
      "７ 環 境 大 切",
      "通常",
      "１ ２ ３ ４ ５",
      "６ ８ ９ が",
  });
  EXPECT_EQ(names(labels), expected);
  for (QAccessibleInterface* label : labels) {
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    EXPECT_FALSE(label->state().invisible);
    EXPECT_TRUE(label->isValid());
  }
}

TEST(Accessibility, EachLabelIsWhereItIsPainted) {
  struct Case {
    const char* name;
    QRectF rect;
  };
  const Case cases[] = {
      {"再抽選,再始動機能", twips(240, 960, 2505, 285)},
      {"Q", twips(4725, 1080, 1125, 1095)},
      {"境", twips(4650, 3840, 1335, 1395)},
      {"エコポイント", twips(7350, 6480, 2205, 285)},
      {"群スーパーＲはずれ", twips(7350, 9960, 2205, 285)},
      {"７ 環 境 大 切", twips(960, 9180, 2115, 285)},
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
  // Hit-testing finds the reel at its centre.
  QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(rig.window.canvas());
  const QPoint centre = twips(4650, 3840, 1335, 1395).translated(origin).center().toPoint();
  QAccessibleInterface* hit = canvas->childAt(centre.x(), centre.y());
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->text(QAccessible::Name), QString::fromUtf8("境"));
}

TEST(Accessibility, WindowHoldsTheCanvasAndTheThreeButtons) {
  Rig rig;
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&rig.window);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("QUINDARO"));
  EXPECT_EQ(window->role(), QAccessible::Window);
  QStringList buttons;
  bool canvasFound = false;
  for (int i = 0; i < window->childCount(); ++i) {
    QAccessibleInterface* child = window->child(i);
    if (child->role() == QAccessible::PushButton) buttons << child->text(QAccessible::Name);
    if (child->object() == rig.window.canvas()) {
      canvasFound = true;
      EXPECT_EQ(child->text(QAccessible::Name), QStringLiteral("QUINDARO machine"));
      EXPECT_EQ(child->parent(), window);
      EXPECT_EQ(child->childCount(), 46);
    }
  }
  EXPECT_TRUE(canvasFound);
  EXPECT_EQ(buttons, (QStringList{"Start", "End", "HP"}));
}

TEST(Accessibility, FollowsCaptionsAndVisibility) {
  Rig rig;
  Form& form = rig.host.form();
  const auto before = readableLabels(rig.window);

  form.setVisible(Kaku(), true);
  form.setCaption(Date1(21), "339");
  rig.window.applyChanges();
  QStringList now = names(readableLabels(rig.window));
  const qsizetype kaku = now.indexOf(QString::fromUtf8("確率変動中"));
  ASSERT_GE(kaku, 1);
  EXPECT_EQ(now[kaku - 1], QString::fromUtf8("出エコポイント約350"));
  EXPECT_EQ(now[kaku + 1], QString::fromUtf8("環"));
  EXPECT_EQ(valueAfter(rig.window, QString::fromUtf8("エコポイント")), QStringLiteral("339"));

  form.setVisible(Kaku(), false);
  rig.window.applyChanges();
  now = names(readableLabels(rig.window));
  EXPECT_FALSE(now.contains(QString::fromUtf8("確率変動中")));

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
  EXPECT_TRUE(now.contains(QString::fromUtf8("３Ｒ")));
  EXPECT_FALSE(now.contains(QString::fromUtf8("節水")));

  rig.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window));
  rig.window.resize(1100, 694);
  ASSERT_TRUE(waitFor([&] { return rig.window.canvas()->width() == 1100; }));
  now = names(readableLabels(rig.window));
  EXPECT_TRUE(now.contains(QString::fromUtf8("節水")));
}

}  // namespace
}  // namespace quindaro::apptest
