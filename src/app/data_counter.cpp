/*
 * Builds the data counter's window and keeps it in step with the records. Each gameEnded signal
 * runs refresh(), which makes one CounterView from the session, its odds and the lifetime records,
 * then copies that view into the tables, the graph and the button captions. Cells are rewritten
 * only where their text differs, which the fill helpers rely on to keep screen readers quiet. The
 * CSV files are made from the records themselves, not from the view. Placement beside the machine
 * is worked out in placeBeside(), apart from the widgets.
 */
#include "app/data_counter.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/records_keeper.h"
#include "records/export.h"
#include "records/odds.h"
#include "sim/plot/slump_plot.h"

namespace quindaro {

namespace {

constexpr int kGap = 8;          // between the machine and the counter
constexpr int kWidest = 560;     // the counter's width where there is room
constexpr int kNarrowest = 480;  // and the least it takes
// An item's display text holds caption and value together for a screen reader. These two roles
// hold them apart for drawing: fillItems writes them and ItemDelegate reads them.
constexpr int kCaptionRole = Qt::UserRole;
constexpr int kValueRole = Qt::UserRole + 1;

QString text(const std::string& s) { return QString::fromStdString(s); }

// An item of a list of records: read as its caption and its value in one, drawn with the
// caption at the left and the value at the right.
class ItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    // initStyleOption has just copied the display text into the option. Clearing it lets the style
    // draw background, selection and focus without the text, which is then drawn in two parts
    // below.
    o.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
    const QRect r = option.rect.adjusted(6, 0, -6, 0);
    // The view uses the same painter for its other items, so the pen is put back afterwards.
    painter->save();
    painter->setPen(o.palette.color(
        option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, index.data(kCaptionRole).toString());
    painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, index.data(kValueRole).toString());
    painter->restore();
  }
};

QTableWidget* newTable(QWidget* parent, const QString& objectName) {
  auto* t = new QTableWidget(parent);
  t->setObjectName(objectName);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->verticalHeader()->setVisible(false);
  // The row height follows the font. The constructor multiplies this same figure by the row count
  // to size the tables that do not scroll.
  t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
  t->setWordWrap(false);
  return t;
}

QTableWidget* newItemList(QWidget* parent, const QString& objectName) {
  QTableWidget* t = newTable(parent, objectName);
  t->setColumnCount(1);
  t->horizontalHeader()->setStretchLastSection(true);
  // setItemDelegate does not take ownership, so the table is made the delegate's parent and
  // deletes it.
  t->setItemDelegate(new ItemDelegate(t));
  t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return t;
}

// Sets a cell's text, leaving one that already reads so alone (a screen reader is told only
// of what changed).
QTableWidgetItem* setCell(QTableWidget* t, int row, int column, const QString& value) {
  QTableWidgetItem* item = t->item(row, column);
  if (item == nullptr) {
    item = new QTableWidgetItem(value);
    // The table owns the item from here on.
    t->setItem(row, column, item);
  } else if (item->text() != value) {
    item->setText(value);
  }
  return item;
}

void fillItems(QTableWidget* t, const records::ItemList& list) {
  t->setAccessibleName(text(list.caption));
  t->setHorizontalHeaderLabels({text(list.caption)});
  t->setRowCount(static_cast<int>(list.items.size()));
  for (int row = 0; row < t->rowCount(); ++row) {
    const records::Item& i = list.items[static_cast<std::size_t>(row)];
    QTableWidgetItem* item = setCell(t, row, 0, text(i.text()));
    item->setData(kCaptionRole, text(i.caption));
    item->setData(kValueRole, text(i.value));
  }
}

