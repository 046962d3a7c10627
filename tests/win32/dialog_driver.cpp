// A Windows test program that reads and presses the controls of another
// program's windows, as a player would with the mouse, for the installer's
// tests under Wine (e2e/installer). One request per run, answered as one line of
// JSON on standard output:
//
//   dialog_driver windows <title>   the shown top-level windows whose title starts
//                                   with <title> (an installer's title changes from
//                                   page to page), each with every window inside it:
//                                   [{"window", "title", "class", "controls": [{"window",
//                                   "parent", "id", "class", "text", "visible",
//                                   "enabled", "checked"}]}] ("checked" only for check
//                                   boxes and radio buttons, null for other controls)
//   dialog_driver click <window>    presses the button <window> (BM_CLICK, posted,
//                                   so that a box it opens does not hold the driver)
//   dialog_driver processes         the processes of this Wine prefix: [{"pid", "name"}]
//
// Texts of another process's controls are read with WM_GETTEXT (GetWindowText
// reads only captions across processes). Exit status 0, 1 when the request
// failed (why on standard error), 2 for a request it does not know.
#include <windows.h>
// windows.h first: the tool help snapshot needs its types.
#include <tlhelp32.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "wide_text.h"

using nlohmann::json;
using qorvane::win32::narrow;

namespace {

// How long one read of another program's control may take before it counts as
// hung (a control of a busy or ending program).
constexpr UINT kReadTimeoutMs = 5000;

void write(HANDLE stream, const std::string& text) {
  DWORD written = 0;
  WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int failed(const std::string& why) {
  write(GetStdHandle(STD_ERROR_HANDLE), "dialog_driver: " + why + "\n");
  return 1;
}

std::uint64_t handleNumber(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

std::wstring classOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, ARRAYSIZE(name));
  return name;
}

// The window's text, read by a message to its own thread; null when it does not answer.
json textOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kReadTimeoutMs, &length)) return nullptr;
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           kReadTimeoutMs, &copied)) {
    return nullptr;
  }
  text.resize(copied < text.size() ? copied : text.size() - 1);
  return narrow(text);
}

// Whether a check box or radio button is ticked; null for any other control.
json checkedOf(HWND window, const std::wstring& className) {
  if (_wcsicmp(className.c_str(), L"Button") != 0) return nullptr;
  switch (GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: break;
    default: return nullptr;
  }
  DWORD_PTR state = 0;
  if (!SendMessageTimeoutW(window, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kReadTimeoutMs, &state)) return nullptr;
  return state == BST_CHECKED;
}

json controlsOf(HWND window) {
  json controls = json::array();
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        const std::wstring className = classOf(child);
        reinterpret_cast<json*>(data)->push_back({{"window", handleNumber(child)},
                                                  {"parent", handleNumber(GetParent(child))},
                                                  {"id", GetDlgCtrlID(child)},
                                                  {"class", narrow(className)},
                                                  {"text", textOf(child)},
                                                  {"visible", IsWindowVisible(child) != FALSE},
                                                  {"enabled", IsWindowEnabled(child) != FALSE},
                                                  {"checked", checkedOf(child, className)}});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&controls));
  return controls;
}

json windowsTitled(const std::wstring& title) {
  struct Search {
    std::string title;
    json windows = json::array();
  } search{narrow(title)};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& wanted = *reinterpret_cast<Search*>(data);
        if (!IsWindowVisible(window)) return TRUE;
        const json caption = textOf(window);
        if (!caption.is_string() || caption.get<std::string>().rfind(wanted.title, 0) != 0) return TRUE;
        wanted.windows.push_back({{"window", handleNumber(window)},
                                  {"title", caption},
                                  {"class", narrow(classOf(window))},
                                  {"controls", controlsOf(window)}});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.windows;
}

json processes() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
  json list = json::array();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    list.push_back({{"pid", entry.th32ProcessID}, {"name", narrow(entry.szExeFile)}});
  }
  CloseHandle(snapshot);
  return list;
}

}  // namespace

int main() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args) return failed("no command line");
  const std::vector<std::wstring> argv(args, args + count);
  LocalFree(args);

  json answer;
  if (argv.size() == 3 && argv[1] == L"windows") {
    answer = windowsTitled(argv[2]);
  } else if (argv.size() == 3 && argv[1] == L"click") {
    const auto window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(argv[2])));
    if (!IsWindow(window)) return failed("no window " + narrow(argv[2]));
    if (!PostMessageW(window, BM_CLICK, 0, 0)) return failed("BM_CLICK could not be posted");
    answer = true;
  } else if (argv.size() == 2 && argv[1] == L"processes") {
    answer = processes();
    if (answer.is_null()) return failed("no process snapshot");
  } else {
    write(GetStdHandle(STD_ERROR_HANDLE), "usage: dialog_driver windows <title> | click <window> | processes\n");
    return 2;
  }
  write(GetStdHandle(STD_OUTPUT_HANDLE), answer.dump() + "\n");
  return 0;
}
