// A minimal StatusNotifierItem host for the desktop tests: it owns
// org.kde.StatusNotifierWatcher on the session bus, says a host is registered,
// and records the items that register. Commands on stdin, one a line:
//   describe        the item's title, icon and menu labels, as one JSON line
//   click <label>   sends the dbusmenu "clicked" event for the entry with that label
// Events and answers are printed to stdout as JSON lines.
#include <gio/gio.h>

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// GDBus checks calls against this description before the handlers below run: a call with other
// argument types or a read of an unlisted property does not reach them.
constexpr char kIntrospection[] = R"XML(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)XML";

// Shared by the bus callbacks and the stdin commands, which run on the main loop's thread, so it
// needs no lock. Each registration overwrites itemName and itemPath, so commands go to the item
// that registered last; items keeps them all, name and path joined.
struct Host {
  GDBusConnection* bus = nullptr;
  std::string itemName;  // unique bus name of the item
  std::string itemPath;
  std::vector<std::string> items;
};

void emit(const json& line) {
  // endl flushes, so a test reading through a pipe gets the line at once.
  std::cout << line.dump() << std::endl;
}

void onMethod(GDBusConnection*, const char* sender, const char*, const char*, const char* method, GVariant* params,
              GDBusMethodInvocation* invocation, gpointer data) {
  auto* host = static_cast<Host*>(data);
  const char* service = nullptr;
  g_variant_get(params, "(&s)", &service);
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    // An item may register with a path or a bus name. With "/my/Item" the name is the sender's and
    // the path is that text; with "org.example.Item" the name is that text and the path the
    // default, so items gains "org.example.Item/StatusNotifierItem".
    host->itemName = sender;
    host->itemPath = service && service[0] == '/' ? service : "/StatusNotifierItem";
    if (service && service[0] != '/') host->itemName = service;
    host->items.push_back(host->itemName + host->itemPath);
    emit({{"event", "registered"}, {"name", host->itemName}, {"path", host->itemPath}});
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// The last part needs no name test: once the two names are handled, RegisteredStatusNotifierItems
// is the only listed property left. With no items it gives an empty array, as the builder is told
// its type up front.
GVariant* onGetProperty(GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
                        gpointer data) {
  auto* host = static_cast<Host*>(data);
  if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  for (const auto& item : host->items) g_variant_builder_add(&builder, "s", item.c_str());
  return g_variant_builder_end(&builder);
}

// Sends one call to the registered item and blocks for up to five seconds; new registrations wait
// meanwhile, as the main loop stands still. The caller owns the reply, and a null type accepts any
// reply. On failure an error line goes out and null comes back.
GVariant* call(Host& host, const char* path, const char* iface, const char* method, GVariant* args, const char* type) {
  g_autoptr(GError) error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(host.bus, host.itemName.c_str(), path, iface, method, args,
                                                type ? G_VARIANT_TYPE(type) : nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                                                nullptr, &error);
  if (!reply) emit({{"event", "error"}, {"method", method}, {"message", error ? error->message : "?"}});
  return reply;
}

std::string stringProperty(Host& host, const char* name) {
  g_autoptr(GVariant) reply = call(host, host.itemPath.c_str(), "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), "(v)");
  if (!reply) return "";
  g_autoptr(GVariant) value = nullptr;
  g_variant_get(reply, "(v)", &value);
  std::string text;
  // D-Bus has object paths as a type apart from strings. Menu is read through here too, and
  // g_variant_get_string takes both; a value of another type gives "".
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
    text = g_variant_get_string(value, nullptr);
  }
  return text;
}

// Top-level menu entries: (id, label).
std::vector<std::pair<int, std::string>> menuEntries(Host& host, const std::string& menuPath) {
  std::vector<std::pair<int, std::string>> entries;
  const char* props[] = {"label", nullptr};
  // Parent 0 is the menu's root and depth -1 asks for the whole tree; only the root's own children
  // are read below.
  g_autoptr(GVariant) reply = call(host, menuPath.c_str(), "com.canonical.dbusmenu", "GetLayout",
                                   g_variant_new("(ii^as)", 0, -1, props), "(u(ia{sv}av))");
  if (!reply) return entries;
  guint revision = 0;
  g_autoptr(GVariant) layout = nullptr;
  g_variant_get(reply, "(u@(ia{sv}av))", &revision, &layout);
  // Child 2 of (id, properties, children) is the array of children. Its elements are variants, so
  // the loop unboxes each before reading its id and properties.
  g_autoptr(GVariant) children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    g_autoptr(GVariant) boxed = g_variant_get_child_value(children, i);
    g_autoptr(GVariant) child = g_variant_get_variant(boxed);
    gint32 id = 0;
    g_variant_get_child(child, 0, "i", &id);
    g_autoptr(GVariant) childProps = g_variant_get_child_value(child, 1);
    const char* label = nullptr;
    // An entry without a text label stays in the list with "". The borrowed label lives as long as
    // childProps, and emplace_back copies it before that is released.
    if (!g_variant_lookup(childProps, "label", "&s", &label)) label = "";
    entries.emplace_back(id, label);
  }
  return entries;
}

