// Whatever bytes a results file holds, merge either refuses it with a ResultsFileError or a
// MergeError, or it reads counts that merge, report and write without a fault the sanitizers
// see; and what it writes reads back to the same bytes.
//
// The seed corpus holds results files of the run below (seed 3, 4 sessions of 1,200 games)
// and of others: the second half merges with the first, so that mutations of it reach the
// merge and the report. Mutations that keep to JSON (a number nudged or set to a bound, a key
// dropped, repeated or added with a deep, long or huge value, a list cut or grown, a subtree
// taken from another file) keep most inputs readable far enough to reach the relations the
// counts obey; libFuzzer's own byte mutations stay for the rest.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sim/engine/int128.h"
#include "sim/engine/results_json.h"
#include "sim/engine/run.h"
#include "sim/model/exact_model.h"
#include "sim/report/report.h"

namespace {

using namespace quindaro::sim;
using nlohmann::json;

const Results& firstHalf() {
  static const Results results = [] {
    const std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> finished{0};
    return playSessions(RunIdentity{QUINDARO_VERSION, 3, 1200, 4}, shardSessions(4, 1, 2), 1, stop,
                        finished);
  }();
  return results;
}

// The exact figures depend only on the games per session; a few shapes recur endlessly.
const ExactFigures& exactFor(std::uint64_t gamesPerSession) {
  static std::map<std::uint64_t, ExactFigures> known;
  if (known.size() > 64) known.clear();
  const auto it = known.find(gamesPerSession);
  if (it != known.end()) return it->second;
  return known.emplace(gamesPerSession, exactFigures(gamesPerSession)).first->second;
}

// The report as text and the document as merge writes them; the document must read back
// into counts that write the very same bytes.
void reportAndRoundTrip(const Results& results) {
  const Report report = makeReport(results, exactFor(results.run.gamesPerSession));
  const std::string text = reportText(report);
  const std::string document = resultsDocument(results, reportJson(report));
  const Results again = parseResultsDocument(document);
  const Report reportAgain = makeReport(again, exactFor(again.run.gamesPerSession));
  if (resultsDocument(again, reportJson(reportAgain)) != document ||
      reportText(reportAgain) != text) {
    std::fprintf(stderr, "a document read back writes other bytes\n");
    std::abort();
  }
}

// The mutator's own parsing stays far from the reader's limits: deeper inputs, which only
// the reader's depth check sees, and large ones, whose parsing would cost more than their
// runs, are left to libFuzzer's byte mutations.
constexpr std::size_t kDeepestMutated = 200;
constexpr std::size_t kLargestMutated = 256 << 10;

std::size_t depthOf(const std::uint8_t* data, std::size_t size) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (inString) {
      if (c == '\\') ++i;
      if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::optional<json> parsed(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestMutated || depthOf(data, size) > kDeepestMutated) return std::nullopt;
  json doc = json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

class Mutation {
 public:
  explicit Mutation(unsigned seed) : rng_(seed) {}

  std::size_t below(std::size_t n) { return n == 0 ? 0 : rng_() % n; }
  bool oneIn(std::size_t n) { return below(n) == 0; }

  // A number nudged, scaled or set to a bound, in 128 bits so that nothing overflows: what
  // outgrows 64 bits becomes a fraction. A decimal string the same way.
  json number(const json& j) {
    const Int128 n = j.is_number_unsigned()  ? Int128{j.get<std::uint64_t>()}
                     : j.is_number_integer() ? Int128{j.get<std::int64_t>()}
                                             : 0;
    switch (below(10)) {
      case 0:
        return fitted(n + 1);
      case 1:
        return fitted(n - 1);
      case 2:
        return fitted(n * 2);
      case 3:
        return fitted(n * 1000);
      case 4:
        return std::numeric_limits<std::int64_t>::max();
      case 5:
        return std::numeric_limits<std::uint64_t>::max();
      case 6:
        return std::numeric_limits<std::int64_t>::min();
      case 7:
        return 0;
      case 8:
        return -static_cast<double>(n) / 3;
      default:
        return int128Text(n);
    }
  }
  static json fitted(Int128 n) {
    if (n >= 0 && n <= Int128{std::numeric_limits<std::uint64_t>::max()}) {
      return static_cast<std::uint64_t>(n);
    }
    if (n < 0 && n >= Int128{std::numeric_limits<std::int64_t>::min()}) {
      return static_cast<std::int64_t>(n);
    }
    return static_cast<double>(n);
  }
  json text(const json& j) {
    const std::string s = j.get<std::string>();
    switch (below(6)) {
      case 0:
        return s + "0";
      case 1:
        return "-" + s;
      case 2:
        return "170141183460469231731687303715884105727";
      case 3:
        return "-170141183460469231731687303715884105728";
      case 4:
        return s.empty() ? s : s.substr(0, s.size() - 1);
      default:
        return std::string(below(4) + 1, '9') + s;
    }
  }
  // A size of 1 to 2^16, as often below 256 as above, and now and then up to 2^20: most
  // inputs stay small and quick.
  std::size_t size() {
    return std::size_t{1} + below(std::size_t{1} << below(oneIn(16) ? 21 : 17));
  }

  // What an unknown key or a list is given: deep, long or huge.
  json shape() {
    switch (below(4)) {
      case 0: {
        json deep = json::array();
        for (std::size_t d = below(70); d > 0; --d) deep = json::array({deep});
        return deep;
      }
      case 1:
        return json(std::vector<int>(size(), 0));
      case 2: {
        json wide = json::object();
        for (std::size_t k = size() / 16; k > 0; --k) wide[std::to_string(k)] = 1;
        return wide;
      }
      default:
        return std::string(size(), 'x');
    }
  }

  // Where a change goes: a walk down from the top, into a member or an element picked at
  // random, stopping at each level by chance (and at a leaf).
  json::json_pointer somewhere(const json& doc) {
    json::json_pointer at;
    const json* j = &doc;
    while ((j->is_object() || j->is_array()) && !j->empty() && !oneIn(4)) {
      const std::size_t i = below(j->size());
      if (j->is_object()) {
        const auto it = std::next(j->begin(), static_cast<std::ptrdiff_t>(i));
        at /= it.key();
        j = &it.value();
      } else {
        at /= i;
        j = &(*j)[i];
      }
    }
    return at;
  }

  // A value of the other file put where this one has it, if it does.
  std::string cross(json doc, const json& other) {
    for (int tries = 0; tries < 8; ++tries) {
      const json::json_pointer at = somewhere(other);
      if (at.empty() || !doc.contains(at) || doc[at] == other[at]) continue;
      doc[at] = other[at];
      return written(doc);
    }
    return change(std::move(doc));
  }

  // One change somewhere in the document; sometimes a key repeated in its text.
  std::string change(json doc) {
    json& j = doc[somewhere(doc)];
    std::string repeated;
    switch (below(8)) {
      case 0:  // a deep, long or huge value
        j = shape();
        break;
      case 1:  // a key dropped, or a list cut
        if (j.is_object() && !j.empty()) {
          j.erase(std::next(j.begin(), static_cast<std::ptrdiff_t>(below(j.size()))));
        } else if (j.is_array() && !j.empty()) {
          j.erase(below(j.size()));
        }
        break;
      case 2:  // an element repeated, a list grown
        if (j.is_array() && !j.empty()) {
          j.push_back(j[below(j.size())]);
        } else if (j.is_object()) {
          j["note"] = shape();
        }
        break;
      case 3:  // a key repeated, with another value
        if (j.is_object() && !j.empty()) {
          repeated = std::next(j.begin(), static_cast<std::ptrdiff_t>(below(j.size()))).key();
          j["\x01repeated"] = number(json(below(10)));
        }
        break;
      case 4:  // a histogram key moved
        if (j.is_object() && !j.empty()) {
          const auto it = std::next(j.begin(), static_cast<std::ptrdiff_t>(below(j.size())));
          const json value = it.value();
          const std::string key = it.key();
          j.erase(it);
          j[key + (oneIn(2) ? "0" : "1")] = value;
        }
        break;
      default:  // a value nudged
        if (j.is_number()) {
          j = number(j);
        } else if (j.is_string()) {
          j = text(j);
        } else if (oneIn(4)) {
          j = shape();
        }
        break;
    }
    std::string t = written(doc);
    if (!repeated.empty()) {
      const std::string marker = "\"\\u0001repeated\"";
      const std::size_t where = t.find(marker);
      if (where != std::string::npos)
        t.replace(where, marker.size(),
                  json(repeated).dump(-1, ' ', false, json::error_handler_t::replace));
    }
    return t;
  }

 private:
  // Indented as the program writes, or not at all; a string cut inside a character is
  // written with U+FFFD in its place, as the parser would not take it.
  std::string written(const json& doc) {
    return doc.dump(oneIn(2) ? 1 : -1, ' ', false, json::error_handler_t::replace);
  }

  std::minstd_rand rng_;
};

std::size_t copied(const std::string& text, std::uint8_t* data, std::size_t most) {
  if (text.size() > most) return 0;
  std::memcpy(data, text.data(), text.size());
  return text.size();
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t most);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t most, unsigned int seed) {
  Mutation m(seed);
  if (!m.oneIn(4)) {
    if (const auto doc = parsed(data, size)) {
      if (const std::size_t n = copied(m.change(*doc), data, most)) return n;
    }
  }
  return LLVMFuzzerMutate(data, size, most);
}

// Two results files crossed: a value of the second put where the first has it.
extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* a, std::size_t aSize,
                                                 const std::uint8_t* b, std::size_t bSize,
                                                 std::uint8_t* out, std::size_t most,
                                                 unsigned int seed) {
  Mutation m(seed);
  const auto first = parsed(a, aSize);
  const auto second = parsed(b, bSize);
  if (first && second) {
    if (const std::size_t n = copied(m.cross(*first, *second), out, most)) return n;
  }
  const std::size_t n = std::min(aSize, most);
  std::memcpy(out, a, n);
  return n;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Results part;
  try {
    part = parseResultsDocument(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const ResultsFileError&) {
    return 0;
  }
  reportAndRoundTrip(part);
  Results merged = firstHalf();
  try {
    mergeInto(merged, part);
  } catch (const MergeError&) {
    return 0;
  }
  reportAndRoundTrip(merged);
  return 0;
}
