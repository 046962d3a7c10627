/*
 * Offers a tray icon and its menu on the session bus and tells the owner whether a host is there
 * to show them. Creation prepares the icon data, exports the item and then serves the menu; after
 * that, callbacks from the bus drive it. A watcher that appears is sent a registration, whose
 * success leads to a question about hosts, and the answer reaches the owner; host signals ask that
 * question again. watcherOwner_ ties these steps to the watcher now running. The callbacks hold a
 * bare pointer to the item, so the destructor must cancel or disconnect them.
 */
#include "sni_item.h"

#include <unistd.h>

namespace qorvane::gtk {

namespace {

// Serves both as the watcher's bus name and as the name of its interface.
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kMenuPath[] = "/StatusNotifierItem/Menu";

// GDBus checks a call's arguments against this description before onItemCall sees them, so the
// types can be relied on there. A property added here also needs its branch in onItemProperty.
constexpr char kIntrospection[] = R"XML(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)XML";

// The node info is parsed once and lives as long as the process.
GDBusNodeInfo* introspection() {
  // Null if the text cannot be parsed; create() tests for that before exportObjects() reads the
  // first interface.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node;
}

// Callbacks must ask this before they touch their data pointer, because cancelling is how the
// destructor tells them that the item no longer exists.
bool cancelled(const GError* error) { return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

// The element type is given because an empty array has no element to take it from. The result is a
// floating reference, taken over by whatever it is passed to.
GVariant* emptyPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// A served menu's labels use "_" to mark a mnemonic; a literal one is written twice.
std::string menuLabel(const std::string& text) {
  // "a_b" becomes "a__b". Going byte by byte is fine for UTF-8, where the underscore's byte never
  // occurs inside a longer character.
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

}  // namespace

// Each element holds width, height and the pixels as bytes in the order alpha, red, green, blue. A
// null icon gives an empty list of the right type, so the property can still be answered.
GVariantPtr StatusNotifierItem::iconPixmaps(GdkPixbuf* icon) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  if (icon) {
    // The drawn size and the sizes panels commonly ask for, so no host has to scale up.
    const int base = gdk_pixbuf_get_width(icon);
    // A 32 pixel icon gives 32, 16, 22, 24, 48; a base that equals one of the fixed sizes is not
    // listed twice.
    std::vector<int> sizes{base};
    for (int size : {16, 22, 24, 48}) {
      if (size != base) sizes.push_back(size);
    }
    for (int size : sizes) {
      // The unscaled icon gets a reference of its own, so both branches hand over one that the
      // pointer may release.
      GObjectPtr<GdkPixbuf> scaled(size == base ? GDK_PIXBUF(g_object_ref(icon))
                                                : gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_BILINEAR));
      if (!scaled) continue;
      GdkPixbuf* p = scaled.get();
      const int w = gdk_pixbuf_get_width(p), h = gdk_pixbuf_get_height(p);
      const int channels = gdk_pixbuf_get_n_channels(p), stride = gdk_pixbuf_get_rowstride(p);
      const bool alpha = gdk_pixbuf_get_has_alpha(p);
      // The copy below reads one byte per channel, so a pixbuf in another layout is left out of
      // the list.
      if (gdk_pixbuf_get_bits_per_sample(p) != 8 || channels < (alpha ? 4 : 3)) continue;
      const guint8* pixels = gdk_pixbuf_read_pixels(p);
      std::string argb(static_cast<std::size_t>(w) * h * 4, '\0');
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // Source rows may be padded, the target's are not. For RGB pixels 22 wide with a stride
          // of 68, pixel x=1, y=2 is read at 2·68+3 = 139 and written at (2·22+1)·4 = 180.
          const guint8* s = pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * channels;
          char* d = argb.data() + (static_cast<std::size_t>(y) * w + x) * 4;
          // Written byte by byte, so the order is the same on any processor: RGBA 10 20 30 FF
          // becomes FF 10 20 30. Without an alpha channel the pixel is opaque.
          d[0] = static_cast<char>(alpha ? s[3] : 0xFF);
          d[1] = static_cast<char>(s[0]);
          d[2] = static_cast<char>(s[1]);
          d[3] = static_cast<char>(s[2]);
        }
      }
      // The array copies the pixels, so the buffer may go at the end of this round; the "@" below
      // takes over the floating reference.
      GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
      g_variant_builder_add(&list, "(ii@ay)", w, h, bytes);
    }
  }
  // The builder's result is floating; sinking it makes it a lasting reference that can answer many
  // property reads.
  return GVariantPtr(g_variant_ref_sink(g_variant_builder_end(&list)));
}

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::create(GdkPixbuf* icon, const std::string& title,
                                                               std::vector<MenuEntry> entries, Handlers handlers) {
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem());
  item->title_ = title;
  item->handlers_ = std::move(handlers);
  item->pixmaps_ = iconPixmaps(icon);
  std::string error;
  // On failure the half-built item is destroyed on return; its destructor releases only the parts
  // that were set up. The caller gets null and no handler has been called.
  if (!introspection() || !item->exportObjects(error)) return nullptr;
  item->serveMenu(entries);
  return item;
}

