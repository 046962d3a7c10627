#include "sni_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qorvane::gtk {
namespace {

// The pixmaps of a two-pixel image: each entry is (width, height, bytes), the
// bytes of a pixel alpha, red, green, blue — the order a host reads them in.
TEST(StatusNotifierItemIcon, PixelsAreArgbInNetworkOrderAtEverySize) {
  const guint8 rgba[] = {0x11, 0x22, 0x33, 0x80, 0xF0, 0xE0, 0xD0, 0xFF};
  GObjectPtr<GdkPixbuf> source(gdk_pixbuf_new_from_data(rgba, GDK_COLORSPACE_RGB, TRUE, 8, 2, 1, 8, nullptr, nullptr));
  GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_copy(source.get()));
  GVariantPtr pixmaps = StatusNotifierItem::iconPixmaps(icon.get());
  ASSERT_TRUE(g_variant_is_of_type(pixmaps.get(), G_VARIANT_TYPE("a(iiay)")));
  ASSERT_GE(g_variant_n_children(pixmaps.get()), 1u);

  gint32 w = 0, h = 0;
  GVariantPtr bytes;
  {
    GVariant* b = nullptr;
    g_variant_get_child(pixmaps.get(), 0, "(ii@ay)", &w, &h, &b);
    bytes.reset(b);
  }
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  gsize n = 0;
  const auto* data = static_cast<const guint8*>(g_variant_get_fixed_array(bytes.get(), &n, 1));
  EXPECT_EQ(std::vector<guint8>(data, data + n), (std::vector<guint8>{0x80, 0x11, 0x22, 0x33, 0xFF, 0xF0, 0xE0, 0xD0}));

  // The other sizes are square and as long as they say.
  for (gsize i = 1; i < g_variant_n_children(pixmaps.get()); ++i) {
    GVariant* b = nullptr;
    g_variant_get_child(pixmaps.get(), i, "(ii@ay)", &w, &h, &b);
    GVariantPtr other(b);
    EXPECT_GT(w, 0);
    EXPECT_EQ(g_variant_n_children(other.get()), static_cast<gsize>(w) * h * 4) << w << "x" << h;
  }
}

TEST(StatusNotifierItemIcon, NoIconGivesAnEmptyList) {
  GVariantPtr pixmaps = StatusNotifierItem::iconPixmaps(nullptr);
  EXPECT_EQ(g_variant_n_children(pixmaps.get()), 0u);
}

// The menu as a host reads and clicks it over D-Bus, on a private session bus.
// The item takes the shared session connection, so the bus is up before the
// first item is made; a second connection stands for the panel.
class ServedMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
  }
  static void TearDownTestSuite() {
    g_test_dbus_stop(bus_);
    g_object_unref(bus_);
    bus_ = nullptr;
  }

  void SetUp() override {
    GError* raw = nullptr;
    host_.reset(g_dbus_connection_new_for_address_sync(
        g_test_dbus_get_bus_address(bus_),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw));
    GErrorPtr error(raw);
    ASSERT_TRUE(host_) << (error ? error->message : "");
    // Held, so every item of the test is on this connection and this name.
    session_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    ASSERT_TRUE(session_);
    owner_ = g_dbus_connection_get_unique_name(session_.get());
  }

  std::unique_ptr<StatusNotifierItem> makeItem() {
    StatusNotifierItem::Handlers handlers;
    handlers.menuEntry = [this](int id) { chosen_.push_back(id); };
    return StatusNotifierItem::create(nullptr, "Qorvane", {{3, "열기"}, {8, "저장_종료"}}, std::move(handlers));
  }

  // Runs the main loop until `done`; false when it does not happen within a few
  // seconds (a guard against hanging, not a measure).
  template <typename Done>
  static bool runUntil(Done done) {
    const gint64 deadline = g_get_monotonic_time() + 5 * G_TIME_SPAN_SECOND;
    while (!done()) {
      if (g_get_monotonic_time() > deadline) return false;
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    return true;
  }

  // One call on the menu's object, answered while the main loop runs.
  GVariantPtr callMenu(const char* method, GVariant* args, std::string* errorText = nullptr) {
    struct Answer {
      bool done = false;
      GVariant* reply = nullptr;
      GError* error = nullptr;
    } answer;
    g_dbus_connection_call(
        host_.get(), owner_.c_str(), "/StatusNotifierItem/Menu", "com.canonical.dbusmenu", method, args, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* a = static_cast<Answer*>(data);
          a->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &a->error);
          a->done = true;
        },
        &answer);
    EXPECT_TRUE(runUntil([&] { return answer.done; })) << method;
    GErrorPtr error(answer.error);
    if (errorText) *errorText = error ? error->message : "";
    return GVariantPtr(answer.reply);
  }

  GVariantPtr layout(std::string* errorText = nullptr) {
    const char* everyProperty[] = {nullptr};
    return callMenu("GetLayout", g_variant_new("(ii^as)", 0, -1, everyProperty), errorText);
  }

  // The menu is exported once the server has the connection.
  GVariantPtr servedLayout() {
    GVariantPtr reply;
    std::string error;
    EXPECT_TRUE(runUntil([&] { return static_cast<bool>(reply = layout(&error)); }))
        << "the menu was never served: " << error;
    return reply;
  }

  void event(int id, const char* name) {
    callMenu("Event", g_variant_new("(isvu)", id, name, g_variant_new_int32(0), 0u));
  }

  static GTestDBus* bus_;
  GObjectPtr<GDBusConnection> session_;
  GObjectPtr<GDBusConnection> host_;
  std::string owner_;
  std::vector<int> chosen_;
};

