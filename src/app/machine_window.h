#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <array>
#include <memory>

#include "app/home_page.h"
#include "machine/ids.h"
#include "records/counter.h"

class QPushButton;
class QMenu;

namespace quindaro {

class MachineCanvas;
class MachineHost;
class RecordsKeeper;
class DataCounter;

// Where a window of this size opens on a screen's available area: centred along each axis
// where it fits, and from the area's start along one where it does not, so that its top-left
// corner, the title bar and the close box are always on the screen.
QPoint openingPlace(QSize window, const QRect& available);

// The machine window: the canvas that paints every graphical control, and the three native
// buttons above it. It lays out, forwards the clicks and mirrors the form after every batch
// of ticks; the game's decisions are all in the core.
//
// Closing the window, by End or the close box, stops the clock for good and says so
// (closing()), so the records are written; the application then quits. Nothing is asked.
class MachineWindow final : public QWidget {
  Q_OBJECT

 public:
  // homePage: the address HP opens; anything but an http or https address opens nothing.
  explicit MachineWindow(MachineHost& host, const QString& homePage = QString::fromUtf8(kHomePage),
                         QWidget* parent = nullptr);
  ~MachineWindow() override;

  MachineCanvas* canvas() const { return canvas_; }
  QPushButton* button(ButtonId id) const { return buttons_[static_cast<std::size_t>(id)]; }
  // The address HP opens, empty when it opens nothing.
  const QUrl& homePage() const { return homePage_; }

  // The records the window offers: the data counter (the key D and the context menu), in the
  // given language, and continuing the last session (the context menu, before Start). Without
  // them (the tests that need none) neither is offered.
  void setRecords(RecordsKeeper* records, records::Language language = records::Language::Japanese);
  // Opens the data counter beside the machine, or raises it; nothing without records.
  void openDataCounter();
  DataCounter* dataCounter() const { return counter_.get(); }
  // The context menu as it stands now (its actions are enabled as they can be used).
  QMenu* contextMenu();
  // Continues the last session as the menu's entry does; says so in a message when there is
  // none, or it cannot be played again.
  void continueLastSession();

 public slots:
  // Repaints and re-announces what the form recorded as changed; applies the buttons' state.
  void applyChanges();

 signals:
  // End or the close box: the machine has stopped for good.
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openHomePage();

  MachineHost& host_;
  QUrl homePage_;
  MachineCanvas* canvas_ = nullptr;
  std::array<QPushButton*, kButtonCount> buttons_{};
  RecordsKeeper* records_ = nullptr;
  records::Language language_ = records::Language::Japanese;
  std::unique_ptr<DataCounter> counter_;
  QMenu* menu_ = nullptr;
  QAction* counterAction_ = nullptr;
  QAction* continueAction_ = nullptr;
};

}  // namespace quindaro