bool StatusNotifierItem::exportObjects(std::string& error) {
  GError* raw = nullptr;
  // Waits for the connection, which is the process's shared one.
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr e(raw);
  if (!bus_) {
    error = e ? e->message : "no session bus";
    return false;
  }
  cancellable_.reset(g_cancellable_new());
  static const GDBusInterfaceVTable itemTable = {onItemCall, onItemProperty, nullptr, {}};
  // The error pointer is still null here, as GLib requires, because the bus call succeeded. The
  // object is exported before the watcher is told of it, so a host that reads the properties at
  // once finds them.
  itemObjectId_ = g_dbus_connection_register_object(bus_.get(), kItemPath, introspection()->interfaces[0], &itemTable,
                                                    this, nullptr, &raw);
  e.reset(raw);
  if (!itemObjectId_) {
    error = e ? e->message : "the item could not be exported";
    return false;
  }
  // The name the item is known by; the watcher is told it, not the unique name.
  static int serial = 0;
  // The counter keeps a later item of the same process apart: process 4321 uses the endings
  // 4321-1, then 4321-2.
  busName_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  // Requested before the watcher is looked for, so the request is sent ahead of the registration
  // that mentions this name.
  ownId_ = g_bus_own_name_on_connection(bus_.get(), busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, nullptr,
                                        nullptr, nullptr, nullptr);
  // Signals from any sender pass this subscription; onWatcherSignal compares the sender with the
  // current watcher.
  hostSignalId_ = g_dbus_connection_signal_subscribe(bus_.get(), nullptr, kWatcherName, nullptr, kWatcherPath, nullptr,
                                                     G_DBUS_SIGNAL_FLAGS_NONE, onWatcherSignal, this, nullptr);
  // GLib reports the first state too, so if no watcher is running the owner still hears that
  // nothing is shown.
  watchId_ = g_bus_watch_name_on_connection(bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, onWatcherAppeared,
                                            onWatcherVanished, this, nullptr);
  return true;
}

// The menu, served by libdbusmenu on the same session connection (the server
// takes the shared one), so a host reaches it through the item's bus name. The
// root is number 0 and each entry keeps its own number, which is what a host
// sends back in a "clicked" event. Only that event chooses an entry: hovering
// or opening the menu does nothing.
void StatusNotifierItem::serveMenu(const std::vector<MenuEntry>& entries) {
  GObjectPtr<DbusmenuMenuitem> root(dbusmenu_menuitem_new_with_id(0));
  dbusmenu_menuitem_property_set(root.get(), DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY,
                                 DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
  for (const auto& entry : entries) {
    GObjectPtr<DbusmenuMenuitem> item(dbusmenu_menuitem_new_with_id(entry.id));
    dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL, menuLabel(entry.label).c_str());
    g_signal_connect(item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(onMenuEntryActivated), this);
    dbusmenu_menuitem_child_append(root.get(), item.get());
    // Kept so that the destructor can disconnect the handlers, which point to this item, even if
    // the entry itself lives on elsewhere.
    menuEntries_.push_back(std::move(item));
  }
  menu_.reset(dbusmenu_server_new(kMenuPath));
  dbusmenu_server_set_root(menu_.get(), root.get());
}

void StatusNotifierItem::onMenuEntryActivated(DbusmenuMenuitem* entry, guint, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  // Run once the server has finished with the event: the handler may end the
  // program or take the tray away.
  if (auto handler = self->handlers_.menuEntry) {
    const int id = dbusmenu_menuitem_get_id(entry);
    // The handler and the number are copied, so the call still works if the item has been
    // destroyed in the meantime.
    runLater([handler, id] { handler(id); });
  }
}

StatusNotifierItem::~StatusNotifierItem() {
  // Calls under way still end in their callbacks, but with the cancelled error, on which they
  // return without using the item.
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
  for (const auto& entry : menuEntries_) g_signal_handlers_disconnect_by_data(entry.get(), this);
  menu_.reset();  // unexports the menu
  // Without a bus none of the registrations below were made; the ids are tested singly because an
  // export can also fail halfway.
  if (!bus_) return;
  if (watchId_) g_bus_unwatch_name(watchId_);
  if (hostSignalId_) g_dbus_connection_signal_unsubscribe(bus_.get(), hostSignalId_);
  if (ownId_) g_bus_unown_name(ownId_);
  if (itemObjectId_) g_dbus_connection_unregister_object(bus_.get(), itemObjectId_);
}

// ---- the watcher ------------------------------------------------------------

void StatusNotifierItem::onWatcherAppeared(GDBusConnection*, const char*, const char* owner, gpointer data) {
  static_cast<StatusNotifierItem*>(data)->registerWith(owner);
}

