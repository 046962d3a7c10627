// The test seam of the testable build (never compiled into the release program).
// When QORVANE_TEST_SOCKET names a path, the program listens there on a Unix
// socket for one JSON request per line and answers each with one JSON line.
// The protocol is described in e2e/desktop/README.md.
#pragma once

#ifndef QORVANE_TEST_SEAM
#error "the test seam belongs to the testable build only"
#endif

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "gobject_ptr.h"

namespace qorvane::gtk {

class GtkPlatform;
class Tray;

class TestSeam {
 public:
  // nullptr when QORVANE_TEST_SOCKET is unset or the socket cannot be opened.
  static std::unique_ptr<TestSeam> startFromEnvironment(GtkPlatform& platform);
  ~TestSeam();

  void watchMainPage();  // notes when the main page has painted
  void attachTray(Tray* tray);

  struct Connection;  // one client of the socket

 private:
  explicit TestSeam(GtkPlatform& platform) : platform_(platform) {}
  static gboolean onIncoming(GSocketService*, GSocketConnection*, GObject*, gpointer);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
  // Each read and each evaluation in flight holds its connection.
  void readNext(std::shared_ptr<Connection> connection);
  void handle(const std::shared_ptr<Connection>& connection, const std::string& line);

  GtkPlatform& platform_;
  Tray* tray_ = nullptr;
  GObjectPtr<GSocketService> service_;
  std::string path_;
  std::optional<gint64> paintedAt_;  // monotonic microseconds
};

}  // namespace qorvane::gtk
