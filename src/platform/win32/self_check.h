// `Qorvane.exe --self-check`: tries, on the player's own machine, each part of
// the program that only a real Windows can show, in a temporary folder of its
// own (the player's data and a running copy of the program are left alone):
//   - the web view on the private origin and its version, and one command
//     through its bridge with the answer and the round trip read back by the
//     page;
//   - the program's memory (the private working set of its process tree) with
//     the page's window open, and once it has been hidden a while (the tray);
//   - the overlay window on each monitor in turn: shown over the whole monitor,
//     see-through, on top, without taking the focus, and a real click at the
//     place of its test page's clear area reaching a window beneath; the screen
//     captured beneath it and over it (saved beside the report as PNG) and
//     compared;
//   - the durable copy written and read back.
// The report (one line per check) goes to a file in the temporary folder whose
// path is printed (to the console it was started from, or in a message box
// when there is none); the exit status is 0 when every check passed.
#pragma once

#include <functional>
#include <memory>

#include "web_engine.h"

namespace qorvane::win32 {

using EngineFactory = std::function<std::unique_ptr<WebEngine>(PostToMain)>;

// Runs every check on the calling thread (the process's main thread, COM
// initialised, DPI awareness set) and answers the exit status.
int runSelfCheck(const EngineFactory& makeEngine);

}  // namespace qorvane::win32
