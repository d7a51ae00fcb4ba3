#pragma once

#include <QWidget>

#include "records/counter.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace quindaro {

class RecordsKeeper;
class SlumpGraph;

// Where a window of `width` goes beside the machine's frame so that it covers none of it:
// right of it where there is room, else left of it, else the machine must move (by the
// returned shift) for both to fit side by side; the height is the screen's.
struct BesidePlace {
  QRect counter;     // the counter's frame
  int machineShift;  // how far the machine's frame moves along x (0 when it stays)
};
BesidePlace placeBeside(const QRect& machineFrame, const QRect& available, int width);

// The data counter: a window of its own beside the machine with the session's figures, its
// rates beside the exact model's, the jackpot history newest first, the slump graph drawn as
// quindaro-sim --plot draws it, and the lifetime records; and the game log and the history
// saved as CSV. It follows the records live, at the end of each game. Closing it closes only
// it: play goes on.
//
// A screen reader reads it as tables with headers and rows: the session and the lifetime
// records as lists of items, each its caption and its value ("通算回転数 12,345") as the board
// reads; the odds and the jackpot history with a row a line; the graph by its name and a
// description of its highest, lowest and last balance.
class DataCounter final : public QWidget {
  Q_OBJECT

 public:
  DataCounter(RecordsKeeper& records, records::Language language, QWidget* parent = nullptr);
  ~DataCounter() override;

  // Shows it beside the machine's window (moving the machine only where both do not fit
  // otherwise), or raises it when it is shown already.
  void showBeside(QWidget& machine);

  // The session's game log and jackpot history written to a file, whole or not at all.
  bool saveGameLog(const QString& path);
  bool saveHistory(const QString& path);

  const records::CounterView& view() const { return view_; }
  QTableWidget* sessionTable() const { return session_; }
  QTableWidget* oddsTable() const { return odds_; }
  QTableWidget* historyTable() const { return history_; }
  QTableWidget* lifetimeTable() const { return lifetime_; }
  SlumpGraph* graph() const { return graph_; }

 public slots:
  // The records as they stand now.
  void refresh();

 private:
  void chooseAndSave(bool log);

  RecordsKeeper& records_;
  records::Language language_;
  records::CounterView view_;
  QTableWidget* session_ = nullptr;
  QTableWidget* lifetime_ = nullptr;
  QTableWidget* odds_ = nullptr;
  QTableWidget* history_ = nullptr;
  SlumpGraph* graph_ = nullptr;
  QPushButton* saveLog_ = nullptr;
  QPushButton* saveHistory_ = nullptr;
};

// The session's slump graph, drawn by the simulator's graph code at the widget's size. Its
// accessible object is a picture named "スランプグラフ" ("slump graph") whose description
// says its highest, lowest and last balance.
class SlumpGraph final : public QWidget {
  Q_OBJECT

 public:
  explicit SlumpGraph(QWidget* parent = nullptr);
  void show(const sim::SlumpPlotData& data, const QString& name, const QString& description);
  QSize sizeHint() const override { return {560, 270}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  sim::SlumpPlotData data_;
};

}  // namespace quindaro
