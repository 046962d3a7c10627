// The durable copy's file-system calls on Windows: a file is replaced by writing
// a temporary file in the same folder, flushing it, and moving it over the old
// one with write-through.
#pragma once

#include <string>

#include "durable.h"

namespace qorvane::win32 {

class Win32DurableFiles final : public DurableFiles {
 public:
  // `base`: the data folder (UTF-8); created when missing.
  explicit Win32DurableFiles(std::string base);

  ReadResult read(const std::string& path, std::size_t limit) override;
  bool writeAtomically(const std::string& path, std::string_view content) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  std::vector<std::string> list(const std::string& folder) override;

 private:
  std::wstring full(const std::string& path) const;
  bool ensureFolder(const std::string& folder) const;

  std::string base_;
};

}  // namespace qorvane::win32