// Each row needs at least as many cells as there are headers, since the header count sets how many
// are read. With newestFirst, rows gained since the last fill are inserted above the old ones
// rather than added below.
void fillTable(QTableWidget* t, const records::Table& table, bool newestFirst) {
  t->setAccessibleName(text(table.caption));
  t->setColumnCount(static_cast<int>(table.headers.size()));
  QStringList headers;
  for (const std::string& h : table.headers) headers << text(h);
  t->setHorizontalHeaderLabels(headers);
  const int rows = static_cast<int>(table.rows.size());
  // The newest rows come in at the top: the rows already shown move down unchanged.
  if (newestFirst && rows > t->rowCount()) {
    // With 3 rows shown and 5 in the table, two empty rows go in at the top and the old rows 0 to
    // 2 become 2 to 4. setCell then finds their text unchanged and writes only the two new rows.
    for (int n = rows - t->rowCount(); n > 0; --n) t->insertRow(0);
  }
  // Does nothing after the insertions above. Otherwise it adds rows at the end or drops the last
  // ones.
  t->setRowCount(rows);
  for (int row = 0; row < rows; ++row) {
    const auto& cells = table.rows[static_cast<std::size_t>(row)];
    for (int column = 0; column < t->columnCount(); ++column) {
      QTableWidgetItem* item =
          setCell(t, row, column, text(cells[static_cast<std::size_t>(column)]));
      if (column > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
  }
}

// The graph is a picture to a screen reader, read by its name and description.
QAccessibleInterface* graphFactory(const QString& className, QObject* object) {
  // Returning null passes the question on to the other factories. The widget check makes the cast
  // below valid.
  if (className != QLatin1String("quindaro::SlumpGraph") || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
}

// QSaveFile writes to a temporary file and replaces the target only in commit(). If opening,
// writing or committing fails, a file already at the path keeps its old contents. The user is told
// only when there is a parent for the message box; the return value tells the caller either way.
bool saveText(QWidget* parent, const QString& path, const std::string& bytes) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) &&
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
          static_cast<qint64>(bytes.size()) &&
      file.commit()) {
    return true;
  }
  if (parent != nullptr) {
    QMessageBox::warning(parent, parent->windowTitle(),
                         QStringLiteral("%1: %2").arg(path, file.errorString()));
  }
  return false;
}

}  // namespace

// QRect::right() is the last pixel inside, left + width - 1, hence the + 1 where the counter goes
// to the right. On a screen 0 to 1919 with the machine at 100 to 899, the room is 1919 - 899 - 8 =
// 1012, so a counter 560 wide goes at x = 908.
BesidePlace placeBeside(const QRect& machine, const QRect& available, int width) {
  const int top = available.top();
  const int height = available.height();
  if (available.right() - machine.right() - kGap >= width) {
    return {{machine.right() + 1 + kGap, top, width, height}, 0};
  }
  // With the machine's left edge at 700 and the screen's at 0 the room is 692. A counter 560 wide
  // goes at 132 and ends at 691, leaving the 8 pixel gap.
  if (machine.left() - available.left() - kGap >= width) {
    return {{machine.left() - kGap - width, top, width, height}, 0};
  }
  // Both side by side from the screen's left edge, the machine first.
  const int shift = available.left() - machine.left();
  // The counter is placed as if the machine had already moved, so the caller must apply the shift.
  // On a screen 1400 wide, a machine 800 wide at 300 has 292 free on either side: it shifts by
  // -300 and the counter starts at 808.
  return {{available.left() + machine.width() + kGap, top, width, height}, shift};
}

SlumpGraph::SlumpGraph(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("slump-graph"));
  setMinimumHeight(240);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Keeps a copy of the data, because painting happens later, whenever Qt asks for it. The repaint
// is requested even when name and description stay the same, as the curve may still differ.
void SlumpGraph::show(const sim::SlumpPlotData& data, const QString& name,
                      const QString& description) {
  data_ = data;
  if (accessibleName() != name) setAccessibleName(name);
  if (accessibleDescription() != description) setAccessibleDescription(description);
  update();
}

void SlumpGraph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  sim::paintSlumpPlot(painter, data_,
                      {static_cast<double>(width()), static_cast<double>(height())});
}

