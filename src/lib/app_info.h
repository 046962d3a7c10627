// Fixed description of the application and its windows.
#pragma once

#include <cstdint>
#include <string_view>

namespace qorvane {

inline constexpr std::string_view kProductName = "Qorvane";
inline constexpr std::string_view kVersion = "1.0.0";
inline constexpr std::string_view kAppId = "com.qet.homework";

// The private origin the pages are served from. Local storage (and with it every
// player's stored document) is tied to it: never change these two values.
inline constexpr std::string_view kScheme = "qorvane";
inline constexpr std::string_view kHost = "app";
inline constexpr std::string_view kStartUrl = "qorvane://app/index.html";
// The Windows program's private origin: WebView2 serves the pages from a fixed
// https host (".example" never resolves; https makes the page a secure context).
// Local storage is tied to it as well: never change it once released.
inline constexpr std::string_view kWindowsOrigin = "https://app.qorvane.example/";
inline constexpr std::string_view kWindowsStartUrl = "https://app.qorvane.example/index.html";

// Name of the data directory below the XDG data home (~/.local/share/qorvane).
inline constexpr std::string_view kDataDirName = "qorvane";

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kOverlayLabel = "overlay";

inline constexpr int kMainWidth = 1180;  // logical pixels
inline constexpr int kMainHeight = 860;
inline constexpr int kMainMinWidth = 360;
inline constexpr int kMainMinHeight = 600;

// #0E1117, the page background, shown before the page paints.
inline constexpr std::uint8_t kBackgroundRgb[3] = {0x0E, 0x11, 0x17};

inline constexpr std::string_view kOverlayScript = "window.__IS_OVERLAY__=true;";

// Exit status of a failed start-up.
inline constexpr int kStartupFailureStatus = 101;

}  // namespace qorvane
