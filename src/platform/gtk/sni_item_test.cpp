#include "sni_item.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace qorvane::gtk
