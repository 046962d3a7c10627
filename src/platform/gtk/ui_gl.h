// The UI process draws with cairo only: its windows hold GTK widgets and a web
// view whose page the web process paints (hardware acceleration policy "never").
// Yet GDK opens GLX when it opens the display, to choose its visuals, and
// WebKit's web context opens EGL when it is made; each loads the system's GL
// driver, which with software rendering brings all of LLVM (about 23 MiB of the
// UI process). These two calls keep GL out of the UI process, and give the web
// process (which does paint with EGL) and the network process the environment
// the user started with.
#pragma once

namespace qorvane::gtk {

// Before GTK is initialised and before any thread starts. Leaves alone a choice
// the user made: a GDK_GL of their own, or their own EGL vendor settings.
void keepGlOutOfUiProcess();

// Right after the web context is made, before the program starts any thread of
// its own (the environment is never changed while one could read it): the
// processes WebKit starts from now on get the environment as the user set it.
void restoreGlForWebProcesses();

}  // namespace qorvane::gtk
