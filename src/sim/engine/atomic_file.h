#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quindaro::sim {

// How long a device read as a file may give nothing before it is refused.
inline constexpr std::chrono::milliseconds kQuietestDevice{10'000};

// A file that could not be read or written, with the path and the system's reason.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes the bytes to `path` whole or not at all: into a new temporary file beside it, which
// is flushed and synced to disk and then renamed over `path`. Whatever fails on the way, the
// temporary is removed and `path` keeps what it held. The file gets the usual permissions
// (0666 less the umask), as if it had been created directly.
//
// Only a regular file or a new name is replaced: a device, a pipe, a socket or a directory is
// refused, and so is a file that may not be written. A symbolic link is followed, so that the
// file it names is replaced and the link stays a link.
void writeFileAtomically(const std::string& path, std::string_view bytes);

// The whole content of a file or a pipe; one that holds more than `most` bytes is refused
// once that many have been read. A pipe that no program writes to is refused at once, never
// waited on; a device that gives nothing for `quiet` is refused then.
std::string readFile(const std::string& path, std::size_t most = SIZE_MAX,
                     std::chrono::milliseconds quiet = kQuietestDevice);

// Fails early, before a long run, when writeFileAtomically(path) would fail at its end: it
// checks the target as that does, and creates and removes a temporary file where that would.
void checkWritable(const std::string& path);

// A path as a message shows it: control characters escaped, so that it stays on one line.
std::string shownPath(const std::string& path);

}  // namespace quindaro::sim
