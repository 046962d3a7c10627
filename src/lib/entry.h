// Entry of the desktop program, implemented by the platform backend.
#pragma once

namespace qorvane {

// Runs the program: start-up, the event loop, the end. Returns the exit status
// (0 for every normal end, 101 when start-up fails).
int runDesktopApplication(int argc, char** argv);

}  // namespace qorvane
