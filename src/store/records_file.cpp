/*
 * Keeps the user's records in one JSON file that several running programs share. load() and save()
 * each take the folder's lock and go through readLocked(), which clears leftovers, reads the file
 * and moves an unusable one aside. save() then merges into that fresh copy and replaces the file
 * before the lock goes. File errors end in failed(), so play continues without records. The
 * process and boot helpers tell whether a session found in the file is still running.
 */
#include "store/records_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>

#include "sim/engine/atomic_file.h"

namespace quindaro::store {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "records.json";
constexpr const char* kLockName = "records.lock";

// A file that cannot be opened gives an empty string, which sessionIsPlaying() takes as an unknown
// boot.
std::string firstLineOf(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Local time as a file name part: 20260102-134500.
std::string stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

std::string recordsFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return (fs::path(data) / "quindaro").string();
  const char* home = std::getenv("HOME");
  std::string base = home != nullptr ? home : "";
  // An unset or empty HOME falls back to the home folder in the password database; if that gives
  // none either, the result is empty.
  if (base.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
      base = pw->pw_dir;
    }
  }
  if (base.empty()) return {};
  return (fs::path(base) / ".local" / "share" / "quindaro").string();
}

// The lock of the folder's records, held while it lives; the folder is made if need be (for
// the user alone, as the XDG base directories ask). Throws sim::FileError.
class RecordsFile::Lock {
 public:
  explicit Lock(const std::string& folder) {
    std::error_code error;
    const fs::path dir(folder);
    if (!fs::is_directory(dir, error)) {
      // The error is ignored because mkdir() below fails in turn and reports it. EEXIST is
      // accepted there, as another program may have made the folder since the check.
      fs::create_directories(dir.parent_path(), error);
      if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail(folder, errno);
    }
    const std::string path = (dir / kLockName).string();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) fail(folder, errno);
    // Waits for as long as another holder keeps the lock, and starts again when a signal
    // interrupts. The lock belongs to this open descriptor, so a second Lock taken in the same
    // process while this one lives would wait forever.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        // close() may change errno, so it is saved first.
        const int e = errno;
        ::close(fd_);
        fail(folder, e);
      }
    }
  }
  ~Lock() { ::close(fd_); }  // closing lets the lock go
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  [[noreturn]] static void fail(const std::string& folder, int error) {
    throw sim::FileError(std::strerror(error) + std::string(" (") + sim::shownPath(folder) + ")");
  }
  int fd_ = -1;
};

RecordsFile::RecordsFile(std::string folder, Say say)
    : folder_(std::move(folder)),
      path_((fs::path(folder_) / kFileName).string()),
      say_(std::move(say)) {}

// Speaks once per object, whichever of load() and save() fails first.
void RecordsFile::failed(const std::string& what) {
  if (told_) return;
  told_ = true;
  say_("quindaro: cannot keep the records in " + sim::shownPath(folder_) + ": " + what +
       "; the machine plays on without them");
}

records::Document RecordsFile::readLocked() {
  // Every writer writes under the lock: a temporary beside the file now is one a killed
  // writer left.
  std::error_code error;
  const std::string prefix = std::string(".") + kFileName + ".";
  for (const auto& e : fs::directory_iterator(folder_, error)) {
    const std::string name = e.path().filename().string();
    // Only the prefix and exactly six more characters match, such as ".records.json.a1B2c3". Done
    // without the lock, this could remove a file another writer is about to rename.
    if (name.rfind(prefix, 0) == 0 && name.size() == prefix.size() + 6) fs::remove(e.path(), error);
  }

  std::string text;
  try {
    text = sim::readFile(path_, records::kMostBytes + 1);
  } catch (const sim::FileError&) {
    // A missing file is an empty document; a file that is there but unreadable throws, so that
    // save() stops before replacing it.
    if (!fs::exists(path_, error)) return {};
    throw;
  }
  records::Reading reading = records::readDocument(text);
  if (reading.document) return std::move(*reading.document);

  // Never overwritten: kept aside under a name that says what is wrong with it.
  const std::string base =
      path_ + "." + std::string(records::faultWord(reading.fault)) + "-" + stamp();
  std::string aside = base;
  // rename() would replace an existing target, so a taken name gets -2, -3 and so on. The symlink
  // test catches dangling links, which exists() reports as absent.
  for (int n = 2; fs::exists(aside, error) || fs::is_symlink(aside, error); ++n) {
    aside = base + "-" + std::to_string(n);
  }
  // Failing here must throw: an empty document returned with the file still in place would let
  // save() overwrite it.
  if (::rename(path_.c_str(), aside.c_str()) != 0) {
    throw sim::FileError("cannot set aside the " + std::string(records::faultWord(reading.fault)) +
                         " file " + sim::shownPath(path_) + ": " + std::strerror(errno));
  }
  say_("quindaro: the records file " + sim::shownPath(path_) + " is " +
       std::string(records::faultWord(reading.fault)) + " (" + reading.reason + "): kept as " +
       sim::shownPath(aside) + "; playing with fresh records");
  return {};
}

records::Document RecordsFile::load() {
  try {
    const Lock lock(folder_);
    return readLocked();
  } catch (const sim::FileError& e) {
    failed(e.what());
  } catch (const std::filesystem::filesystem_error& e) {
    failed(e.code().message());
  }
  // Without the lock the file may still be read, for what it holds.
  std::string text;
  try {
    text = sim::readFile(path_, records::kMostBytes + 1);
  } catch (const sim::FileError&) {
    return {};
  }
  records::Reading reading = records::readDocument(text);
  return reading.document ? std::move(*reading.document) : records::Document{};
}

std::optional<records::Lifetime> RecordsFile::save(
    const records::Lifetime& contribution, const std::optional<records::SessionEntry>& entry) {
  try {
    const Lock lock(folder_);
    records::Document d = readLocked();
    // `contribution` is a running total and written_ the part already in the file: with 10 games
    // now and 7 written, 3 are added.
    records::mergeInto(d, contribution, written_, entry);
    sim::writeFileAtomically(path_, records::toJson(d));
    // Moved forward only after the write succeeded, so a failed save leaves its part to be added
    // by the next one.
    written_ = contribution;
    return d.lifetime;
  } catch (const sim::FileError& e) {
    failed(e.what());
  } catch (const std::filesystem::filesystem_error& e) {
    failed(e.code().message());
  }
  return std::nullopt;
}

bool sessionIsPlaying(const records::SessionEntry& entry) {
  // kill() takes 0 and negative ids as process groups, so they are refused first. Process ids
  // start over after a reboot, hence the boot comparison.
  if (entry.pid <= 0 || entry.boot.empty() || entry.boot != thisBoot()) return false;
  const auto pid = static_cast<pid_t>(entry.pid);
  // Refuses an id that does not fit pid_t: with 32 bits, 4294967297 would become process 1.
  if (static_cast<std::int64_t>(pid) != entry.pid) return false;
  // Signal 0 only asks whether the process exists; EPERM means it does, under another user.
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  // A process of that id, and the same program (not one that took a dead QUINDARO's id).
  return firstLineOf("/proc/" + std::to_string(pid) + "/comm") == firstLineOf("/proc/self/comm");
}

std::int64_t thisProcess() { return static_cast<std::int64_t>(::getpid()); }

std::string thisBoot() { return firstLineOf("/proc/sys/kernel/random/boot_id"); }

}  // namespace quindaro::store
