#pragma once

#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <array>
#include <bitset>
#include <functional>
#include <memory>

#include "app/font_book.h"
#include "machine/form.h"
#include "narration/language.h"

namespace quindaro {

class AccessibleLabels;

// Starts decoding the window's picture on a thread of its own, so that it is ready when the
// window first paints. For main, before it makes the QApplication, whose start-up this then
// overlaps.
void preloadPicture();

// The one widget that paints every graphical control of the window: the background picture,
// then the circles and labels bottom to top in stacking order. It mirrors the form and never
// decides anything: after each batch of ticks it is told which controls changed and repaints
// only the area each covered before and covers now.
//
// Everything is drawn in logical pixels (twips / 15); Qt maps them to the screen, so the
// picture stays where the layout puts it under any scale factor while text is rendered at
// the screen's resolution. The picture comes in several resolutions of one view; each paint
// takes the one that suits the device it paints on, always over the same logical rectangle.
class MachineCanvas final : public QWidget {
  Q_OBJECT

 public:
  explicit MachineCanvas(const Form& form, QWidget* parent = nullptr);
  ~MachineCanvas() override;

  const Form& form() const { return form_; }

  // The form changed these controls since the last call.
  void controlsChanged(const std::bitset<ids::kControlCount>& changed);

  // The area a control covered when last measured, in logical pixels: every pixel it paints,
  // and no more. An opaque label's rectangle and the pixels its text covers (which may
  // overhang the rectangle), a transparent label's text alone, a circle's rectangle. Empty
  // while the control is hidden.
  QRect footprint(ControlId id) const;

  // A label's caption as the window shows it.
  const QString& caption(ControlId id) const { return captions_[id]; }

  AccessibleLabels& accessibleLabels() const { return *accessible_; }

  // What the machine last said of play: its notification's name. Each phrase is announced by
  // showing the notification, which a screen reader speaks wherever the focus is (every phrase,
  // also one equal to the last).
  void narrate(const QString& phrase);
  const QString& narration() const { return narration_; }
  // The machine's state as a screen reader tells it on request (the machine's description),
  // from whoever knows it; empty without one.
  void setStateSource(std::function<QString()> source) { state_ = std::move(source); }
  // Which hidden labels a screen reader still reads (the blinking kakuhen caption), from whoever
  // knows the mode; none without one.
  void setReadWhileHidden(std::function<bool(ControlId)> rule) {
    readWhileHidden_ = std::move(rule);
  }
  bool readWhileHidden(ControlId id) const { return readWhileHidden_ && readWhileHidden_(id); }
  QString state() const { return state_ ? state_() : QString(); }
  // The language the labels' accessible names are spoken in (the narration's).
  void setSpokenLanguage(Language language) { language_ = language; }
  Language spokenLanguage() const { return language_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect measure(ControlId id) const;
  // Every control's footprint, unless already measured at the screen's ratio.
  void measureAll() const;
  bool measuredHere() const {
    return measured_ && qFuzzyCompare(measuredRatio_, devicePixelRatioF());
  }
  // The baseline origin of a label's text: aligned in its rectangle, the line centred
  // vertically, snapped to the device's pixel grid so glyphs stay crisp.
  QPointF textOrigin(const Label& label, const QString& text, const FontBook::Entry& font) const;
  // The background, the picture and every control over one rectangle of the area to paint,
  // the painter clipped to it.
  void paintArea(QPainter& painter, const QRect& area);
  void paintLabel(QPainter& painter, ControlId id);
  void paintCircle(QPainter& painter, const Circle& circle) const;
  void paintPicture(QPainter& painter);

  const Form& form_;
  // The picture last drawn, at the scale it was made for (its device pixel ratio).
  QPixmap picture_;
  // At a ratio with no picture of its own, the picture resampled for it (its device pixel
  // ratio), once.
  QPixmap resampled_;
  // Measuring fills these from a const accessor too: they are caches of what the form shows.
  mutable FontBook fonts_;
  std::array<QString, ids::kLabelCount> captions_;
  mutable std::array<QRect, ids::kControlCount> footprints_{};
  mutable bool measured_ = false;
  mutable qreal measuredRatio_ = 0;  // the screen's device pixel ratio they were measured at
  bool measuring_ = false;           // a measurement is queued after the first frame
  std::unique_ptr<AccessibleLabels> accessible_;
  QString narration_;
  std::function<QString()> state_;
  std::function<bool(ControlId)> readWhileHidden_;
  Language language_ = Language::Japanese;
};

}  // namespace quindaro
