// The shell's two state records. Each has its own lock, held only for one read or
// write of its one value and never across a window operation.
#pragma once

#include <cstdint>
#include <mutex>

namespace qorvane {

class Flags {
 public:
  bool trayEnabled() const {
    std::lock_guard lock(mutex_);
    return trayEnabled_;
  }
  void setTrayEnabled(bool value) {
    std::lock_guard lock(mutex_);
    trayEnabled_ = value;
  }

 private:
  mutable std::mutex mutex_;
  bool trayEnabled_ = true;
};

class OverlayState {
 public:
  std::uint64_t index() const {
    std::lock_guard lock(mutex_);
    return index_;
  }
  void setIndex(std::uint64_t value) {
    std::lock_guard lock(mutex_);
    index_ = value;
  }

 private:
  mutable std::mutex mutex_;
  std::uint64_t index_ = 0;
};

}  // namespace qorvane
