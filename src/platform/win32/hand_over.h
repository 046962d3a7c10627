#pragma once
// A later launch hands its command line to the running instance: WM_COPYDATA to
// the instance's window (class kAppId) with this tag, carrying the working
// directory and the arguments (each ended by a zero character, UTF-16).

#include <windows.h>

namespace qorvane::win32 {

inline constexpr ULONG_PTR kHandOverTag = 0x51524F56;  // "QROV"
// The answer carries the launch status plus this, so that 0 means "no answer".
inline constexpr LRESULT kAnswerBase = 0x1000;

}  // namespace qorvane::win32