DataCounter::DataCounter(RecordsKeeper& records, records::Language language, QWidget* parent)
    : QWidget(parent, Qt::Window), records_(records), language_(language) {
  // Accessible factories belong to the whole process, so a static local installs this one once,
  // however many counters are made.
  static const bool factory = [] {
    QAccessible::installFactory(graphFactory);
    return true;
  }();
  static_cast<void>(factory);
  setObjectName(QStringLiteral("data-counter"));
  // An open or closed counter does not count when Qt decides whether the last window has gone.
  // Closing the machine's window can therefore end the program while the counter is still open.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(text(records::counterTitle(language)));

  session_ = newItemList(this, QStringLiteral("session"));
  lifetime_ = newItemList(this, QStringLiteral("lifetime"));
  odds_ = newTable(this, QStringLiteral("odds"));
  history_ = newTable(this, QStringLiteral("history"));
  graph_ = new SlumpGraph(this);
  saveLog_ = new QPushButton(this);
  saveHistory_ = new QPushButton(this);
  connect(saveLog_, &QPushButton::clicked, this, [this] { chooseAndSave(true); });
  connect(saveHistory_, &QPushButton::clicked, this, [this] { chooseAndSave(false); });

  auto* lists = new QHBoxLayout;
  lists->addWidget(session_, 1, Qt::AlignTop);
  lists->addWidget(lifetime_, 1, Qt::AlignTop);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(saveLog_);
  buttons->addWidget(saveHistory_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists);
  layout->addWidget(graph_);
  layout->addWidget(odds_);
  layout->addWidget(history_, 1);
  layout->addLayout(buttons);

  connect(&records_, &RecordsKeeper::gameEnded, this, &DataCounter::refresh);
  // This first fill must come before the sizing below, which reads the row counts and the odds
  // table's column count it sets.
  refresh();
  // The lists and the odds show all their rows; the history scrolls.
  for (QTableWidget* t : {session_, lifetime_, odds_}) {
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Header, rows and the frame's two edges: a header of 24, 5 rows of 22 and a frame of 1 give
    // 24 + 110 + 2 = 136. It is computed once, from the rows of the first fill.
    t->setFixedHeight(t->horizontalHeader()->sizeHint().height() +
                      t->rowCount() * t->verticalHeader()->defaultSectionSize() +
                      2 * t->frameWidth());
  }
  odds_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c < odds_->columnCount(); ++c) {
    odds_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  }
  history_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  resize(kWidest, 980);
}

DataCounter::~DataCounter() = default;

void DataCounter::refresh() {
  const records::SessionRecords& session = records_.session();
  // The odds are derived from the same session figures shown beside them, so both describe the
  // same games.
  view_ = records::counterView(session, records::oddsOf(session.figures()), records_.lifetime(),
                               records_.keepsFile(), language_);
  fillItems(session_, view_.session);
  fillItems(lifetime_, view_.lifetime);
  fillTable(odds_, view_.odds, false);
  fillTable(history_, view_.history, true);
  graph_->show(view_.graph, text(view_.graphName), text(view_.graphDescription));
  saveLog_->setText(text(view_.saveLog));
  saveHistory_->setText(text(view_.saveHistory));
}

void DataCounter::showBeside(QWidget& machine) {
  // A counter already on screen is only brought to the front. It stays where the user put it, and
  // the machine does not move.
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  const QScreen* screen = machine.screen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
  const QRect frame = machine.frameGeometry();
  // The counter's frame is taken to be as much wider and taller than its client area as the
  // machine's is.
  const int sides = frame.width() - machine.width();
  const int bars = frame.height() - machine.height();
  // The limits are for the client area, so the frame's sides are added to both. On a screen 1400
  // wide, with a machine frame of 800 and sides of 10, 1400 - 800 - 8 = 592 is cut to 570, which
  // leaves a client area of 560.
  const int width =
      std::clamp(available.width() - frame.width() - kGap, kNarrowest + sides, kWidest + sides);
  const BesidePlace place = placeBeside(frame, available, width);
  // pos() includes the window frame, as does the rectangle given to placeBeside, so the shift
  // applies without correction.
  if (place.machineShift != 0) machine.move(machine.pos() + QPoint(place.machineShift, 0));
  // resize() takes the client area's size while move() takes the frame's corner, so the frame is
  // subtracted here but not on the next line.
  resize(place.counter.width() - sides, place.counter.height() - bars);
  move(place.counter.topLeft());
  show();
}

bool DataCounter::saveGameLog(const QString& path) {
  return saveText(this, path, records::gameLogCsv(records_.session().games()));
}

bool DataCounter::saveHistory(const QString& path) {
  return saveText(this, path, records::jackpotHistoryCsv(records_.session().jackpots()));
}

// True saves the game log, false the jackpot history. The button's caption serves as the dialog's
// title.
void DataCounter::chooseAndSave(bool log) {
  const QString suggested =
      log ? QStringLiteral("quindaro-games.csv") : QStringLiteral("quindaro-jackpots.csv");
  const QString path =
      QFileDialog::getSaveFileName(this, log ? saveLog_->text() : saveHistory_->text(), suggested,
                                   QStringLiteral("CSV (*.csv)"));
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  if (log) {
    // The result can be dropped, as saveText has already shown any failure in a message box over
    // this window.
    saveGameLog(path);
  } else {
    saveHistory(path);
  }
}

}  // namespace quindaro