void StatusNotifierItem::onWatcherVanished(GDBusConnection*, const char*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  // Forgetting the owner lets a restarted watcher be registered with again, and makes signals and
  // host questions do nothing until then.
  self->watcherOwner_.clear();
  self->setShown(false);
}

void StatusNotifierItem::onWatcherSignal(GDBusConnection*, const char* sender, const char*, const char*,
                                         const char* signal, GVariant*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  if (self->watcherOwner_.empty() || g_strcmp0(sender, self->watcherOwner_.c_str()) != 0) return;
  // The signal only prompts a new question: after one host leaves, another may still be there.
  if (g_strcmp0(signal, "StatusNotifierHostRegistered") == 0 ||
      g_strcmp0(signal, "StatusNotifierHostUnregistered") == 0) {
    self->checkHost();
  }
}

void StatusNotifierItem::registerWith(const char* owner) {
  // The owner is the watcher's unique bus name, so a second report of the same watcher does not
  // register the item twice.
  if (!owner || watcherOwner_ == owner) return;
  watcherOwner_ = owner;
  // Sent to the unique name, so only the watcher that was seen can answer, and without starting
  // one. It gives up after five seconds, which counts as a refusal.
  g_dbus_connection_call(
      bus_.get(), owner, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", busName_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GError* raw = nullptr;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
        GErrorPtr error(raw);
        if (cancelled(error.get())) return;  // the item is gone
        auto* self = static_cast<StatusNotifierItem*>(data);
        if (!reply) {
          // A watcher that refuses the item shows nothing: stay with the other icon.
          self->setShown(false);
          return;
        }
        self->checkHost();
      },
      this);
}

// A watcher can accept items while no panel displays them, so a successful registration alone does
// not count as shown.
void StatusNotifierItem::checkHost() {
  if (watcherOwner_.empty()) return;
  g_dbus_connection_call(
      bus_.get(), watcherOwner_.c_str(), kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GError* raw = nullptr;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
        GErrorPtr error(raw);
        if (cancelled(error.get())) return;  // the item is gone
        // A failed or timed-out question counts as no host.
        bool host = false;
        if (reply) {
          // The reply is a tuple holding a variant, which holds the value. The call checked only
          // the outer type, so the inner one is tested before it is read as a boolean.
          GVariantPtr value(g_variant_get_child_value(reply.get(), 0));
          GVariantPtr inner(g_variant_get_variant(value.get()));
          host = g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(inner.get());
        }
        static_cast<StatusNotifierItem*>(data)->setShown(host);
      },
      this);
}

// Told after every outcome (not only on a change): the owner's answer is cheap
// and keeps one icon on the screen also when a first registration fails.
void StatusNotifierItem::setShown(bool shown) {
  shown_ = shown;
  if (handlers_.hostChanged) handlers_.hostChanged(shown);
}

// ---- org.kde.StatusNotifierItem ---------------------------------------------

void StatusNotifierItem::onItemCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                                    GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  // Answered before anything else, so the host does not wait for a handler; an empty reply fits
  // all four methods, as none returns a value.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (g_strcmp0(method, "Activate") == 0) {
    if (self->handlers_.activate) runLater(self->handlers_.activate);
  } else if (g_strcmp0(method, "ContextMenu") == 0) {
    gint32 x = 0, y = 0;
    g_variant_get(params, "(ii)", &x, &y);
    // The position and the handler travel as copies, as for a menu entry, so this call does not
    // need the item either.
    if (auto show = self->handlers_.contextMenu) runLater([show, x, y] { show(x, y); });
  }
  // SecondaryActivate (the middle button) and Scroll do nothing.
}

GVariant* StatusNotifierItem::onItemProperty(GDBusConnection*, const char*, const char*, const char*,
                                             const char* property, GError** error, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const std::string p(property);
  if (p == "Category") return g_variant_new_string("ApplicationStatus");
  if (p == "Id") return g_variant_new_string("qorvane");
  if (p == "Title") return g_variant_new_string(self->title_.c_str());
  if (p == "Status") return g_variant_new_string("Active");
  if (p == "WindowId") return g_variant_new_int32(0);
  if (p == "IconThemePath" || p == "IconName" || p == "OverlayIconName" || p == "AttentionIconName" ||
      p == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  // GDBus releases the value it is given. This one is not floating, so without the extra reference
  // a read would use up the item's own.
  if (p == "IconPixmap") return g_variant_ref(self->pixmaps_.get());
  if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return emptyPixmaps();
  if (p == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", emptyPixmaps(), self->title_.c_str(), "");
  }
  // False tells the host that a primary click should call Activate rather than open the menu.
  if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (p == "Menu") return g_variant_new_object_path(kMenuPath);
  // Returning null requires an error, which GDBus sends as the reply. Names missing from the
  // description are refused earlier, so this answers for a described property that has no branch
  // above.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

}  // namespace qorvane::gtk
