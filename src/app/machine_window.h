#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <array>

#include "app/home_page.h"
#include "machine/ids.h"

class QPushButton;

namespace quindaro {

class MachineCanvas;
class MachineHost;

// Where a window of this size opens on a screen's available area: centred along each axis
// where it fits, and from the area's start along one where it does not, so that its top-left
// corner, the title bar and the close box are always on the screen.
QPoint openingPlace(QSize window, const QRect& available);

// The machine window: the canvas that paints every graphical control, and the three native
// buttons above it. It lays out, forwards the clicks and mirrors the form after every batch
// of ticks; the game's decisions are all in the core.
//
// Closing the window, by End or the close box, stops the clock for good; the application
// then quits as its last window closed. Nothing is saved or asked.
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

 public slots:
  // Repaints and re-announces what the form recorded as changed; applies the buttons' state.
  void applyChanges();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openHomePage();

  MachineHost& host_;
  QUrl homePage_;
  MachineCanvas* canvas_ = nullptr;
  std::array<QPushButton*, kButtonCount> buttons_{};
};

}  // namespace quindaro
