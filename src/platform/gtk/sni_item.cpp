#include "sni_item.h"

#include <unistd.h>

namespace qorvane::gtk {

namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kMenuPath[] = "/StatusNotifierItem/Menu";
constexpr guint kMenuRevision = 1;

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
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>)XML";

// The node info is parsed once and lives as long as the process.
GDBusNodeInfo* introspection() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node;
}

bool cancelled(const GError* error) { return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

GVariant* emptyPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// dbusmenu labels use "_" to mark a mnemonic; a literal one is written twice.
std::string menuLabel(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

bool wanted(GVariant* names, const char* name) {
  if (!names || g_variant_n_children(names) == 0) return true;  // no list: every property
  for (gsize i = 0; i < g_variant_n_children(names); ++i) {
    const char* n = nullptr;
    g_variant_get_child(names, i, "&s", &n);
    if (g_strcmp0(n, name) == 0) return true;
  }
  return false;
}

}  // namespace

GVariantPtr StatusNotifierItem::iconPixmaps(GdkPixbuf* icon) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  if (icon) {
    // The drawn size and the sizes panels commonly ask for, so no host has to scale up.
    const int base = gdk_pixbuf_get_width(icon);
    std::vector<int> sizes{base};
    for (int size : {16, 22, 24, 48}) {
      if (size != base) sizes.push_back(size);
    }
    for (int size : sizes) {
      GObjectPtr<GdkPixbuf> scaled(size == base ? GDK_PIXBUF(g_object_ref(icon))
                                                : gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_BILINEAR));
      if (!scaled) continue;
      GdkPixbuf* p = scaled.get();
      const int w = gdk_pixbuf_get_width(p), h = gdk_pixbuf_get_height(p);
      const int channels = gdk_pixbuf_get_n_channels(p), stride = gdk_pixbuf_get_rowstride(p);
      const bool alpha = gdk_pixbuf_get_has_alpha(p);
      if (gdk_pixbuf_get_bits_per_sample(p) != 8 || channels < (alpha ? 4 : 3)) continue;
      const guint8* pixels = gdk_pixbuf_read_pixels(p);
      std::string argb(static_cast<std::size_t>(w) * h * 4, '\0');
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const guint8* s = pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * channels;
          char* d = argb.data() + (static_cast<std::size_t>(y) * w + x) * 4;
          d[0] = static_cast<char>(alpha ? s[3] : 0xFF);
          d[1] = static_cast<char>(s[0]);
          d[2] = static_cast<char>(s[1]);
          d[3] = static_cast<char>(s[2]);
        }
      }
      GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
      g_variant_builder_add(&list, "(ii@ay)", w, h, bytes);
    }
  }
  return GVariantPtr(g_variant_ref_sink(g_variant_builder_end(&list)));
}

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::create(GdkPixbuf* icon, const std::string& title,
                                                               std::vector<MenuEntry> entries, Handlers handlers) {
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem());
  item->title_ = title;
  item->entries_ = std::move(entries);
  item->handlers_ = std::move(handlers);
  item->pixmaps_ = iconPixmaps(icon);
  std::string error;
  if (!introspection() || !item->exportObjects(error)) return nullptr;
  return item;
}

bool StatusNotifierItem::exportObjects(std::string& error) {
  GError* raw = nullptr;
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr e(raw);
  if (!bus_) {
    error = e ? e->message : "no session bus";
    return false;
  }
  cancellable_.reset(g_cancellable_new());
  static const GDBusInterfaceVTable itemTable = {onItemCall, onItemProperty, nullptr, {}};
  static const GDBusInterfaceVTable menuTable = {onMenuCall, onMenuProperty, nullptr, {}};
  itemObjectId_ = g_dbus_connection_register_object(bus_.get(), kItemPath, introspection()->interfaces[0], &itemTable,
                                                    this, nullptr, &raw);
  e.reset(raw);
  raw = nullptr;
  if (itemObjectId_) {
    menuObjectId_ = g_dbus_connection_register_object(bus_.get(), kMenuPath, introspection()->interfaces[1], &menuTable,
                                                      this, nullptr, &raw);
    e.reset(raw);
  }
  if (!itemObjectId_ || !menuObjectId_) {
    error = e ? e->message : "the item could not be exported";
    return false;
  }
  // The name the item is known by; the watcher is told it, not the unique name.
  static int serial = 0;
  busName_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  ownId_ = g_bus_own_name_on_connection(bus_.get(), busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, nullptr,
                                        nullptr, nullptr, nullptr);
  hostSignalId_ = g_dbus_connection_signal_subscribe(bus_.get(), nullptr, kWatcherName, nullptr, kWatcherPath, nullptr,
                                                     G_DBUS_SIGNAL_FLAGS_NONE, onWatcherSignal, this, nullptr);
  watchId_ = g_bus_watch_name_on_connection(bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, onWatcherAppeared,
                                            onWatcherVanished, this, nullptr);
  return true;
}

