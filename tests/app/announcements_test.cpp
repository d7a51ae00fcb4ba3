// What the program tells a screen reader, event by event. Qt hands accessibility updates on
// only while a platform bridge is active, which the offscreen platform has none of: these
// tests run on a desktop of their own (tests/e2e/test_announcements.py starts them under
// Xvfb with the AT-SPI bridge switched on) and are left out of the offscreen runs.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QPushButton>
#include <cstdlib>
#include <map>
#include <set>

#include "app/machine_canvas.h"
#include "machine/ids.h"
#include "rig.h"

namespace quindaro::apptest {
namespace {

// Waits for the bridge to come up; it connects to the accessibility bus after start-up.
bool bridgeActive() {
  return waitFor([] { return QAccessible::isActive(); }, 20000);
}

// What a screen reader is told: every accessibility update the program sends, by label.
struct Heard {
  std::map<QAccessible::Id, std::multiset<QAccessible::Event>> events;
  static Heard* current;
  static void record(QAccessibleEvent* event) {
    current->events[event->uniqueId()].insert(event->type());
  }
};
Heard* Heard::current = nullptr;

// Hears every update while it lives, on a bridge that is up.
struct Listening {
  Listening() : previous(QAccessible::installUpdateHandler(&Heard::record)) {
    Heard::current = &heard;
  }
  ~Listening() {
    QAccessible::installUpdateHandler(previous);
    Heard::current = nullptr;
  }
  Heard heard;
  QAccessible::UpdateHandler previous;
};

// The notification that speaks the machine's narration: inside the canvas's last child.
QAccessibleInterface* noticeOf(MachineWindow& window) {
  QAccessibleInterface* machine = QAccessible::queryAccessibleInterface(window.canvas());
  return machine->child(machine->childCount() - 1)->child(0);
}

// A screen reader only hears what is announced. Through play on the virtual clock (with both
// notices, the kakuhen caption's blink and the lamp set going early, so that labels appear
// and go too), every batch's changes to the labels read out must come with their events:
// a caption that changed with a name change, a label that appeared with a show, one that
// went with a hide; and no event without such a change.
TEST(Announcements, EveryChangeReadOutIsAnnounced) {
  ASSERT_TRUE(bridgeActive());
  Rig rig;
  Listening listening;
  Heard& heard = listening.heard;

  const auto readOut = [&] {
    std::map<QAccessible::Id, QString> out;
    for (QAccessibleInterface* label : readableLabels(rig.window)) {
      out[QAccessible::uniqueId(label)] = label->text(QAccessible::Name);
    }
    return out;
  };
  rig.window.button(ButtonId::Start)->click();
  rig.host.runFor(1600);
  Machine& m = rig.host.game().machine();
  for (TimerId id : {TimerId::Gungo, TimerId::EcoT1, TimerId::EcoT2, TimerId::Tkaku}) {
    m.enable(id);
  }
  // The narration's notification speaks for itself (see below), apart from the labels.
  const QAccessible::Id notice = QAccessible::uniqueId(noticeOf(rig.window));
  std::map<QAccessible::Event, int> totals;
  auto before = readOut();
  heard.events.clear();
  for (int batch = 0; batch < 6000; ++batch) {  // two virtual minutes
    rig.host.runFor(20);
    const auto after = readOut();
    std::map<QAccessible::Id, std::multiset<QAccessible::Event>> expected;
    for (const auto& [id, name] : after) {
      const auto was = before.find(id);
      if (was == before.end()) {
        expected[id] = {QAccessible::ObjectCreated, QAccessible::ObjectShow};
      } else if (was->second != name) {
        expected[id] = {QAccessible::NameChanged};
      }
    }
    for (const auto& [id, name] : before) {
      if (!after.contains(id))
        expected[id] = {QAccessible::ObjectHide, QAccessible::ObjectDestroyed};
    }
    heard.events.erase(notice);
    ASSERT_EQ(heard.events, expected) << "batch " << batch;
    for (const auto& [id, types] : heard.events) {
      for (QAccessible::Event type : types) ++totals[type];
    }
    heard.events.clear();
    before = after;
  }
  // The play above did all three: reels and board renamed, notices and Kaku shown and hidden.
  EXPECT_GT(totals[QAccessible::NameChanged], 1000);
  EXPECT_GT(totals[QAccessible::ObjectShow], 10);
  EXPECT_GT(totals[QAccessible::ObjectHide], 10);
}

// Each phrase of the narration reaches a screen reader as its notification renamed and shown
// again, in the batch that gives the phrase, and never otherwise; spin steps say nothing.
TEST(Announcements, EachPhraseShowsTheNotification) {
  ASSERT_TRUE(bridgeActive());
  Rig rig;
  Listening listening;
  Heard& heard = listening.heard;
  QAccessibleInterface* notice = noticeOf(rig.window);
  const QAccessible::Id id = QAccessible::uniqueId(notice);
  QStringList said;
  QObject::connect(&rig.host, &MachineHost::narrated, [&](const QString& p) { said << p; });
  rig.window.button(ButtonId::Start)->click();
  heard.events.clear();
  int shown = 0;
  for (int batch = 0; batch < 3000; ++batch) {  // a virtual minute
    const qsizetype before = said.size();
    rig.host.runFor(20);
    const auto events = heard.events[id];
    if (said.size() > before) {
      ASSERT_EQ(events, (std::multiset<QAccessible::Event>{QAccessible::NameChanged,
                                                           QAccessible::ObjectShow}))
          << "batch " << batch;
      EXPECT_EQ(notice->text(QAccessible::Name), said.back());
      ++shown;
    } else {
      ASSERT_TRUE(events.empty()) << "batch " << batch;
    }
    heard.events.clear();
  }
  EXPECT_GE(shown, 5);  // a minute holds several games
  EXPECT_EQ(shown, said.size());
}

}  // namespace
}  // namespace quindaro::apptest
