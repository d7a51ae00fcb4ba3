#include "sim/engine/atomic_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "sim/engine/quote.h"

namespace quindaro::sim {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  throw FileError("cannot " + what + " " + shownPath(path) + ": " + std::strerror(error));
}

std::string directoryOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

// The file an output path names: every symbolic link followed, also one whose target does not
// exist yet, so that a link to a new name is written through rather than replaced. A relative
// link is read from the link's directory, as the system reads it; a loop of links is refused
// after as many hops as the system takes (ELOOP).
std::string targetOf(const std::string& path) {
  constexpr int kMostHops = 40;
  std::filesystem::path name = path;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0) {
      if (errno == ENOENT) break;  // a new name
      fail("write", path, errno);
    }
    if (!S_ISLNK(info.st_mode)) break;
    if (hops == kMostHops) fail("write", path, ELOOP);
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(name, error);
    if (error) fail("write", path, error.value());
    name = link.is_absolute() ? link : name.parent_path() / link;
  }
  return name.string();
}

// Refuses a target that exists and is not a regular file, or that may not be written. Root
// may write any file, so for root a file without a write permission bit counts as read-only.
void checkTarget(const std::string& path, const std::string& target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) {
    if (errno == ENOENT) return;  // a new file
    fail("write", path, errno);
  }
  if (S_ISDIR(info.st_mode)) fail("write", path, EISDIR);
  if (!S_ISREG(info.st_mode)) {
    throw FileError("cannot write " + shownPath(path) +
                    ": not a regular file, and only files are replaced (- writes to standard "
                    "output)");
  }
  if (::access(target.c_str(), W_OK) != 0) fail("write", path, errno);
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) fail("write", path, EACCES);
}

// A new temporary file beside the target, open for writing; its name is filled in.
int createTemporary(const std::string& path, const std::string& target, std::vector<char>& name) {
  const std::filesystem::path t(target);
  // A hidden name beside the target, so the rename stays within one file system.
  // Appended rather than "." + ...: GCC 12 warns falsely (-Wrestrict) of the inlined insert.
  std::string hidden(1, '.');
  hidden += t.filename().string();
  hidden += ".XXXXXX";
  const std::string pattern = (t.parent_path() / hidden).string();
  name.assign(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) fail("write", path, errno);
  return fd;
}

// Removes the temporary unless it was renamed into place.
class Temporary {
 public:
  explicit Temporary(std::string name) : name_(std::move(name)) {}
  ~Temporary() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(name_.c_str());
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  void setFd(int fd) { fd_ = fd; }
  int fd() const { return fd_; }
  int releaseFd() { return std::exchange(fd_, -1); }
  const std::string& name() const { return name_; }
  void keep() { kept_ = true; }

 private:
  std::string name_;
  int fd_ = -1;
  bool kept_ = false;
};

// Closes a descriptor however the reading ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

 private:
  int fd_;
};

mode_t usualMode() {
  // umask can only be read by setting it; set it straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes) {
  // Checked again: what the path names may have changed during a long run.
  const std::string target = targetOf(path);
  checkTarget(path, target);
  std::vector<char> name;
  const int fd = createTemporary(path, target, name);
  Temporary temporary(name.data());
  temporary.setFd(fd);

  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("write", path, errno);
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fchmod(fd, usualMode()) != 0) fail("write", path, errno);
  if (::fsync(fd) != 0) fail("write", path, errno);
  if (::close(temporary.releaseFd()) != 0) fail("write", path, errno);
  if (::rename(temporary.name().c_str(), target.c_str()) != 0) fail("write", path, errno);
  temporary.keep();
  // The rename itself lasts only once the directory is synced too.
  const int dir = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::string readFile(const std::string& path, std::size_t most, std::chrono::milliseconds quiet) {
  // Opened without waiting: opening a pipe that no program writes to waits for a writer, for
  // ever if none comes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail("read", path, errno);
  const Descriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) fail("read", path, errno);
  if (S_ISDIR(info.st_mode)) fail("read", path, EISDIR);
  const bool regular = S_ISREG(info.st_mode);
  const bool pipe = S_ISFIFO(info.st_mode);
  // A file known to be too large is refused before its first byte; a pipe or a device once it
  // has given too much.
  const auto tooLarge = [&] {
    return FileError("cannot read " + shownPath(path) + ": larger than " +
                     std::to_string(most >> 20) + " MiB, which no results file comes near");
  };
  if (regular && static_cast<std::uint64_t>(info.st_size) > most) throw tooLarge();
  // A file is read as it is, and a pipe as long as its writer lives: once opened, a pipe with
  // no writer reads as ended at once. A device (a terminal, a serial line) may never give a
  // byte, so each of its reads has a deadline.
  const bool deadline = !regular && !pipe;
  if (!deadline && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    fail("read", path, errno);
  }
  std::string content;
  std::vector<char> buffer(1 << 16);
  try {
    while (true) {
      if (content.size() > most) throw tooLarge();
      if (deadline) {
        pollfd ready{fd, POLLIN, 0};
        const int n = ::poll(&ready, 1, static_cast<int>(quiet.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("read", path, errno);
        if (n == 0) {
          throw FileError("cannot read " + shownPath(path) + ": nothing came from it for " +
                          std::to_string(quiet.count() / 1000) + " s");
        }
      }
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) fail("read", path, errno);
      if (n == 0) break;
      content.append(buffer.data(), static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    throw FileError("cannot read " + shownPath(path) + ": out of memory");
  }
  if (pipe && content.empty()) {
    throw FileError("cannot read " + shownPath(path) + ": nothing was written to the pipe");
  }
  return content;
}

void checkWritable(const std::string& path) {
  const std::string target = targetOf(path);
  checkTarget(path, target);
  std::vector<char> name;
  ::close(createTemporary(path, target, name));
  ::unlink(name.data());
}

std::string shownPath(const std::string& path) { return escaped(path, 1000); }

}  // namespace quindaro::sim
