#include "app/machine_canvas.h"

#include <png.h>

#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResource>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <future>
#include <iterator>

#include "app/accessibility.h"
#include "app/paint.h"
#include "machine/layout.h"

namespace quindaro {

namespace {

// The picture at each scale it is made in, finest last. All are rendered from one view, so
// each shows the same Earth over the same logical rectangle; at 1.5 to the nearest device
// pixel, its 1067 columns for the 1066.5 that 711 logical pixels make.
struct PictureAsset {
  qreal scale;
  const char* path;
};
constexpr PictureAsset kPictures[] = {
    {1.0, ":/assets/earth.png"},
    {1.5, ":/assets/earth@1.5x.png"},
    {2.0, ":/assets/earth@2x.png"},
};

// The coarsest picture with at least the device's pixels, or the finest there is: never one
// blown up while a finer one exists.
const PictureAsset& pictureFor(qreal devicePixelRatio) {
  for (const PictureAsset& asset : kPictures) {
    if (asset.scale >= devicePixelRatio || qFuzzyCompare(asset.scale, devicePixelRatio)) {
      return asset;
    }
  }
  return kPictures[std::size(kPictures) - 1];
}

// The picture decoded ahead of the first frame, and which one it is.
struct Preload {
  const char* path = nullptr;
  std::future<QImage> image;
};
Preload& preload() {
  static Preload p;
  return p;
}

// A PNG in the format Qt's own reader gives for it: 32-bit RGB when it is opaque, ARGB where it
// has an alpha channel. A null image if it cannot be read.
QImage decodePng(const uchar* bytes, std::size_t size) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, bytes, size) == 0) return {};
  const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // Qt's 32-bit formats hold 0xAARRGGBB in native byte order.
  png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  QImage image(static_cast<int>(png.width), static_cast<int>(png.height),
               alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull() ||
      png_image_finish_read(&png, nullptr, image.bits(),
                            static_cast<png_int_32>(image.bytesPerLine()), nullptr) == 0) {
    png_image_free(&png);
    return {};
  }
  return image;
}

QPixmap loadPicture(const PictureAsset& asset) {
  Preload& p = preload();
  if (p.image.valid() && p.path == asset.path) {
    const QImage image = p.image.get();
    if (!image.isNull()) return QPixmap::fromImage(image);
  }
  return QPixmap(QString::fromLatin1(asset.path));
}

// The picture resampled into its logical rectangle at a device pixel ratio it has no asset of
// its own for, over the window's back colour, exactly as painting it there would resample it.
// In bands of a few dozen lines: Qt splits a larger resampling among a pool of threads.
QPixmap resample(const QPixmap& picture, qreal scale, qreal dpr) {
  const QSizeF logical(layout::kPictureWidthPixels, layout::kPictureHeightPixels);
  const QSize device(static_cast<int>(std::ceil(logical.width() * dpr)),
                     static_cast<int>(std::ceil(logical.height() * dpr)));
  QImage image(device, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(kWindowBack));
  constexpr int kBand = 32;
  for (int y = 0; y < device.height(); y += kBand) {
    QPainter painter(&image);
    painter.setClipRect(QRect(0, y, device.width(), kBand));
    painter.scale(dpr, dpr);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(QPointF(0, 0), logical), picture,
                       QRectF(QPointF(0, 0), logical * scale));
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(dpr);
  return pixmap;
}

}  // namespace

void preloadPicture() {
  // The scale Qt is told to use, if any; another one only means the picture is read when
  // the window first paints, as without this.
  bool ok = false;
  const qreal factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
  const PictureAsset& asset = pictureFor(ok && factor > 0 ? factor : 1.0);
  // The compiled-in bytes are taken here, on the main thread; the thread only decodes them,
  // with libpng and no Qt machinery: Qt takes the first thread that uses its objects for the
  // main one, and the application is not made yet.
  const QResource resource(QString::fromLatin1(asset.path));
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) return;
  const auto* bytes = resource.data();
  const auto size = static_cast<std::size_t>(resource.size());
  preload().path = asset.path;
  preload().image =
      std::async(std::launch::async, [bytes, size] { return decodePng(bytes, size); });
}

