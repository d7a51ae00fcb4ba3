#include "app/font_book.h"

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

const FontBook::Entry& FontBook::entry(const Font& font) {
  for (const Entry& e : entries_) {
    if (e.font == font) return e;
  }
  QFont q = toQFont(font);
  entries_.push_back({font, q, QFontMetricsF(q)});
  return entries_.back();
}

}  // namespace quindaro
