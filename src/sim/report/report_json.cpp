/*
 * Renders a Report as JSON whose keys keep the order in which they are assigned, so the order of
 * statements in reportJson is the order of the output. A value that is absent or not finite is
 * written as null and its key stays, which gives every figure the same shape. The keys of
 * differing figures are gathered while the topics are walked and written last, as a summary.
 */
#include <cmath>
#include <optional>

#include "sim/report/report.h"

namespace quindaro::sim {

namespace {

using ordered_json = nlohmann::ordered_json;

// JSON has no infinity or NaN, so both become null.
ordered_json number(double v) {
  if (!std::isfinite(v)) return nullptr;
  return v;
}

// Shared by figures and caption claims. All five keys are written even when nothing was measured.
ordered_json estimateJson(const std::optional<Estimate>& e) {
  ordered_json j = ordered_json::object();
  j["measured"] = e ? number(e->value) : nullptr;
  j["low"] = e && e->interval ? number(e->interval->first) : nullptr;
  j["high"] = e && e->interval ? number(e->interval->second) : nullptr;
  // The judgement's bound; an end at infinity (a rate that may be 0, as "1 in N") is null.
  j["bound_low"] = e && e->bound ? number(e->bound->first) : nullptr;
  j["bound_high"] = e && e->bound ? number(e->bound->second) : nullptr;
  return j;
}

// None gives a null pointer, which the caller has to test before making a JSON string of it.
const char* judgementName(Judgement j) {
  switch (j) {
    case Judgement::Agrees:
      return "agrees";
    case Judgement::Differs:
      return "differs";
    case Judgement::TooFewGames:
      return "too few games to judge";
    case Judgement::None:
      break;
  }
  return nullptr;
}

}  // namespace

ordered_json reportJson(const Report& r) {
  ordered_json j;
  j["partial"] = r.partial;
  j["sessions_complete"] = r.sessionsComplete;
  j["sessions_cut_short"] = r.sessionsCut;
  j["games"] = r.games;
  j["play_time_ms"] = r.playMs;
  j["intervals"] = r.intervalsNote;
  ordered_json figures = ordered_json::object();
  ordered_json differing = ordered_json::array();
  for (const Topic& topic : r.topics) {
    ordered_json entries = ordered_json::object();
    for (const Figure& f : topic.figures) {
      ordered_json figure = estimateJson(f.measured);
      figure["exact"] = f.exact ? number(*f.exact) : nullptr;
      const char* judgement = judgementName(f.judgement);
      // Tested first because a JSON string cannot be built from a null pointer; a figure with no
      // judgement gets null.
      figure["judgement"] = judgement ? ordered_json(judgement) : ordered_json(nullptr);
      figure["differs"] = f.differs();
      entries[f.key] = figure;
      // The same "topic.figure" form that Report::figure accepts.
      if (f.differs()) differing.push_back(topic.key + "." + f.key);
    }
    figures[topic.key] = entries;
  }
  j["figures"] = figures;
  ordered_json quantiles = ordered_json::array();
  for (const Report::Quantile& q : r.balanceQuantiles) {
    quantiles.push_back({{"q", q.q}, {"balance", number(q.balance)}});
  }
  j["final_balance_quantiles"] = quantiles;
  ordered_json dists = ordered_json::object();
  for (const Distribution& d : r.distributions) {
    ordered_json bins = ordered_json::array();
    for (const Distribution::Bin& bin : d.bins) {
      // The open range's end is a marker, the largest int64, and is written as null so that it is
      // not read as a real length.
      bins.push_back(
          {{"from", bin.from},
           {"to", bin.to == Distribution::kOpen ? ordered_json(nullptr) : ordered_json(bin.to)},
           {"count", bin.count},
           {"share", number(bin.share)},
           {"exact", bin.exact ? number(*bin.exact) : nullptr}});
    }
    dists[d.key] = {{"unit", d.unit}, {"total", d.total}, {"bins", bins}};
  }
  j["distributions"] = dists;
  ordered_json claimsJson = ordered_json::array();
  for (const Claim& c : r.claims) {
    ordered_json claim = {{"label", c.caption.label},
                          {"unit", c.caption.unit},
                          {"caption", c.caption.caption},
                          {"figure", c.figure},
                          {"claimed", number(c.caption.claimed)},
                          {"exact", number(c.caption.exact)}};
    // Adds the measurement's keys after the claim's own. update overwrites keys that exist
    // already, so estimateJson must not write one named "exact" or "claimed".
    claim.update(estimateJson(c.measured));
    claim["exact_agrees"] = c.exactAgrees;
    // Three states: true, false, or null when the run gives no bound to hold the claim against.
    claim["measured_agrees"] =
        c.measuredAgrees ? ordered_json(*c.measuredAgrees) : ordered_json(nullptr);
    claimsJson.push_back(claim);
  }
  j["caption_claims"] = claimsJson;
  j["differences"] = differing;
  return j;
}

}  // namespace quindaro::sim