StatusNotifierItem::~StatusNotifierItem() {
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
  if (!bus_) return;
  if (watchId_) g_bus_unwatch_name(watchId_);
  if (hostSignalId_) g_dbus_connection_signal_unsubscribe(bus_.get(), hostSignalId_);
  if (ownId_) g_bus_unown_name(ownId_);
  if (menuObjectId_) g_dbus_connection_unregister_object(bus_.get(), menuObjectId_);
  if (itemObjectId_) g_dbus_connection_unregister_object(bus_.get(), itemObjectId_);
}

std::vector<std::string> StatusNotifierItem::menuLabels() const {
  std::vector<std::string> labels;
  for (const auto& entry : entries_) labels.push_back(entry.label);
  return labels;
}

// ---- the watcher ------------------------------------------------------------

void StatusNotifierItem::onWatcherAppeared(GDBusConnection*, const char*, const char* owner, gpointer data) {
  static_cast<StatusNotifierItem*>(data)->registerWith(owner);
}

void StatusNotifierItem::onWatcherVanished(GDBusConnection*, const char*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->watcherOwner_.clear();
  self->setShown(false);
}

void StatusNotifierItem::onWatcherSignal(GDBusConnection*, const char* sender, const char*, const char*,
                                         const char* signal, GVariant*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  if (self->watcherOwner_.empty() || g_strcmp0(sender, self->watcherOwner_.c_str()) != 0) return;
  if (g_strcmp0(signal, "StatusNotifierHostRegistered") == 0 ||
      g_strcmp0(signal, "StatusNotifierHostUnregistered") == 0) {
    self->checkHost();
  }
}