GTestDBus* ServedMenu::bus_ = nullptr;

TEST_F(ServedMenu, TheRootHoldsTheEntriesWithTheirNumbersAndLabels) {
  auto item = makeItem();
  ASSERT_TRUE(item);
  GVariantPtr reply = servedLayout();
  ASSERT_TRUE(reply);
  gint32 rootId = -1;
  GVariantPtr children;
  {
    guint32 revision = 0;
    GVariant* c = nullptr;
    g_variant_get(reply.get(), "(u(ia{sv}@av))", &revision, &rootId, nullptr, &c);
    children.reset(c);
  }
  EXPECT_EQ(rootId, 0);
  std::vector<std::pair<int, std::string>> entries;
  for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
    GVariantPtr boxed(g_variant_get_child_value(children.get(), i));
    GVariantPtr child(g_variant_get_variant(boxed.get()));
    gint32 id = -1;
    GVariantPtr props;
    {
      GVariant* p = nullptr;
      g_variant_get(child.get(), "(i@a{sv}av)", &id, &p, nullptr);
      props.reset(p);
    }
    const char* label = nullptr;
    g_variant_lookup(props.get(), "label", "&s", &label);
    entries.emplace_back(id, label ? label : "(no label)");
  }
  // A literal underscore is doubled so that it shows and marks no mnemonic.
  EXPECT_EQ(entries, (std::vector<std::pair<int, std::string>>{{3, "열기"}, {8, "저장__종료"}}));
}

TEST_F(ServedMenu, OnlyAClickChoosesAnEntryAndItIsToldTheEntrysNumber) {
  auto item = makeItem();
  ASSERT_TRUE(item);
  ASSERT_TRUE(servedLayout());
  // Events arrive in order: had hovering or opening chosen anything, it would be
  // told before the click.
  event(3, "hovered");
  event(0, "opened");
  event(8, "clicked");
  ASSERT_TRUE(runUntil([&] { return !chosen_.empty(); }));
  event(3, "clicked");
  ASSERT_TRUE(runUntil([&] { return chosen_.size() >= 2; }));
  EXPECT_EQ(chosen_, (std::vector<int>{8, 3}));
}

TEST_F(ServedMenu, GoesWithTheItemAndComesBackWithANewOne) {
  auto item = makeItem();
  ASSERT_TRUE(item);
  ASSERT_TRUE(servedLayout());
  item.reset();
  std::string error;
  EXPECT_FALSE(layout(&error));
  EXPECT_FALSE(error.empty());
  item = makeItem();  // the tray switched on again
  ASSERT_TRUE(item);
  EXPECT_TRUE(servedLayout());
}

}  // namespace
}  // namespace qorvane::gtk
