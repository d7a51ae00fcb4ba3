// The records file after a long session, and what one write of it costs: its size after
// 10,000 games (a seeded session, kept as its seed, and one on the program's own draws, kept
// as the record of every draw), and the time of a whole write (the lock, the file read and
// merged, written beside it, synced, renamed, the folder synced) and of making its text alone.
//
//   quindaro_bench_records [games] [writes] [folder]
//       games per session (10,000), writes timed (200), where the file goes (a new folder in
//       /tmp: the disk the file would be on decides the syncs' cost)
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/decimal.h"
#include "host/host.h"
#include "keeper/session_keeper.h"
#include "records/document.h"
#include "store/records_file.h"

namespace {

using namespace quindaro;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void measure(const char* what, std::optional<std::uint64_t> seed, std::uint64_t games,
             std::uint64_t writes, const std::string& folder) {
  Host host(seed);
  SessionKeeper keeper(host);
  host.clickStart(0);
  while (keeper.session().figures().games < games) {
    host.runUntil(host.machine().timers.nextDeadline());
  }
  const auto entry = keeper.entry(false, 1, "bench");
  std::filesystem::remove_all(folder);
  store::RecordsFile file(folder, [](const std::string& line) { std::puts(line.c_str()); });

  std::vector<double> whole, text;
  for (std::uint64_t i = 0; i < writes; ++i) {
    const auto t0 = Clock::now();
    file.save(keeper.contribution(), entry);
    const auto t1 = Clock::now();
    records::Document d = file.load();
    const auto t2 = Clock::now();
    const std::string json = records::toJson(d);
    const auto t3 = Clock::now();
    whole.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    text.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    static_cast<void>(json);
  }
  const auto size = std::filesystem::file_size(std::filesystem::path(folder) / "records.json");
  std::printf(
      "%s, %s games: records.json %s bytes; a write %.2f ms (median of %llu, %.2f to %.2f),"
      " its text alone %.3f ms\n",
      what, groupedCount(games).c_str(), groupedCount(size).c_str(), median(whole),
      static_cast<unsigned long long>(writes), *std::min_element(whole.begin(), whole.end()),
      *std::max_element(whole.begin(), whole.end()), median(text));
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t games = argc > 1 ? wholeNumber(argv[1]).value_or(10'000) : 10'000;
  const std::uint64_t writes = argc > 2 ? wholeNumber(argv[2]).value_or(200) : 200;
  std::string folder = argc > 3 ? argv[3] : "";
  if (folder.empty()) {
    std::string pattern = "/tmp/quindaro-bench-records-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    folder = pattern + "/quindaro";
  }
  measure("seeded", std::uint64_t{24}, games, writes, folder);
  measure("the program's own draws", std::nullopt, games, writes, folder);
  std::filesystem::remove_all(std::filesystem::path(folder).parent_path());
  return 0;
}
