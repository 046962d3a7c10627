// Owning handles for the GLib, GTK, WebKit and cairo objects of the backend. Each
// alias is a std::unique_ptr whose deleter gives the one reference back with the
// library's own release function; nothing outside this header releases a handle
// by hand. Callback data handed to a C library travels as a CallbackBox: boxed on
// the way in, owned again by the first line of the callback on the way out.
#pragma once

#include <cairo.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <utility>

namespace qorvane::gtk {

template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* handle) const {
    if (handle) Release(handle);
  }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, Releaser<g_object_unref>>;
using GErrorPtr = std::unique_ptr<GError, Releaser<g_error_free>>;
using GCharPtr = std::unique_ptr<char, Releaser<g_free>>;
using GBytesPtr = std::unique_ptr<GBytes, Releaser<g_bytes_unref>>;
using GSourcePtr = std::unique_ptr<GSource, Releaser<g_source_unref>>;
using GVariantPtr = std::unique_ptr<GVariant, Releaser<g_variant_unref>>;
using GListPtr = std::unique_ptr<GList, Releaser<g_list_free>>;
using GStrvPtr = std::unique_ptr<gchar*, Releaser<g_strfreev>>;
using GdkEventPtr = std::unique_ptr<GdkEvent, Releaser<gdk_event_free>>;
using CairoPtr = std::unique_ptr<cairo_t, Releaser<cairo_destroy>>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, Releaser<cairo_surface_destroy>>;
using CairoRegionPtr = std::unique_ptr<cairo_region_t, Releaser<cairo_region_destroy>>;
using ScriptReplyPtr = std::unique_ptr<WebKitScriptMessageReply, Releaser<webkit_script_message_reply_unref>>;
using ScriptDialogPtr = std::unique_ptr<WebKitScriptDialog, Releaser<webkit_script_dialog_unref>>;
using UserScriptPtr = std::unique_ptr<WebKitUserScript, Releaser<webkit_user_script_unref>>;
using UserStyleSheetPtr = std::unique_ptr<WebKitUserStyleSheet, Releaser<webkit_user_style_sheet_unref>>;
using MemoryPressureSettingsPtr =
    std::unique_ptr<WebKitMemoryPressureSettings, Releaser<webkit_memory_pressure_settings_free>>;

// A widget the program keeps for itself (a menu that no container owns): its
// floating reference is taken over, and releasing destroys it and gives it back.
struct WidgetReleaser {
  void operator()(GtkWidget* widget) const {
    if (!widget) return;
    gtk_widget_destroy(widget);
    g_object_unref(widget);
  }
};
using OwnedWidgetPtr = std::unique_ptr<GtkWidget, WidgetReleaser>;
inline OwnedWidgetPtr ownWidget(GtkWidget* widget) {
  if (widget) g_object_ref_sink(widget);
  return OwnedWidgetPtr(widget);
}

// A new reference to `object`, owned.
template <typename T>
GObjectPtr<T> addRef(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// Data for a C callback that runs once: box it for the call, and take it back in
// the callback with CallbackBox<T>::take (or drop it with CallbackBox<T>::drop
// where the library offers a destroy function).
template <typename T>
struct CallbackBox {
  static gpointer give(T value) { return new T(std::move(value)); }
  static std::unique_ptr<T> take(gpointer data) { return std::unique_ptr<T>(static_cast<T*>(data)); }
  static void drop(gpointer data) { take(data); }
};

// Runs `fn` once from the main loop (the default main context), at default
// priority: after the handler that calls this has returned.
inline void runLater(std::function<void()> fn) {
  using Job = std::function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Job*>(data))();
        return G_SOURCE_REMOVE;
      },
      CallbackBox<Job>::give(std::move(fn)), CallbackBox<Job>::drop);
}

// Hands `value` to `object`, which frees it when it is finalised (or when the
// key is set again); get it back with g_object_get_data(object, key).
template <typename T>
void attachOwned(gpointer object, const char* key, std::unique_ptr<T> value) {
  g_object_set_data_full(G_OBJECT(object), key, value.release(),
                         [](gpointer data) { std::unique_ptr<T> owned(static_cast<T*>(data)); });
}

}  // namespace qorvane::gtk
