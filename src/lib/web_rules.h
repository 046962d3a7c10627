// Platform-free rules of the GTK backend: which addresses a view may show, how a
// page request is framed, the script that gives the page its IPC object, and the
// conversion of physical pixels to GTK's logical units. Kept free of GTK so they
// can be tested alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorvane::gtk {

// Name of the reply-capable script message handler the page posts to.
inline constexpr std::string_view kIpcHandlerName = "qorvane";

// Response header sent with every interface file.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; "
    "object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";

// Whether a view may navigate to `uri`: only pages of the private origin, and
// blob: addresses created by it (the backup export is such a download).
bool isAllowedNavigation(std::string_view uri);

// Whether a page-server request belongs to the private origin (scheme and host).
bool isPrivateOriginRequest(std::string_view uri);

// One command request as the page posts it: {"name": text, "args": value}.
struct PageRequest {
  std::string name;
  std::string argsJson;  // the args member as JSON text, "{}" when absent
};
// nullopt for text that is not such an object (no name, name not a text).
std::optional<PageRequest> parsePageRequest(std::string_view body);

// The document-start script that defines window.__QORVANE_IPC__.
std::string ipcBootstrapScript();

// Physical pixels to logical units at an integer scale factor (at least 1).
// Positions round toward negative infinity, sizes up, so the window never ends
// smaller than asked.
std::int32_t physicalToLogicalPosition(std::int32_t physical, int scale);
std::int32_t physicalToLogicalSize(std::uint32_t physical, int scale);

}  // namespace qorvane::gtk
