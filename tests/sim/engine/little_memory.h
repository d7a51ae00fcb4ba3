#pragma once

// Out of memory made real: a child process whose address space is what it has already mapped,
// with the memory free in it all taken but for a few MiB, so that the next large allocation
// fails as it does on a full machine.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

namespace quindaro::sim::testing {

// Whether `body` returns true in a child left `spare` bytes; false also when the child ends
// otherwise (a std::bad_alloc that nothing catches ends it by a signal).
inline bool withLittleMemory(std::size_t spare, const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    std::vector<void*> taken;
    taken.reserve(std::size_t{1} << 22);
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    const rlim_t most = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    const rlimit limit{most, most};
    ::setrlimit(RLIMIT_AS, &limit);
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{1} << 12, std::size_t{64}}) {
      while (taken.size() < taken.capacity()) {
        void* p = std::malloc(size);
        if (p == nullptr) break;
        taken.push_back(p);
      }
    }
    for (std::size_t freed = 0; freed < spare && !taken.empty(); taken.pop_back()) {
      freed += ::malloc_usable_size(taken.back());
      std::free(taken.back());
    }
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quindaro::sim::testing
