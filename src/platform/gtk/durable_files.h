// The durable copy's file-system calls on POSIX: atomic replacement of a file
// (temporary file in the same folder, fsync, rename, fsync of the folder).
#pragma once

#include <string>

#include "durable.h"

namespace qorvane::gtk {

class PosixDurableFiles final : public DurableFiles {
 public:
  // `base`: the data folder; created (mode 0700) when missing.
  explicit PosixDurableFiles(std::string base);

  ReadResult read(const std::string& path, std::size_t limit) override;
  bool writeAtomically(const std::string& path, std::string_view content) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  std::vector<std::string> list(const std::string& folder) override;

  // Testable build only: every atomic write first sleeps this long (a slow disk).
  void setWriteDelayMs(unsigned ms) { writeDelayMs_ = ms; }

 private:
  std::string full(const std::string& path) const;
  bool ensureFolder(const std::string& folder) const;

  std::string base_;
  unsigned writeDelayMs_ = 0;
};

}  // namespace qorvane::gtk
