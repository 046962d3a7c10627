// Reminder notifications through the desktop's notification service
// (GNotification: org.freedesktop.Notifications, or the desktop's own service),
// and the way back from one: the main window on the undone tab.
#include "app_info.h"
#include "gtk_platform.h"
#include "shell.h"

namespace qorvane::gtk {

namespace {

constexpr char kShowUndoneAction[] = "show-undone";

void onShowUndone(GSimpleAction*, GVariant*, gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  if (self->shell()) self->shell()->onReminderActivated();
}

}  // namespace

void GtkPlatform::installNotificationAction() {
  // Notification services show and group by the application name, which is the
  // lower-case program name unless it is set: the product's name, as the desktop
  // entry and the tray write it.
  g_set_application_name(std::string(kProductName).c_str());
  GObjectPtr<GSimpleAction> action(g_simple_action_new(kShowUndoneAction, nullptr));
  g_signal_connect(action.get(), "activate", G_CALLBACK(onShowUndone), this);
  g_action_map_add_action(G_ACTION_MAP(app_), G_ACTION(action.get()));
}

void GtkPlatform::showNotification(std::string_view id, const std::string& title, const std::string& body) {
  if (ending()) return;
  GObjectPtr<GNotification> notification(g_notification_new(title.c_str()));
  g_notification_set_body(notification.get(), body.c_str());
  GObjectPtr<GIcon> icon(g_themed_icon_new(std::string(kAppId).c_str()));
  g_notification_set_icon(notification.get(), icon.get());
  // A click on the notification (its default action) opens the undone tab.
  g_notification_set_default_action(notification.get(), (std::string("app.") + kShowUndoneAction).c_str());
  g_application_send_notification(G_APPLICATION(app_), std::string(id).c_str(), notification.get());
}

void GtkPlatform::openUndoneTab() {
  if (!mainView_) return;
  // The page listens for this event (MainScreen) and switches to its undone tab.
  webkit_web_view_evaluate_javascript(mainView_, "window.dispatchEvent(new CustomEvent('qorvane-open-undone'));", -1,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace qorvane::gtk
