// The Windows program's own messages (shown before any page exists).
#pragma once

namespace qorvane::win32 {

inline constexpr const char* kRuntimeMissingText =
    "Qorvane을 시작할 수 없습니다: 이 PC에 Microsoft Edge WebView2 런타임이 설치되어 있지 않습니다.\n\n"
    "Microsoft의 WebView2 내려받기 페이지(https://developer.microsoft.com/microsoft-edge/webview2/)에서 "
    "\"Evergreen Bootstrapper\"를 받아 설치한 뒤 Qorvane을 다시 실행해 주세요.";
inline constexpr const char* kLoaderMissingText =
    "Qorvane을 시작할 수 없습니다: 프로그램 폴더에 WebView2Loader.dll 파일이 없습니다.\n\n"
    "Qorvane을 다시 설치해 주세요.";
inline constexpr const char* kEngineFailedText =
    "Qorvane을 시작할 수 없습니다: Microsoft Edge WebView2를 시작하지 못했습니다.\n\n"
    "PC를 다시 시작한 뒤에도 같으면 WebView2 런타임을 다시 설치해 주세요 "
    "(https://developer.microsoft.com/microsoft-edge/webview2/).";

}  // namespace qorvane::win32
