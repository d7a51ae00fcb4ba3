#include "app/machine_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <algorithm>

#include "app/data_counter.h"
#include "app/font_book.h"
#include "app/machine_canvas.h"
#include "app/machine_host.h"
#include "app/paint.h"
#include "app/records_keeper.h"
#include "machine/layout.h"
#include "narration/phrases.h"
#include "narration/spoken.h"

namespace quindaro {

namespace {

// Sizable, minimise and close boxes, and no maximise box: the layout is made for one size.
constexpr Qt::WindowFlags kFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                   Qt::WindowCloseButtonHint;

// Only a web address ever reaches the desktop's open action.
QUrl webAddress(const QString& text) {
  if (text.isEmpty()) return {};
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return {};
  if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return {};
  return url;
}

// 16, 32 and 48 pixels, and for scale 2 also 32 and 48 logical pixels in 64 and 96: Qt and
// the window manager take the size that suits the screen instead of blowing one up.
QIcon machineIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 96}) {
    icon.addFile(QStringLiteral(":/assets/icon-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

// The graphical button style: the back colour as it is, a raised bevel that sinks when
// pressed, and a dark frame while the button holds the focus.
QString buttonStyle(const QColor& back) {
  return QStringLiteral(
             "QPushButton { background-color: %1; color: #000000; border: 2px outset %2;"
             " padding: 0px; }"
             "QPushButton:pressed { border-style: inset; }"
             "QPushButton:focus { border: 2px solid #000000; }"
             "QPushButton:focus:pressed { border: 2px inset #000000; }"
             "QPushButton:disabled { color: #808080; }")
      .arg(back.name(), back.darker(150).name());
}

}  // namespace

QPoint openingPlace(QSize window, const QRect& available) {
  const auto along = [](int size, int start, int length) {
    return size <= length ? start + (length - size) / 2 : start;
  };
  return {along(window.width(), available.left(), available.width()),
          along(window.height(), available.top(), available.height())};
}

MachineWindow::MachineWindow(MachineHost& host, const QString& homePage, QWidget* parent)
    : QWidget(parent, kFlags), host_(host), homePage_(webAddress(homePage)) {
  setWindowTitle(QString::fromLatin1(layout::kCaption));
  setWindowIcon(machineIcon());
  QPalette back = palette();
  back.setColor(QPalette::Window, QColor::fromRgb(kWindowBack));
  setPalette(back);
  setAutoFillBackground(true);

  canvas_ = new MachineCanvas(host_.form(), this);
  canvas_->lower();
  // Named in the narration's language, so that its voice can say the name; the window, its
  // buttons and the canvas's labels alike, while the screen shows its own text.
  const Language language = host_.narrator().language();
  canvas_->setAccessibleName(QString::fromStdString(phrase(language, Words::MachineName)));
  canvas_->setSpokenLanguage(language);
  setAccessibleName(QString::fromStdString(spokenCaption(language, layout::kCaption)));

  // Made in focus order, so Tab goes Start, End, HP.
  for (int i = 0; i < kButtonCount; ++i) {
    const Button& control = host_.form().button(static_cast<ButtonId>(i));
    auto* button = new QPushButton(QString::fromStdString(control.caption), this);
    button->setGeometry(toPixelsRounded(control.rect));
    button->setFont(toQFont(control.font));
    button->setStyleSheet(buttonStyle(toQColor(control.back, button->palette())));
    button->setEnabled(control.enabled);
    button->setAccessibleName(QString::fromStdString(spokenCaption(language, control.caption)));
    // Return presses a focused button as the space bar does, as on every other desktop.
    button->installEventFilter(this);
    buttons_[static_cast<std::size_t>(i)] = button;
  }
  setTabOrder(button(ButtonId::Start), button(ButtonId::End));
  setTabOrder(button(ButtonId::End), button(ButtonId::Command1));
  // The machine after HP, once it takes the focus (when Start is done).
  setTabOrder(button(ButtonId::Command1), canvas_);

  connect(button(ButtonId::Start), &QPushButton::clicked, &host_, &MachineHost::clickStart);
  connect(button(ButtonId::End), &QPushButton::clicked, this, &QWidget::close);
  connect(button(ButtonId::Command1), &QPushButton::clicked, this, &MachineWindow::openHomePage);
  connect(&host_, &MachineHost::advanced, this, &MachineWindow::applyChanges);
  connect(&host_, &MachineHost::narrated, canvas_, &MachineCanvas::narrate);
  canvas_->setReadWhileHidden([this](ControlId id) { return host_.core().readWhileHidden(id); });
  canvas_->setStateSource(
      [this] { return QString::fromStdString(host_.narrator().state(host_.game().machine())); });

  const QSize client = clientSize();
  resize(client);
  // move() places the frame, title bar included, where setGeometry() would place the client
  // area and leave the title bar above it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(openingPlace(client, screen->availableGeometry()));
  }
  canvas_->setGeometry(rect());
  button(ButtonId::Start)->setFocus();
}

MachineWindow::~MachineWindow() = default;

void MachineWindow::applyChanges() {
  Form& form = host_.form();
  if (form.hasChanges()) canvas_->controlsChanged(form.takeChanges());
  if (form.buttonsChanged()) {
    for (int i = 0; i < kButtonCount; ++i) {
      QPushButton* b = buttons_[static_cast<std::size_t>(i)];
      const bool enabled = form.button(static_cast<ButtonId>(i)).enabled;
      // Once Start is done the machine joins the focus chain after HP. Qt would pass the
      // focus of a disabled Start on to End, where a second press of the space bar would end
      // the program; the machine itself takes it instead, and a screen reader reads it.
      if (!enabled && i == static_cast<int>(ButtonId::Start)) {
        canvas_->setFocusPolicy(Qt::StrongFocus);
      }
      if (!enabled && b->hasFocus()) canvas_->setFocus(Qt::OtherFocusReason);
      b->setEnabled(enabled);
    }
    form.clearButtonsChanged();
  }
}

void MachineWindow::closeEvent(QCloseEvent* event) {
  host_.halt();
  if (counter_) counter_->close();
  emit closing();
  QWidget::closeEvent(event);
}

void MachineWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  canvas_->setGeometry(rect());
}

