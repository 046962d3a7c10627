/*
 * Reads, replaces, renames, removes and lists files under one base folder with plain POSIX calls.
 * Callers give paths relative to that base, and full() turns them into real ones. A write goes to
 * a temporary file that is synced and then renamed over the target, so a reader finds either the
 * old content or the new. Failures come back as a status, false or an empty list.
 */
#include "durable_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace qorvane::gtk {

namespace {

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the content; the loop goes on with what is left.
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Syncing a file does not cover its entry in the folder, so a rename needs this second sync to
// last.
bool syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

PosixDurableFiles::PosixDurableFiles(std::string base) : base_(std::move(base)) { ensureFolder(""); }

std::string PosixDurableFiles::full(const std::string& path) const { return path.empty() ? base_ : base_ + "/" + path; }

bool PosixDurableFiles::ensureFolder(const std::string& folder) const {
  // The data folder and its parents (XDG data home may not exist yet), then the
  // sub-folder.
  std::string path;
  const std::string target = full(folder);
  for (std::size_t i = 0; i <= target.size(); ++i) {
    // Each "/" after the first character ends one parent: "/a/b/c" makes "/a", "/a/b" and "/a/b/c"
    // in turn. A folder that exists already is no failure.
    if (i == target.size() || (target[i] == '/' && i > 0)) {
      path = target.substr(0, i);
      if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

DurableFiles::ReadResult PosixDurableFiles::read(const std::string& path, std::size_t limit) {
  ReadResult result;
  const int fd = ::open(full(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.status = errno == ENOENT ? ReadResult::Outcome::Missing : ReadResult::Outcome::Failed;
    return result;
  }
  struct stat st {};
  // A folder can be opened for reading too, so the kind is checked on the open descriptor.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    result.status = ReadResult::Outcome::Failed;
    return result;
  }
  // Checked before the reserve, so an oversized file costs no memory. A file of exactly `limit`
  // bytes is accepted.
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    ::close(fd);
    result.status = ReadResult::Outcome::TooLarge;
    return result;
  }
  result.text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return ReadResult{ReadResult::Outcome::Failed, {}};
    }
    if (n == 0) break;
    result.text.append(buffer, static_cast<std::size_t>(n));
    // The file may have grown since fstat, so the limit is applied to the bytes really read as
    // well.
    if (result.text.size() > limit) {
      ::close(fd);
      return ReadResult{ReadResult::Outcome::TooLarge, {}};
    }
  }
  ::close(fd);
  result.status = ReadResult::Outcome::Ok;
  return result;
}

bool PosixDurableFiles::writeAtomically(const std::string& path, std::string_view content) {
  if (writeDelayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(writeDelayMs_));
  const std::string folder = durableFolderOf(path);
  if (!ensureFolder(folder)) return false;
  // The temporary file is in the target's own folder because rename cannot cross file systems.
  // mkostemp fills in the X's with a unique ending.
  std::string temp = full(folder.empty() ? "" : folder) + "/" + temporaryPrefix(durableNameOf(path)) + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The content must be on disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
  // close stands first so that it runs even after an earlier failure.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), full(path).c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Without it the rename may not outlive a crash: told as a failure, so the
  // write is tried again.
  return syncFolder(full(folder));
}

bool PosixDurableFiles::rename(const std::string& from, const std::string& to) {
  // Never replaces a file that is there already.
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link also counts as a file that is there.
  if (::lstat(full(to).c_str(), &st) == 0) return false;
  if (::rename(full(from).c_str(), full(to).c_str()) != 0) return false;
  syncFolder(full(durableFolderOf(to)));
  return true;
}

bool PosixDurableFiles::remove(const std::string& path) { return ::unlink(full(path).c_str()) == 0; }

// Names come in the order the system gives them, unsorted. Symbolic links and folders are left
// out, and a folder that cannot be opened gives an empty list.
std::vector<std::string> PosixDurableFiles::list(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(full(folder).c_str());
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::lstat((full(folder) + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace qorvane::gtk
