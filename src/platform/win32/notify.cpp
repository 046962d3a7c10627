#include "notify.h"

#include "tray.h"
#include "wide_text.h"

namespace qorvane::win32 {

bool ReminderBalloon::show(std::string_view id, const std::string& title, const std::string& body) {
  NOTIFYICONDATAW data{};
  data.uFlags = NIF_INFO;
  const std::wstring wideTitle = truncated(widen(title), ARRAYSIZE(data.szInfoTitle) - 1);
  const std::wstring wideBody = truncated(widen(body), ARRAYSIZE(data.szInfo) - 1);
  wideTitle.copy(data.szInfoTitle, wideTitle.size());
  // An empty text would take the balloon away instead of showing one.
  const std::wstring shown = wideBody.empty() ? std::wstring(L" ") : wideBody;
  shown.copy(data.szInfo, shown.size());
  data.dwInfoFlags = NIIF_INFO;
  if (!tray_.modify(data)) return false;
  lastId_ = std::string(id);
  return true;
}

}  // namespace qorvane::win32
