#pragma once

#include <string>
#include <vector>

#include "records/lifetime.h"
#include "records/odds.h"
#include "records/session.h"
#include "sim/plot/slump_plot_data.h"

namespace quindaro::records {

// The language the data counter speaks: the narration's.
enum class Language { Japanese, English };

// Records read as the board's rows are: a caption and its value, read as one item
// ("通算回転数 12,345").
struct Item {
  std::string caption;
  std::string value;
  std::string text() const { return caption + ' ' + value; }
};
struct ItemList {
  std::string caption;  // the list's name, also its one column's header
  std::vector<Item> items;
};

// A table with headers and rows, each row one line of the same number of cells.
struct Table {
  std::string caption;
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
};

// Everything the data counter shows, as text in one language: the window and the page draw
// this, so both say the same thing in the same order.
struct CounterView {
  std::string title;             // "QUINDARO データカウンター"
  ItemList session;              // this session's figures
  Table odds;                    // each rate beside the exact model's
  Table history;                 // the jackpots, newest first
  ItemList lifetime;             // the lifetime records
  std::string graphName;         // "スランプグラフ"
  std::string graphDescription;  // its highest, lowest and last balance
  sim::SlumpPlotData graph;      // the session's slump graph, in the language's words
  std::string saveLog;           // the two buttons that save the session as CSV
  std::string saveHistory;
};

// The view for a session as it stands, beside its odds (oddsOf, once a game) and the lifetime
// records; `keepsFile` false says the lifetime records are this session's alone.
CounterView counterView(const SessionRecords& session, const Odds& odds, const Lifetime& lifetime,
                        bool keepsFile, Language language);

// The counter's title alone, for a window made before any game.
std::string counterTitle(Language language);

// What the machine's window and the page offer beside the machine, in the language.
struct Offers {
  std::string openCounter;        // "データカウンター"
  std::string continueLast;       // "前回の続きから"
  std::string nothingToContinue;  // why a fresh session starts instead
  std::string cannotContinue;
};
Offers offers(Language language);

// A whole number as the counter writes it: grouped by thousands, a minus sign before it.
std::string groupedNumber(std::int64_t n);

}  // namespace quindaro::records
