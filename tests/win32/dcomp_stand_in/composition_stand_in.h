// What the stand-in dcomp.dll offers besides DirectComposition's own functions,
// for the stand-in WebView2 runtime in the same process and for tests: its
// state as JSON, and the web view's connection to a visual (committed, like
// every change, by the next Commit of the visual's device). Found with
// GetModuleHandleW(L"dcomp.dll") and GetProcAddress; absent when the system's
// own dcomp.dll is loaded. Also the interface ids mingw-w64's dcomp.h leaves
// without a __uuidof.
#pragma once

#include <dcomp.h>
#include <windows.h>

#include <cstddef>

__CRT_UUID_DECL(IDCompositionVisual, 0x4d93059d, 0x097b, 0x4651, 0x9a, 0x60, 0xf0, 0xf2, 0x51, 0x16, 0xe2, 0xf3)
__CRT_UUID_DECL(IDCompositionTarget, 0xeacdd04c, 0x117e, 0x4e17, 0x88, 0xf4, 0xd1, 0xb1, 0x2b, 0x0e, 0x3d, 0x89)

namespace qorvane::composition_stand_in {

// Writes the state's JSON (UTF-8, no terminator) into `out` when it fits in
// `capacity` bytes; returns its length either way.
using StateFn = std::size_t(__cdecl*)(char* out, std::size_t capacity);
constexpr char kStateExport[] = "QorvaneCompositionState";

// The web view `view` connects its content to `visual` (an IDCompositionVisual
// of this stand-in): the visual's id, 0 when it is none of the stand-in's.
// `view` 0 disconnects it.
using ConnectFn = int(__cdecl*)(IUnknown* visual, int view);
constexpr char kConnectExport[] = "QorvaneCompositionConnect";

// E_NOTIMPL's message in the stand-in's "unimplemented" list names the method
// with its parameter type where it is overloaded, e.g.
// "IDCompositionVisual::SetOffsetX(float)".

}  // namespace qorvane::composition_stand_in
