/*
 * Reads, replaces, renames, deletes and lists files below one base folder. Paths come in relative
 * to that folder, as UTF-8 with forward slashes, and full turns them into wide backslash paths
 * just before a Win32 call. Writing creates missing folders on the way; reading, renaming and
 * listing do not.
 */
#include "win32_durable_files.h"

#include <windows.h>

#include <atomic>

#include "wide_text.h"

namespace qorvane::win32 {

namespace {

// Closes a handle when it goes out of scope.
struct FileHandle {
  HANDLE handle;
  explicit FileHandle(HANDLE h) : handle(h) {}
  ~FileHandle() {
    if (valid()) CloseHandle(handle);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool valid() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
  // Closes before the end of the scope so that the result can be checked. Resetting the handle
  // keeps the destructor from closing it a second time.
  bool close() {
    const bool ok = !valid() || CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    return ok;
  }
};

}  // namespace

Win32DurableFiles::Win32DurableFiles(std::string base) : base_(std::move(base)) {
  // "C:\data\" is kept as "C:/data", so full can join with one slash.
  for (auto& c : base_) {
    if (c == '\\') c = '/';
  }
  while (base_.size() > 1 && base_.back() == '/') base_.pop_back();
  ensureFolder("");
}

std::wstring Win32DurableFiles::full(const std::string& path) const {
  std::wstring out = widen(path.empty() ? base_ : base_ + "/" + path);
  for (auto& c : out) {
    if (c == L'/') c = L'\\';
  }
  return out;
}

bool Win32DurableFiles::ensureFolder(const std::string& folder) const {
  // The folder and its parents, one step at a time.
  const std::wstring target = full(folder);
  // "C:\data\qorvane" gives the parts "C:" (skipped), "C:\data" and the whole path. Starting at 1
  // avoids an empty part for a path with a leading backslash.
  for (std::size_t i = 1; i <= target.size(); ++i) {
    if (i != target.size() && target[i] != L'\\') continue;
    const std::wstring part = target.substr(0, i);
    if (part.size() <= 3 && part.size() >= 2 && part[1] == L':') continue;  // "C:" or "C:\"
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return true;
}

DurableFiles::ReadResult Win32DurableFiles::read(const std::string& path, std::size_t limit) {
  ReadResult result;
  // Sharing deletion lets another handle rename or delete the file during the read. A folder
  // cannot be opened with these flags, so it ends as Failed, not Missing.
  FileHandle file(CreateFileW(full(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD cause = GetLastError();
    result.status = cause == ERROR_FILE_NOT_FOUND || cause == ERROR_PATH_NOT_FOUND ? ReadResult::Outcome::Missing
                                                                                   : ReadResult::Outcome::Failed;
    return result;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.handle, &size) || size.QuadPart < 0) return ReadResult{ReadResult::Outcome::Failed, {}};
  // Checked before reserving, so an oversized file costs no memory.
  if (static_cast<std::uint64_t>(size.QuadPart) > limit) return ReadResult{ReadResult::Outcome::TooLarge, {}};
  result.text.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.handle, buffer, sizeof buffer, &got, nullptr))
      return ReadResult{ReadResult::Outcome::Failed, {}};
    if (got == 0) break;
    result.text.append(buffer, got);
    // The file may yield more than the size measured above, so the limit is checked again on the
    // bytes received. Exactly limit bytes are still accepted.
    if (result.text.size() > limit) return ReadResult{ReadResult::Outcome::TooLarge, {}};
  }
  result.status = ReadResult::Outcome::Ok;
  return result;
}

bool Win32DurableFiles::writeAtomically(const std::string& path, std::string_view content) {
  const std::string folder = durableFolderOf(path);
  if (!ensureFolder(folder)) return false;
  // The process id separates processes and the counter separates writes within one, so two writes
  // of the same file at once get different temporaries.
  static std::atomic<unsigned> counter{0};
  const std::string tempName = temporaryPrefix(durableNameOf(path)) + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(counter.fetch_add(1));
  const std::wstring temp = full(folder.empty() ? tempName : folder + "/" + tempName);
  FileHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  bool ok = true;
  while (ok && !content.empty()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit count, so longer content goes out in pieces of at most 1 GiB.
    const DWORD chunk = static_cast<DWORD>(content.size() > (1u << 30) ? (1u << 30) : content.size());
    // A successful call that wrote nothing counts as a failure, or the loop would not end. Empty
    // content skips the loop and leaves an empty file to move.
    ok = WriteFile(file.handle, content.data(), chunk, &written, nullptr) && written > 0;
    content.remove_prefix(written);
  }
  ok = ok && FlushFileBuffers(file.handle);
  // The temporary was opened without sharing, so it has to be closed before it can be moved or
  // deleted. close() stands first in the expression to run even after a failed write.
  ok = file.close() && ok;
  if (ok) ok = MoveFileExW(temp.c_str(), full(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

bool Win32DurableFiles::rename(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING: a file already there is never replaced.
  return MoveFileExW(full(from).c_str(), full(to).c_str(), MOVEFILE_WRITE_THROUGH);
}

bool Win32DurableFiles::remove(const std::string& path) { return DeleteFileW(full(path).c_str()); }

std::vector<std::string> Win32DurableFiles::list(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((full(folder) + L"\\*").c_str(), &found);
  // A folder that cannot be searched gives the same empty list as one without files.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // This also drops "." and "..". In a do-while loop, continue still evaluates the condition, so
    // the search moves on.
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    names.push_back(narrow(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

}  // namespace qorvane::win32