MachineCanvas::MachineCanvas(const Form& form, QWidget* parent) : QWidget(parent), form_(form) {
  // Every pixel is painted here, the picture and the window's back colour beside it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Until Start the buttons alone take the focus; the window lets the machine take it then.
  setFocusPolicy(Qt::NoFocus);
  // The designed client area until the window says otherwise: which labels lie inside the
  // canvas decides which are read out, from the first query on.
  resize(clientSize());
  for (ControlId id = 0; id < ids::kLabelCount; ++id) {
    captions_[id] = toQString(form_.label(id).caption);
  }
  // The footprints are measured once the first frame is up: measuring looks up every font
  // the window uses, which would hold back its showing; the first frame paints everything.
  accessible_ = std::make_unique<AccessibleLabels>(*this);
}

MachineCanvas::~MachineCanvas() = default;

void MachineCanvas::measureAll() const {
  // Text covers other pixels at another scale: on a screen of another ratio every footprint
  // is measured again.
  if (measuredHere()) return;
  measuredRatio_ = devicePixelRatioF();
  for (ControlId id = 0; id < ids::kControlCount; ++id) footprints_[id] = measure(id);
  measured_ = true;
}

QRect MachineCanvas::footprint(ControlId id) const {
  measureAll();
  return footprints_[id];
}

void MachineCanvas::controlsChanged(const std::bitset<ids::kControlCount>& changed) {
  // Changed before anything was measured, for example before the first frame, or since the
  // window moved to a screen of another ratio: what the controls covered before is not
  // known, so the whole canvas is painted again.
  if (!measuredHere()) update();
  measureAll();
  std::bitset<ids::kLabelCount> labels;
  std::bitset<ids::kLabelCount> renamed;
  for (ControlId id = 0; id < ids::kControlCount; ++id) {
    if (!changed.test(id)) continue;
    if (isLabel(id)) {
      labels.set(id);
      QString caption = toQString(form_.label(id).caption);
      if (caption != captions_[id]) {
        captions_[id] = std::move(caption);
        renamed.set(id);
      }
    }
    const QRect before = footprints_[id];
    footprints_[id] = measure(id);
    const QRect dirty = before | footprints_[id];
    if (!dirty.isEmpty()) update(dirty);
  }
  if (labels.any()) accessible_->update(labels, renamed);
}

QPointF MachineCanvas::textOrigin(const Label& label, const QString& text,
                                  const FontBook::Entry& font) const {
  const QRectF box = toPixels(label.rect);
  const QFontMetricsF& m = font.metrics;
  qreal x = box.left();
  if (label.align != Align::Left) {
    const qreal advance = m.horizontalAdvance(text);
    x = label.align == Align::Right ? box.right() - advance : box.center().x() - advance / 2;
  }
  const qreal baseline = box.center().y() + (m.ascent() - m.descent()) / 2;
  const qreal dpr = devicePixelRatioF();
  return {std::round(x * dpr) / dpr, std::round(baseline * dpr) / dpr};
}

QRect MachineCanvas::measure(ControlId id) const {
  if (isCircle(id)) {
    return toPixels(form_.circle(id).rect).toAlignedRect().adjusted(-1, -1, 1, 1);
  }
  const Label& label = form_.label(id);
  if (!label.visible) return {};
  // A transparent label paints nothing but its text.
  QRect area = label.opaque ? toPixels(label.rect).toAlignedRect() : QRect();
  const QString& text = captions_[id];
  if (text.isEmpty()) return area;
  const qreal dpr = devicePixelRatioF();
  const QRect ink = fonts_.ink(label.font, text, dpr);
  if (ink.isEmpty()) return area;
  const QPointF origin = textOrigin(label, text, fonts_.entry(label.font)) * dpr;
  // A device pixel more on every side: the origin is a device pixel only to rounding.
  const QRectF device = QRectF(ink.translated(origin.toPoint())).adjusted(-1, -1, 1, 1);
  return area | QRectF(device.topLeft() / dpr, device.size() / dpr).toAlignedRect();
}

void MachineCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // One rectangle of the area to paint at a time, each clipped to itself: under a clip of
  // several rectangles Qt blends the picture line by line and splits the lines among a pool
  // of threads that then wake for every frame; under one rectangle it copies the picture's
  // pixels. The rectangles are the paint engine's own, in device pixels, so each clip is one
  // of them exactly at any scale, and every pixel is painted once, as under the whole area.
  const QTransform toLogical = painter.deviceTransform().inverted();
  QRegion device = painter.paintEngine()->systemClip();
  if (device.isEmpty()) device = painter.deviceTransform().mapRect(event->rect());
  for (const QRect& rect : device) {
    const QRectF area = toLogical.mapRect(QRectF(rect));
    painter.setClipRect(area);
    paintArea(painter, area.toAlignedRect());
  }
  if (!measured_ && !measuring_) {
    // After this frame has reached the screen, before the first change can come.
    measuring_ = true;
    QMetaObject::invokeMethod(
        this, [this] { measureAll(); }, Qt::QueuedConnection);
  }
}

void MachineCanvas::paintArea(QPainter& painter, const QRect& area) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(area, QColor::fromRgb(kWindowBack));
  paintPicture(painter);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Until the footprints are measured on this screen every control is painted: one whose
  // footprint misses the area would only paint where the painter clips.
  const bool measured = measuredHere();
  for (const ControlId id : layout::stackingOrder()) {
    if (measured && !footprints_[id].intersects(area)) continue;
    if (isCircle(id)) {
      paintCircle(painter, form_.circle(id));
    } else {
      paintLabel(painter, id);
    }
  }
}

void MachineCanvas::paintPicture(QPainter& painter) {
  // Device pixels per logical pixel as this painter paints: the screen's ratio, or another one
  // when the window is rendered into an image of its own ratio. The painter's device is the
  // widget either way, so its ratio would not tell; the painter only ever scales.
  const qreal dpr = painter.deviceTransform().m11();
  const PictureAsset& asset = pictureFor(dpr);
  if (picture_.isNull() || !qFuzzyCompare(picture_.devicePixelRatio(), asset.scale)) {
    picture_ = loadPicture(asset);
    picture_.setDevicePixelRatio(asset.scale);
  }
  if (qFuzzyCompare(asset.scale, dpr)) {
    // Pixel for pixel: the picture's own pixels reach the screen untouched.
    painter.drawPixmap(0, 0, picture_);
    return;
  }
  // Between two scales, or past the finest: resampled once for this ratio, then copied.
  if (resampled_.isNull() || !qFuzzyCompare(resampled_.devicePixelRatio(), dpr)) {
    resampled_ = resample(picture_, asset.scale, dpr);
  }
  painter.drawPixmap(0, 0, resampled_);
}

void MachineCanvas::paintLabel(QPainter& painter, ControlId id) {
  const Label& label = form_.label(id);
  if (!label.visible) return;
  if (label.opaque) painter.fillRect(toPixels(label.rect), toQColor(label.back, palette()));
  const QString& text = captions_[id];
  if (text.isEmpty()) return;
  const FontBook::Entry& font = fonts_.entry(label.font);
  painter.setFont(font.qfont);
  painter.setPen(toQColor(label.fore, palette()));
  painter.drawText(textOrigin(label, text, font), text);
}

void MachineCanvas::paintCircle(QPainter& painter, const Circle& circle) const {
  const QRectF box = toPixels(circle.rect);
  const qreal d = std::min(box.width(), box.height());
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(circle.fill, palette()));
  painter.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
}

void MachineCanvas::narrate(const QString& phrase) {
  narration_ = phrase;
  accessible_->announce();
}

void MachineCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Labels past the canvas's edge are not read out; widening the window brings them in.
  std::bitset<ids::kLabelCount> all;
  all.set();
  accessible_->update(all, {});
}

}  // namespace quindaro
