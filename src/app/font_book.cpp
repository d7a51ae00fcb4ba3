#include "app/font_book.h"

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace quindaro {

namespace {

QStringList families(Face face, bool bold) {
  switch (face) {
    case Face::ProportionalGothic:
      // IPAPGothic has no bold of its own, and a synthesised one barely shows; Noto's real
      // bold keeps bold captions bold.
      if (bold) return {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic")};
      return {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
    case Face::PopStyle:
      return {QStringLiteral("RocknRoll One"), QStringLiteral("Noto Sans CJK JP")};
    case Face::HeavyGothic:
      return {QStringLiteral("M PLUS 1"), QStringLiteral("Noto Sans CJK JP")};
  }
  return {QStringLiteral("Noto Sans CJK JP")};
}

}  // namespace

QFont toQFont(const Font& font) {
  QFont q;
  q.setFamilies(families(font.face, font.bold));
  // centipoints * (96 px / 72 pt) / 100
  q.setPixelSize(std::max(1, static_cast<int>(std::lround(font.centiPoints / 75.0))));
  // The heavy Gothic is a black face by design; bold cannot make it heavier.
  q.setWeight(font.face == Face::HeavyGothic ? QFont::Black
                                             : (font.bold ? QFont::Bold : QFont::Normal));
  q.setItalic(font.italic);
  q.setStyleStrategy(QFont::PreferAntialias);
  q.setKerning(true);
  return q;
}

std::size_t FontBook::indexOf(const Font& font) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].font == font) return i;
  }
  QFont q = toQFont(font);
  entries_.push_back({font, q, QFontMetricsF(q)});
  inks_.emplace_back();
  return entries_.size() - 1;
}

const FontBook::Entry& FontBook::entry(const Font& font) { return entries_[indexOf(font)]; }

namespace {

// A board's figures take a new caption every game; past this many the texts measured are
// forgotten and measured again when they come back.
constexpr qsizetype kInksKept = 4096;

// Paints the text white on black, as opaque as the screen (so with the same glyph rendering,
// subpixel or grey), around a device-pixel origin with room on every side well past what the
// outlines and any slant make up, and finds the pixels it touched.
QRect paintedInk(const FontBook::Entry& font, const QString& text, qreal dpr) {
  const QFontMetricsF& m = font.metrics;
  const qreal room = m.height() / 2 + 2;
  const QRectF bound =
      (m.tightBoundingRect(text) | QRectF(0, -m.ascent(), m.horizontalAdvance(text), m.height()))
          .adjusted(-room, -room, room, room);
  const QPoint origin(static_cast<int>(std::ceil(-bound.left() * dpr)),
                      static_cast<int>(std::ceil(-bound.top() * dpr)));
  QImage image(static_cast<int>(std::ceil(bound.width() * dpr)) + 1,
               static_cast<int>(std::ceil(bound.height() * dpr)) + 1, QImage::Format_RGB32);
  if (image.isNull()) return {};
  image.fill(Qt::black);
  image.setDevicePixelRatio(dpr);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font.qfont);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(origin) / dpr, text);
  }
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if ((line[x] & 0xFFFFFF) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  const QRect ink = QRect(QPoint(left, top), QPoint(right, bottom)).translated(-origin);
  // Ink up to the edge may run past it: then the whole room, which holds any text the font
  // can draw.
  if (left == 0 || top == 0 || right == image.width() - 1 || bottom == image.height() - 1) {
    return image.rect().translated(-origin);
  }
  return ink;
}

}  // namespace

QRect FontBook::ink(const Font& font, const QString& text, qreal devicePixelRatio) {
  const std::size_t i = indexOf(font);
  Inks& inks = inks_[i];
  if (inks.devicePixelRatio != devicePixelRatio || inks.byText.size() >= kInksKept) {
    inks.byText.clear();
    inks.devicePixelRatio = devicePixelRatio;
  }
  const auto found = inks.byText.constFind(text);
  if (found != inks.byText.constEnd()) return *found;
  const QRect ink = paintedInk(entries_[i], text, devicePixelRatio);
  inks.byText.insert(text, ink);
  return ink;
}

}  // namespace quindaro
