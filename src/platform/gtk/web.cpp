// The web side of the GTK backend: the shared web context and its private-origin
// page server, the views with their IPC handler and origin lock, and the native
// services a page asks for (message boxes, saving a download).
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app_info.h"
#include "assets.h"
#include "durable.h"
#include "gtk_platform.h"
#include "shell.h"
#include "web_rules.h"

namespace qorvane::gtk {

namespace {

std::string dataDirectory() { return std::string(g_get_user_data_dir()) + "/" + std::string(kDataDirName); }
std::string cacheDirectory() { return std::string(g_get_user_cache_dir()) + "/" + std::string(kDataDirName); }

// One page request waiting for its answer. Created on the main thread; finished
// (answered, released and deleted) on the main thread exactly once.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  void answer(const std::string* json, const std::string* error) {
    if (json) {
      JSCValue* value = jsc_value_new_string(context, json->c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply, error ? error->c_str() : "failed");
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
    delete this;
  }
};

GtkWindow* toplevelOf(GtkWidget* widget) {
  if (!widget) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

}  // namespace

// ---- context and page server ----------------------------------------------------

bool GtkPlatform::createWebContext(std::string& error) {
  const std::string data = dataDirectory();
  const std::string cache = cacheDirectory();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  if (!manager) {
    error = "the web data manager could not be created";
    return false;
  }
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  if (!context_) {
    error = "the web context could not be created";
    return false;
  }
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  const std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), onSchemeRequest, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Secure (a secure context, as the page expects) and CORS-enabled (its module
  // script and stylesheet load in cross-origin mode). Not "local": that breaks
  // module loading.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  g_signal_connect(context_, "download-started", G_CALLBACK(onDownloadStarted), this);
  return true;
}

void GtkPlatform::onSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<ServedAsset> served;
  if (uri && isPrivateOriginRequest(uri)) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    served = serveAsset(path ? path : "", builtinAssets());
  }
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gsize size = served->body.size();
  GBytes* bytes = g_bytes_new(served->body.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response, served->contentType.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", std::string(kContentSecurityPolicy).c_str());
  soup_message_headers_append(headers, "Content-Type", served->contentType.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- views ------------------------------------------------------------------------

WebKitSettings* GtkPlatform::createSettings() {
  WebKitSettings* settings = webkit_settings_new();
#ifdef QORVANE_TEST_SEAM
  // The testable build may be inspected; the release build never can.
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#else
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#endif
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  return settings;
}

WebKitWebView* GtkPlatform::createView(bool overlay, WebKitWebView* related) {
  // One content manager per view, so the IPC handler knows which window called.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string handler(kIpcHandlerName);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr)) {
    g_object_unref(content);
    return nullptr;
  }
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(onIpcMessage), overlay ? &overlayTag_ : &mainTag_);

  if (overlay) {
    WebKitUserScript* flag = webkit_user_script_new(std::string(kOverlayScript).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, flag);
    webkit_user_script_unref(flag);
  }
  const std::string bootstrap = ipcBootstrapScript();
  WebKitUserScript* ipc = webkit_user_script_new(bootstrap.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, ipc);
  webkit_user_script_unref(ipc);
  if (!overlay && durable_) {
    // The durable copy, there before the store first reads.
    durableScript_ = webkit_user_script_new(durable_->startScript().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, durableScript_);
  }

  WebKitSettings* settings = createSettings();
  GObject* object;
  if (related) {
    // Shares the related view's web process (and its context).
    object = static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                                content, "settings", settings, nullptr));
  } else {
    object = static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                                content, "settings", settings, nullptr));
  }
  g_object_unref(settings);
  g_object_unref(content);
  if (!object) return nullptr;
  WebKitWebView* view = WEBKIT_WEB_VIEW(object);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view, "script-dialog", G_CALLBACK(onScriptDialog), this);
  return view;
}

gboolean GtkPlatform::onIpcMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer data) {
  auto* tag = static_cast<ViewTag*>(data);
  GtkPlatform* self = tag->platform;
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(value)))};

  std::optional<PageRequest> request;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    request = parsePageRequest(text ? text : "");
    g_free(text);
  }
  if (!request || !self->shell_) {
    std::string error = "malformed request: expected {\"name\": text, \"args\": object}";
    pending->answer(nullptr, &error);
    return TRUE;
  }

  // The shell may answer on any thread; the answer itself goes out on the main
  // thread. Exactly one of the two callbacks runs, once.
  Reply answer{
      [self, pending](std::string json) {
        self->postToMain([pending, json = std::move(json)] { pending->answer(&json, nullptr); });
      },
      [self, pending](std::string error) {
        self->postToMain([pending, error = std::move(error)] { pending->answer(nullptr, &error); });
      },
  };
  if (tag->overlay) {
    self->shell_->refuseOverlayCommand(request->name, std::move(answer));
  } else if ((request->name == "save_document" || request->name == "list_restore_points") && self->saveIntake_) {
    // Decoding a large document takes a while: off the main thread, in the order
    // the saves arrived (the keeper takes only newer save numbers anyway). The
    // list takes its turn behind them, so it shows the points they made.
    self->saveIntake_->post([self, request = std::move(*request), answer = std::move(answer)]() mutable {
      self->shell_->handleCommand(request.name, request.argsJson, std::move(answer));
    });
  } else {
    self->shell_->handleCommand(request->name, request->argsJson, std::move(answer));
  }
  return TRUE;
}

