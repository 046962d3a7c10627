// Start-up and the end of the GTK program: the single-instance rule, the start-up
// order, signals, and the exit status.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "app_info.h"
#include "durable.h"
#include "durable_files.h"
#include "entry.h"
#include "gtk_platform.h"
#include "icon.h"
#include "shell.h"
#include "tray.h"
#ifdef QORVANE_TEST_SEAM
#include "test_seam.h"
#endif

namespace qorvane {

namespace {

using gtk::GtkPlatform;
using gtk::Tray;

// Everything the running program owns. Deliberately never destroyed: worker
// threads may still be waiting on it when the process exits.
struct Program {
  GtkApplication* app = nullptr;
  std::unique_ptr<GtkPlatform> platform;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<gtk::PosixDurableFiles> durableFiles;
  std::unique_ptr<DurableKeeper> durable;
  std::unique_ptr<Tray> tray;
  GdkPixbuf* icon = nullptr;
  bool started = false;
  int status = 0;
#ifdef QORVANE_TEST_SEAM
  std::unique_ptr<gtk::TestSeam> seam;
#endif
};

void reportFatal(const std::string& description) {
  std::fprintf(stderr, "error while running application %s: %s\n", std::string(kProductName).c_str(),
               description.c_str());
  std::fflush(stderr);
}

bool startUp(Program& program, std::string& error) {
  // The shell's state records (Flags, OverlayState) and its command handler.
  program.platform = std::make_unique<GtkPlatform>(program.app);
  program.shell = std::make_unique<Shell>(*program.platform);
  program.platform->attachShell(program.shell.get());
#ifdef QORVANE_TEST_SEAM
  program.seam = gtk::TestSeam::startFromEnvironment(*program.platform);
#endif

  // The durable copy of the document: read before the main page is created,
  // which gets it in its start-up script.
  const std::string dataFolder = std::string(g_get_user_data_dir()) + "/" + std::string(kDataDirName);
  program.durableFiles = std::make_unique<gtk::PosixDurableFiles>(dataFolder);
#ifdef QORVANE_TEST_SEAM
  // A slow disk, for the benchmark that shows the page never waits for it.
  if (const char* delay = g_getenv("QORVANE_TEST_DISK_DELAY_MS")) {
    program.durableFiles->setWriteDelayMs(static_cast<unsigned>(g_ascii_strtoull(delay, nullptr, 10)));
  }
#endif
  GtkPlatform* platform = program.platform.get();
  program.durable = std::make_unique<DurableKeeper>(
      *program.durableFiles, [platform](std::function<void()> task) { platform->runDurableWrite(std::move(task)); },
      [] { return g_get_real_time() / 1000; });
  program.durable->load();
  program.platform->attachDurable(program.durable.get());
  program.shell->attachDurable(program.durable.get());

  // The web environment and its page server, then the main window, shown.
  if (!program.platform->createWebContext(error)) return false;
  program.icon = gtk::createAppIcon();
  if (program.icon) gtk_window_set_default_icon(program.icon);
  if (!program.platform->createMainWindow(program.icon, error)) return false;
#ifdef QORVANE_TEST_SEAM
  if (program.seam) program.seam->watchMainPage();
#endif

  // Setup step: the tray icon, then the close handling of the main window.
  program.tray = Tray::create(*program.shell, program.icon, error);
  if (!program.tray) return false;
#ifdef QORVANE_TEST_SEAM
  if (program.seam) program.seam->attachTray(program.tray.get());
#endif
  if (program.platform->mainWindowExists()) program.platform->attachCloseHandler();
  return true;
}

// Answer to a later launch that reaches this instance while it is ending (its
// windows are gone, the event loop ends a moment later): that launch waits and
// starts as the one instance itself, instead of handing over to nothing.
constexpr int kInstanceEnding = 75;

gint onCommandLine(GApplication* app, GApplicationCommandLine*, gpointer data) {
  auto* program = static_cast<Program*>(data);
  if (program->started) {
    if (program->platform && program->platform->ending()) return kInstanceEnding;
    // A later launch handed over: its directory and arguments are ignored.
    if (program->shell) program->shell->onSecondLaunch();
    return 0;
  }
  program->started = true;
  g_application_hold(app);  // a hidden main window keeps the program running
  std::string error;
  if (!startUp(*program, error)) {
    reportFatal(error.empty() ? "start-up failed" : error);
    program->status = kStartupFailureStatus;
    g_application_quit(app);
    return kStartupFailureStatus;
  }
  return 0;
}

gboolean onTerminate(gpointer data) {
  auto* program = static_cast<Program*>(data);
  if (program->platform) {
    program->platform->quit(0);
  } else {
    g_application_quit(G_APPLICATION(program->app));
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int runDesktopApplication(int argc, char** argv) {
  // X11 everywhere, also on Wayland sessions (through XWayland): only there can
  // the overlay stay above other windows and be placed on a chosen monitor.
  gdk_set_allowed_backends("x11");
  // Arguments are accepted and ignored, GTK's own included.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    reportFatal(std::string("cannot open the X display") + (display ? std::string(" \"") + display + "\"" : " (DISPLAY is not set)"));
    return kStartupFailureStatus;
  }

  auto* program = new Program();
  g_unix_signal_add(SIGTERM, onTerminate, program);
  g_unix_signal_add(SIGINT, onTerminate, program);
  int runStatus = 0;
  // The running instance answers kInstanceEnding while it is ending: wait a
  // moment and try again, at most about five seconds in all.
  for (int attempt = 0;; ++attempt) {
    program->app = gtk_application_new(std::string(kAppId).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    // The single-instance check: become the one instance, or find the running one.
    // When the name is held but its owner cannot be reached, go on alone.
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(program->app), nullptr, &error)) {
      g_clear_error(&error);
      g_object_unref(program->app);
      program->app = gtk_application_new(std::string(kAppId).c_str(),
                                         static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                                        G_APPLICATION_NON_UNIQUE));
    }
    g_signal_connect(program->app, "command-line", G_CALLBACK(onCommandLine), program);
    runStatus = g_application_run(G_APPLICATION(program->app), argc, argv);
    if (program->started || runStatus != kInstanceEnding || attempt >= 20) break;
    g_object_unref(program->app);
    program->app = nullptr;
    g_usleep(250 * 1000);
  }
  if (!program->started && runStatus == kInstanceEnding) return 0;  // gave up waiting; nothing was shown
  if (!program->started) return runStatus;  // handed over to the running instance: its answer (0)
  if (program->status != 0) return program->status;
  if (program->platform) {
    // The saves received before the end reach the disk before the process ends.
    program->platform->finishDurableWrites(5000);
    program->platform->destroyWindows();
    return program->platform->exitStatus();
  }
  return 0;
}

}  // namespace qorvane