void MachineWindow::setRecords(RecordsKeeper* records, records::Language language) {
  records_ = records;
  language_ = language;
  if (records_ != nullptr && findChild<QShortcut*>(QStringLiteral("data-counter")) == nullptr) {
    auto* d = new QShortcut(QKeySequence(Qt::Key_D), this, this, &MachineWindow::openDataCounter);
    d->setObjectName(QStringLiteral("data-counter"));
  }
}

void MachineWindow::openDataCounter() {
  if (records_ == nullptr) return;
  if (!counter_) counter_ = std::make_unique<DataCounter>(*records_, language_);
  counter_->showBeside(*this);
}

QMenu* MachineWindow::contextMenu() {
  if (menu_ == nullptr) {
    menu_ = new QMenu(this);
    counterAction_ = menu_->addAction(QString(), this, &MachineWindow::openDataCounter);
    counterAction_->setObjectName(QStringLiteral("data-counter"));
    counterAction_->setShortcut(QKeySequence(Qt::Key_D));
    continueAction_ = menu_->addAction(QString(), this, &MachineWindow::continueLastSession);
    continueAction_->setObjectName(QStringLiteral("continue"));
  }
  const records::Offers offers = records::offers(language_);
  counterAction_->setText(QString::fromStdString(offers.openCounter));
  continueAction_->setText(QString::fromStdString(offers.continueLast));
  counterAction_->setVisible(records_ != nullptr);
  // A session is continued in place of a new one: only before Start.
  continueAction_->setVisible(records_ != nullptr && records_->keepsFile());
  continueAction_->setEnabled(host_.form().button(ButtonId::Start).enabled &&
                              !host_.core().waitingToContinue());
  return menu_;
}

void MachineWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = contextMenu();
  const QList<QAction*> actions = menu->actions();
  if (std::none_of(actions.begin(), actions.end(), [](QAction* a) { return a->isVisible(); })) {
    return;
  }
  menu->popup(event->globalPos());
}

void MachineWindow::continueLastSession() {
  if (records_ == nullptr || !host_.form().button(ButtonId::Start).enabled ||
      host_.core().waitingToContinue()) {
    return;
  }
  QString why;
  if (!records_->toContinue()) {
    why = QString::fromStdString(records::offers(language_).nothingToContinue);
  } else if (!records_->continueSession()) {
    why = QString::fromStdString(records::offers(language_).cannotContinue);
  } else {
    applyChanges();
    return;
  }
  // Not modal: the machine is there to be started all the same.
  auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), why, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("nothing-to-continue"));
  box->open();
}

bool MachineWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button != nullptr && button->isEnabled() && !key->isAutoRepeat() &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        key->modifiers() == Qt::NoModifier) {
      button->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MachineWindow::openHomePage() {
  // The machine plays on whatever the desktop makes of the request. Without an address the
  // button does nothing a sighted user would see; a screen reader is told why.
  if (!homePage_.isEmpty()) {
    QDesktopServices::openUrl(homePage_);
    return;
  }
  canvas_->narrate(QString::fromStdString(phrase(host_.narrator().language(), Words::NoHomePage)));
}

}  // namespace quindaro