void StatusNotifierItem::registerWith(const char* owner) {
  if (!owner || watcherOwner_ == owner) return;
  watcherOwner_ = owner;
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
        bool host = false;
        if (reply) {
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
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (g_strcmp0(method, "Activate") == 0) {
    if (self->handlers_.activate) runLater(self->handlers_.activate);
  } else if (g_strcmp0(method, "ContextMenu") == 0) {
    gint32 x = 0, y = 0;
    g_variant_get(params, "(ii)", &x, &y);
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
  if (p == "IconPixmap") return g_variant_ref(self->pixmaps_.get());
  if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return emptyPixmaps();
  if (p == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", emptyPixmaps(), self->title_.c_str(), "");
  }
  if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (p == "Menu") return g_variant_new_object_path(kMenuPath);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

// ---- com.canonical.dbusmenu ---------------------------------------------------

GVariant* StatusNotifierItem::menuItemProperties(int id, GVariant* names) const {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  if (id == 0) {
    if (wanted(names, "children-display"))
      g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
  }
  for (const auto& entry : entries_) {
    if (entry.id != id) continue;
    if (wanted(names, "label"))
      g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(menuLabel(entry.label).c_str()));
    if (wanted(names, "enabled")) g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(TRUE));
    if (wanted(names, "visible")) g_variant_builder_add(&props, "{sv}", "visible", g_variant_new_boolean(TRUE));
  }
  return g_variant_builder_end(&props);
}

void StatusNotifierItem::onMenuCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                                    GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  auto known = [self](gint32 id) {
    if (id == 0) return true;
    for (const auto& entry : self->entries_) {
      if (entry.id == id) return true;
    }
    return false;
  };
  const std::string m(method);

  if (m == "GetLayout") {
    gint32 parent = 0, depth = 0;
    GVariantPtr names;
    {
      GVariant* n = nullptr;
      g_variant_get(params, "(ii@as)", &parent, &depth, &n);
      names.reset(n);
    }
    if (!known(parent)) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d",
                                            parent);
      return;
    }
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (parent == 0 && depth != 0) {
      const GVariantType* none = G_VARIANT_TYPE("av");
      for (const auto& entry : self->entries_) {
        GVariant* child = g_variant_new("(i@a{sv}@av)", entry.id, self->menuItemProperties(entry.id, names.get()),
                                        g_variant_new_array(g_variant_type_element(none), nullptr, 0));
        g_variant_builder_add(&children, "v", child);
      }
    }
    GVariant* layout = g_variant_new("(i@a{sv}av)", parent, self->menuItemProperties(parent, names.get()), &children);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u@(ia{sv}av))", kMenuRevision, layout));
    return;
  }

  if (m == "GetGroupProperties") {
    GVariantPtr ids, names;
    {
      GVariant* i = nullptr;
      GVariant* n = nullptr;
      g_variant_get(params, "(@ai@as)", &i, &n);
      ids.reset(i);
      names.reset(n);
    }
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    for (gsize i = 0; i < g_variant_n_children(ids.get()); ++i) {
      gint32 id = 0;
      g_variant_get_child(ids.get(), i, "i", &id);
      if (known(id)) g_variant_builder_add(&out, "(i@a{sv})", id, self->menuItemProperties(id, names.get()));
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
    return;
  }

  if (m == "GetProperty") {
    gint32 id = 0;
    const char* name = nullptr;
    g_variant_get(params, "(i&s)", &id, &name);
    const char* only[] = {name, nullptr};
    GVariantPtr names(g_variant_ref_sink(g_variant_new_strv(only, 1)));
    GVariantPtr props(g_variant_ref_sink(self->menuItemProperties(id, names.get())));
    GVariantPtr value(known(id) ? g_variant_lookup_value(props.get(), name, nullptr) : nullptr);
    if (!value) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no property %s on %d",
                                            name, id);
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value.get()));
    return;
  }

  // One event: a click on an entry runs its handler once the call is answered.
  auto event = [self, &known](gint32 id, const char* eventId) {
    if (!known(id)) return false;
    if (id != 0 && g_strcmp0(eventId, "clicked") == 0 && self->handlers_.menuEntry) {
      auto handler = self->handlers_.menuEntry;
      runLater([handler, id] { handler(id); });
    }
    return true;
  };

  if (m == "Event") {
    gint32 id = 0;
    const char* eventId = nullptr;
    GVariantPtr eventData;
    guint32 timestamp = 0;
    {
      GVariant* d = nullptr;
      g_variant_get(params, "(i&svu)", &id, &eventId, &d, &timestamp);
      eventData.reset(d);
    }
    if (!known(id)) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d", id);
      return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
    event(id, eventId);
    return;
  }

  if (m == "EventGroup") {
    GVariantPtr events(g_variant_get_child_value(params, 0));
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    std::vector<std::pair<gint32, std::string>> accepted;
    for (gsize i = 0; i < g_variant_n_children(events.get()); ++i) {
      gint32 id = 0;
      const char* eventId = nullptr;
      GVariantPtr child(g_variant_get_child_value(events.get(), i));
      g_variant_get_child(child.get(), 0, "i", &id);
      g_variant_get_child(child.get(), 1, "&s", &eventId);
      if (known(id)) {
        accepted.emplace_back(id, eventId ? eventId : "");
      } else {
        g_variant_builder_add(&errors, "i", id);
      }
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
    for (const auto& [id, eventId] : accepted) event(id, eventId.c_str());
    return;
  }

  if (m == "AboutToShow") {
    gint32 id = 0;
    g_variant_get(params, "(i)", &id);
    if (!known(id)) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d", id);
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));  // the menu never changes
    return;
  }

  if (m == "AboutToShowGroup") {
    GVariantPtr ids(g_variant_get_child_value(params, 0));
    GVariantBuilder updates, errors;
    g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    for (gsize i = 0; i < g_variant_n_children(ids.get()); ++i) {
      gint32 id = 0;
      g_variant_get_child(ids.get(), i, "i", &id);
      if (!known(id)) g_variant_builder_add(&errors, "i", id);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &updates, &errors));
    return;
  }

  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
}

GVariant* StatusNotifierItem::onMenuProperty(GDBusConnection*, const char*, const char*, const char*,
                                             const char* property, GError** error, gpointer) {
  const std::string p(property);
  if (p == "Version") return g_variant_new_uint32(3);
  if (p == "TextDirection") return g_variant_new_string("ltr");
  if (p == "Status") return g_variant_new_string("normal");
  if (p == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

}  // namespace qorvane::gtk
