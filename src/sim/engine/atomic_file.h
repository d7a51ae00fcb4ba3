#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quindaro::sim {

// A file that could not be read or written, with the path and the system's reason.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes the bytes to `path` whole or not at all: into a new temporary file beside it, which
// is flushed and synced to disk and then renamed over `path`. Whatever fails on the way, the
// temporary is removed and `path` keeps what it held. The file gets the usual permissions
// (0666 less the umask), as if it had been created directly.
void writeFileAtomically(const std::string& path, std::string_view bytes);

// The whole content of a file.
std::string readFile(const std::string& path);

// Fails early, before a long run, when `path` cannot be written at the end because its
// directory is missing or is not a directory, or `path` is a directory.
void checkWritable(const std::string& path);

}  // namespace quindaro::sim