gboolean onStdin(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* host = static_cast<Host*>(data);
  std::string line;
  {
    g_autofree gchar* raw = nullptr;
    gsize length = 0;
    if (g_io_channel_read_line(channel, &raw, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL || !raw) {
      exit(0);  // stdin closed: the test is done with us
    }
    line = raw;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (host->itemName.empty()) {
    emit({{"event", "error"}, {"message", "no item registered"}});
    return TRUE;
  }
  const std::string menuPath = stringProperty(*host, "Menu");
  if (line == "describe") {
    json labels = json::array();
    for (const auto& [id, label] : menuEntries(*host, menuPath)) labels.push_back(label);
    // Each value is a bus call of its own. One that fails prints its error line and leaves ""
    // here, so the described line still follows.
    emit({{"event", "described"},
          {"id", stringProperty(*host, "Id")},
          {"title", stringProperty(*host, "Title")},
          {"iconName", stringProperty(*host, "IconName")},
          {"iconThemePath", stringProperty(*host, "IconThemePath")},
          {"status", stringProperty(*host, "Status")},
          {"labels", labels}});
  } else if (line.rfind("click ", 0) == 0) {
    // rfind with position 0 matches only at the start of the line. "click " is 6 characters, so
    // "click Open now" gives "Open now"; the label must match exactly.
    const std::string wanted = line.substr(6);
    bool clicked = false;
    for (const auto& [id, label] : menuEntries(*host, menuPath)) {
      if (label != wanted) continue;
      g_autoptr(GVariant) reply = call(*host, menuPath.c_str(), "com.canonical.dbusmenu", "Event",
                                       g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr);
      clicked = reply != nullptr;
    }
    emit({{"event", "clicked"}, {"label", wanted}, {"ok", clicked}});
  } else {
    emit({{"event", "error"}, {"message", "unknown command " + line}});
  }
  return TRUE;
}

}  // namespace

int main() {
  Host host;
  g_autoptr(GError) error = nullptr;
  host.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!host.bus) {
    std::fprintf(stderr, "fake_tray_host: no session bus: %s\n", error ? error->message : "?");
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {onMethod, onGetProperty, nullptr, {}};
  // Set up before the name is requested, so a program that sees the watcher's name appear finds
  // the object behind it.
  g_dbus_connection_register_object(host.bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, &host, nullptr,
                                    &error);
  g_autoptr(GVariant) owned = g_dbus_connection_call_sync(host.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!owned) {
    std::fprintf(stderr, "fake_tray_host: cannot own the watcher name\n");
    return 1;
  }
  GIOChannel* in = g_io_channel_unix_new(0);
  g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), onStdin, &host);
  emit({{"event", "ready"}});
  // Nothing quits this loop: the process leaves through exit in onStdin, which G_IO_HUP also wakes
  // when stdin closes. So host stays alive for the callbacks that point to it.
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
  return 0;
}
