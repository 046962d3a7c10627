// Starts the program again, once, with the lazy speech voices first in the
// library search path, so that the UI process and the web and network
// processes it starts (which inherit the path) load small stand-ins instead of
// the speech synthesiser's voices and lexicons (see lazy_voices/CMakeLists.txt).
#pragma once

namespace qorvane::gtk {

// First thing in runDesktopApplication. Returns when the program goes on as it
// is: already started again, no stand-ins, stand-ins made for another build of
// WebKitGTK or of the speech core, a real voice missing, or the new start failed.
void restartWithLazyVoices(char** argv);

}  // namespace qorvane::gtk
