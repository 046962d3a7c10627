// The program's own places: its folders below the user's XDG data and cache
// folders, and its own file.
#pragma once

#include <string>

namespace qorvane::gtk {

// $XDG_DATA_HOME/qorvane: the stored document's copy, the lock, the web data.
std::string dataDirectory();
// $XDG_CACHE_HOME/qorvane.
std::string cacheDirectory();
// This program's own file ("/usr/bin/qorvane"); empty when it cannot be told.
std::string ownExecutable();

}  // namespace qorvane::gtk