gboolean GtkPlatform::onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses: WebKit's default (show, or download what it cannot show)
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri || !isAllowedNavigation(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // A (re)load of the main page gets the newest durable copy, not the one of the
  // program's start.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) static_cast<GtkPlatform*>(data)->refreshDurableScript(view);
  return FALSE;
}

// ---- the durable copy -------------------------------------------------------------

void GtkPlatform::attachDurable(DurableKeeper* keeper) {
  durable_ = keeper;
  if (!saveIntake_) saveIntake_ = std::make_unique<WorkerPool>(1);
  if (!durableWriter_) durableWriter_ = std::make_unique<WorkerPool>(1);
}

void GtkPlatform::runDurableWrite(std::function<void()> fn) { durableWriter_->post(std::move(fn)); }

void GtkPlatform::refreshDurableScript(WebKitWebView* view) {
  if (!durable_ || !durableScript_ || view != mainView_) return;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_remove_script(content, durableScript_);
  webkit_user_script_unref(durableScript_);
  durableScript_ = webkit_user_script_new(durable_->startScript().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, durableScript_);
}

void GtkPlatform::finishDurableWrites(unsigned timeoutMs) {
  if (!durable_ || !saveIntake_) return;
  struct Marker {
    std::mutex mutex;
    std::condition_variable cv;
    bool reached = false;
  };
  auto marker = std::make_shared<Marker>();
  saveIntake_->post([marker] {
    std::lock_guard lock(marker->mutex);
    marker->reached = true;
    marker->cv.notify_all();
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  {
    std::unique_lock lock(marker->mutex);
    if (!marker->cv.wait_until(lock, deadline, [&] { return marker->reached; })) return;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  durable_->waitIdle(std::max(left, std::chrono::milliseconds(0)));
}

// ---- message boxes ----------------------------------------------------------------

namespace {

struct DialogRun {
  WebKitScriptDialog* dialog;
};

void onMessageBoxResponse(GtkDialog* box, gint response, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  if (webkit_script_dialog_get_dialog_type(run->dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(run->dialog, response == GTK_RESPONSE_OK);
  }
  webkit_script_dialog_close(run->dialog);
  webkit_script_dialog_unref(run->dialog);
  delete run;
  gtk_widget_destroy(GTK_WIDGET(box));
}

}  // namespace

gboolean GtkPlatform::onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  GtkWidget* box = gtk_message_dialog_new(toplevelOf(GTK_WIDGET(view)), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                          type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL,
                                          "%s", webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), std::string(kProductName).c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  // The page waits until the box is answered; the event loop keeps running.
  auto* run = new DialogRun{webkit_script_dialog_ref(dialog)};
  g_signal_connect(box, "response", G_CALLBACK(onMessageBoxResponse), run);
  gtk_widget_show(box);
  return TRUE;
}

// ---- downloads (the backup export) ----------------------------------------------

void GtkPlatform::onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), self);
}

gboolean GtkPlatform::onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  WebKitWebView* view = webkit_download_get_web_view(download);
  GtkWindow* parent = view ? toplevelOf(GTK_WIDGET(view)) : self->mainWindow_;
  GtkWidget* chooser = gtk_file_chooser_dialog_new("파일 저장", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "취소",
                                                   GTK_RESPONSE_CANCEL, "저장", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder ? folder : g_get_home_dir());
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggested && *suggested ? suggested : "download");

  self->activeChooser_ = GTK_DIALOG(chooser);
  const gint response = self->ending() ? GTK_RESPONSE_CANCEL : gtk_dialog_run(GTK_DIALOG(chooser));
  self->activeChooser_ = nullptr;
  char* path = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)) : nullptr;
  gtk_widget_destroy(chooser);
  if (!path) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The user has confirmed overwriting an existing file in the dialog.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, path);
  g_free(path);
  return TRUE;
}

}  // namespace qorvane::gtk
