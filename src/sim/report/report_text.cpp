/*
 * Lays a Report out as plain text in fixed-width columns. reportText writes the heading, a table
 * for each topic, the distributions, the caption claims and a closing verdict, all through Lines,
 * which keeps one entry open at a time and trims it when the next begins. Shares stay fractions in
 * the report and become percentages only on their way into the text. The decimals of a figure
 * follow the width of its interval, and its exact value is shown to match, so that the two can be
 * compared by eye.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/decimal.h"
#include "sim/report/format.h"
#include "sim/report/report.h"

namespace quindaro::sim {

namespace {

// The value as the unit shows it: shares in %.
double shown(double v, Unit unit) { return unit == Unit::Share ? v * 100 : v; }

std::string withUnit(const std::string& number, Unit unit) {
  switch (unit) {
    case Unit::Share:
    case Unit::Percent:
      return number + " %";
    case Unit::OneIn:
      return "1 in " + number;
    case Unit::Ms:
      return number + " ms";
    case Unit::Number:
      break;
  }
  return number;
}

// Decimals that show an interval's half-width to two significant digits; whole numbers
// without a spread have none.
int decimalsFor(const std::optional<Estimate>& e, Unit unit) {
  if (!e) return 0;
  // Taken in the unit shown, so a share's half-width of 0.0012 counts as 0.12.
  const double half = e->interval ? shown((e->interval->second - e->interval->first) / 2, unit) : 0;
  // Written as a negated test so that NaN is caught along with zero. Without a usable spread,
  // whole values and milliseconds get no decimals and other values get 2.
  if (!(half > 0) || !std::isfinite(half)) {
    return e->value == std::round(e->value) ? 0 : (unit == Unit::Ms ? 0 : 2);
  }
  // A half-width of 0.12 has a log10 of about -0.92, floored to -1, which gives 2 decimals. One of
  // 34 gives 0, and one of 345 gives -1, raised to 0 by the clamp.
  return std::clamp(1 - static_cast<int>(std::floor(std::log10(half))), 0, 6);
}

// Decimals that show four significant digits of a value as its unit shows it.
int significantDecimals(double v, Unit unit) {
  const double x = std::fabs(shown(v, unit));
  if (!(x > 0) || !std::isfinite(x)) return 0;
  // 57.75 has a log10 of about 1.76, floored to 1, which gives 2 decimals; 6888.1 gives 0. Values
  // below 0.001 are held at 6 decimals and may show fewer than four digits.
  return std::clamp(3 - static_cast<int>(std::floor(std::log10(x))), 0, 6);
}

std::string valueText(double v, Unit unit, int decimals) {
  return withUnit(groupedText(shown(v, unit), decimals), unit);
}

// An exact value to one decimal more than its measurement, without trailing zeros beyond
// the measurement's own decimals: 57.75, 350, 6,888.1.
std::string exactText(double v, Unit unit, int decimals) {
  std::string number = groupedText(shown(v, unit), decimals + 1);
  if (number.find('.') != std::string::npos) {
    // `keep` is the length that must survive. With 2 decimals "57.750" keeps 5 characters and
    // becomes "57.75". With 0 decimals it ends before the point, so "350.0" is cut to "350." and
    // then loses the point, while the zero of 350 itself is kept.
    const std::size_t keep = number.find('.') + (decimals > 0 ? decimals + 1 : 0);
    while (number.size() > keep && number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
  }
  return withUnit(number, unit);
}

std::string intervalText(const Estimate& e, Unit unit, int decimals) {
  // No interval gives an empty text, which the caller pads to a blank column.
  if (!e.interval) return "";
  const std::string low = groupedText(shown(e.interval->first, unit), decimals);
  const std::string high = groupedText(shown(e.interval->second, unit), decimals);
  return withUnit(low + " to " + high, unit);
}

std::string padded(std::string text, std::size_t width, bool right) {
  // Width in characters as shown: count the bytes that start a UTF-8 character.
  std::size_t shownWidth = 0;
  // Later bytes of a UTF-8 character have the form 10xxxxxx, so the mask leaves 0x80 for them and
  // they are not counted: a two-byte letter counts once.
  for (const char c : text) shownWidth += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // Text too wide for its column is returned whole; it pushes the rest of the line to the right
  // rather than losing characters.
  if (shownWidth >= width) return text;
  const std::string fill(width - shownWidth, ' ');
  return right ? fill + text : text + fill;
}

std::string rangeLabel(const Distribution::Bin& bin) {
  if (bin.to == Distribution::kOpen)
    return groupedText(static_cast<double>(bin.from), 0) + " or more";
  if (bin.from == bin.to) return groupedText(static_cast<double>(bin.from), 0);
  return groupedText(static_cast<double>(bin.from), 0) + " to " +
         groupedText(static_cast<double>(bin.to), 0);
}

// The report's lines, each written whole and kept without the spaces that padding leaves at
// its end. line() ends the line before and starts the next; it may hold line breaks.
class Lines {
 public:
  // Every call returns the same stream, so a reference kept from an earlier call writes into the
  // newest line.
  std::ostringstream& line() {
    flush();
    return current_;
  }
  std::string text() {
    flush();
    return out_;
  }

 private:
  void flush() {
    // Splitting at line breaks lets an entry that begins with "\n" leave a blank line above it. An
    // entry with nothing in it adds no line, so the first call to line() puts nothing into the
    // output.
    std::istringstream in(current_.str());
    for (std::string l; std::getline(in, l);) {
      // For a line of spaces only the search gives npos, and npos + 1 wraps to 0, so the whole
      // line is erased.
      l.erase(l.find_last_not_of(' ') + 1);
      out_ += l + "\n";
    }
    current_.str("");
  }
  std::ostringstream current_;
  std::string out_;
};

// The exact value alone decides whether the claim holds; the measurement only adds whether this
// run shows the same. The missing measurement is handled first because the later branches
// dereference it.
std::string claimVerdict(const Claim& c) {
  if (!c.measuredAgrees) {
    return c.exactAgrees ? "it holds (not measured: too few games to judge)."
                         : "it is wrong (not measured: too few games to judge).";
  }
  if (c.exactAgrees) {
    return *c.measuredAgrees ? "it holds." : "it holds, though this run measures otherwise.";
  }
  return *c.measuredAgrees ? "it is wrong, though this run is too short to show it."
                           : "it is wrong, and the measurement shows it.";
}

// Column widths in characters, shared by the topic headings and the figure lines. The headings use
// kLabel + 2 to cover the two spaces that indent each figure.
constexpr std::size_t kLabel = 40, kValue = 16, kInterval = 34, kExact = 16;

void figureLine(std::ostream& out, const Figure& f) {
  // One number of decimals serves both the value and its interval, so their digits line up in
  // meaning.
  const int decimals = decimalsFor(f.measured, f.unit);
  out << "  " << padded(f.label, kLabel, false);
  if (f.measured) {
    out << padded(valueText(f.measured->value, f.unit, decimals), kValue, true)
        << padded(intervalText(*f.measured, f.unit, decimals), kInterval, true);
  } else {
    // The blank interval is still padded, which keeps the exact value in its column.
    out << padded("none", kValue, true) << padded("", kInterval, true);
  }
  if (f.exact) {
    // Beside a measurement, one digit more than it shows; alone, four significant digits.
    const bool measured = f.measured && f.measured->interval;
    // A share with a half-width of 0.12 % is shown to 2 decimals and its exact value to at most 3.
    // A measurement without an interval sets no precision, so the exact value then picks its own.
    const int exactDecimals = measured ? decimals : significantDecimals(*f.exact, f.unit);
    out << padded(exactText(*f.exact, f.unit, exactDecimals), kExact, true);
  }
  if (f.judgement == Judgement::Differs) out << "  << differs";
  if (f.judgement == Judgement::TooFewGames) out << "  too few games to judge";
}

void closing(std::ostream& out, const Report& r) {
  std::vector<std::string> differing;
  for (const Topic& topic : r.topics) {
    for (const Figure& f : topic.figures) {
      if (f.differs()) differing.push_back(topic.title + ": " + f.label);
    }
  }
  const std::size_t tooFew = r.count(Judgement::TooFewGames);
  const std::string unjudged =
      tooFew == 0 ? "" : " (" + counted(tooFew, "figure") + " with too few games to judge)";
  // The chance is turned into a number of runs: 1 / 1e-4 gives 10,000, with llround removing any
  // binary error.
  const std::string closingRuns =
      groupedCount(static_cast<std::uint64_t>(std::llround(1 / kClosingChance)));
  // One difference is enough for the first ending. Agreement is stated only if some figure was
  // judged to agree; with neither, the run was too small to say anything.
  if (!differing.empty()) {
    out << "Measured and exact differ, each outside its bound, which all the figures of a "
           "correct run together cross less than once in "
        << closingRuns << " runs:\n";
    for (const std::string& what : differing) out << "  " << what << "\n";
  } else if (r.count(Judgement::Agrees) > 0) {
    out << "Measured and exact agree: every exact value lies within its bound, which all the "
           "figures of a correct run together cross less than once in "
        << closingRuns << " runs" << unjudged << ".\n";
  } else {
    out << "Too few games to judge any figure against its exact value.\n";
  }
}

}  // namespace

std::string reportText(const Report& r) {
  Lines lines;
  const RunIdentity& run = r.run;
  lines.line() << "QUINDARO simulation: " << counted(run.sessions, "session") << " of "
               << counted(run.gamesPerSession, "game") << ", seed " << run.seed << " (quindaro-sim "
               << run.version << ")";
  const std::uint64_t assigned = sessionCount(r.assigned);
  // Counts that cover only part of the run's sessions name the spans they come from, a span of one
  // session by a single number.
  if (assigned != run.sessions) {
    std::ostringstream& out = lines.line();
    out << "These counts cover " << groupedCount(assigned) << " of the sessions:";
    for (const SessionSpan& span : r.assigned) {
      out << " " << span.first;
      if (span.count() > 1) out << "-" << span.last;
    }
    out << " (numbered from 0).";
  }
  if (r.partial) {
    lines.line() << "PARTIAL: interrupted. " << groupedCount(r.sessionsComplete) << " of "
                 << groupedCount(assigned) << " sessions were played to their end and "
                 << groupedCount(r.sessionsCut)
                 << " cut short; the games they finished are counted, their final balances are "
                    "not.";
  }
  // 3.6e6 ms make an hour. Below one hour the time is given in minutes: 1,800,000 ms is 0.5 hours,
  // shown as "30.0 minutes".
  const double hours = static_cast<double>(r.playMs) / 3.6e6;
  lines.line() << counted(r.games, "game") << " in "
               << (hours >= 1 ? groupedText(hours, 1) + " hours"
                              : groupedText(hours * 60, 1) + " minutes")
               << " of virtual play.";
  lines.line() << r.intervalsNote;

  for (const Topic& topic : r.topics) {
    lines.line() << "\n"
                 << padded(topic.title, kLabel + 2, false) << padded("measured", kValue, true)
                 << padded("95 % interval", kInterval, true) << padded("exact", kExact, true);
    for (const Figure& f : topic.figures) figureLine(lines.line(), f);
    // Tied to the topic's key "sessions". The label names the quantiles in the order makeReport
    // adds them, so the two have to change together.
    if (topic.key == "sessions" && !r.balanceQuantiles.empty()) {
      std::ostringstream& out = lines.line();
      out << "  " << padded("final balance at 5/25/50/75/95 %", kLabel, false) << "  ";
      for (std::size_t i = 0; i < r.balanceQuantiles.size(); ++i) {
        out << (i > 0 ? " / " : "") << groupedText(r.balanceQuantiles[i].balance, 0);
      }
    }
  }

  for (const Distribution& d : r.distributions) {
    lines.line() << "\n" << d.title;
    lines.line() << "  " << padded(d.unit, 20, false) << padded("count", 16, true)
                 << padded("measured", 12, true) << padded("exact", 12, true);
    for (const Distribution::Bin& bin : d.bins) {
      // An empty range is left out if it has no exact share or one below 0.00005 %. A range the
      // model does expect stays, with its count of 0.
      if (bin.count == 0 && (!bin.exact || *bin.exact < 5e-7)) continue;
      lines.line() << "  " << padded(rangeLabel(bin), 20, false)
                   << padded(groupedCount(bin.count), 16, true)
                   << padded(fixedText(bin.share * 100, 3) + " %", 12, true)
                   << padded(bin.exact ? fixedText(*bin.exact * 100, 3) + " %" : "", 12, true);
    }
  }

  lines.line() << "\nWhat the feature captions claim";
  // Points into r.claims, so the loop has to take each claim by reference; with a copy the pointer
  // would dangle on the next pass.
  const std::string* lastCaption = nullptr;
  for (const Claim& c : r.claims) {
    // Only neighbours are compared, so claims of one caption share a heading only if they follow
    // one another in the list.
    if (!lastCaption || *lastCaption != c.caption.caption) {
      lines.line() << (lastCaption ? "\n" : "") << "  \"" << c.caption.caption << "\"";
      lastCaption = &c.caption.caption;
    }
    std::ostringstream& out = lines.line();
    // The claim is shown with its own decimals and the exact value with up to one more: claimed
    // 7.41 stands beside exact 7.407.
    const int decimals = decimalsOf(c.caption.claimed);
    out << "    " << c.caption.label << ": claimed "
        << valueText(c.caption.claimed, c.unit, decimals) << ", exact "
        << exactText(c.caption.exact, c.unit, decimals);
    if (c.measured) {
      const int shownDecimals = decimalsFor(c.measured, c.unit);
      out << ", measured " << valueText(c.measured->value, c.unit, shownDecimals);
      if (c.measured->interval) {
        out << " (" << intervalText(*c.measured, c.unit, shownDecimals) << ")";
      }
    }
    out << ": " << claimVerdict(c);
  }
  // The verdict may hold several lines in this one entry; text() closes the entry and splits them,
  // so it has to come after closing().
  closing(lines.line() << "\n", r);
  return lines.text();
}

}  // namespace quindaro::sim
