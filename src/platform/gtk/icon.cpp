/*
 * Draws the application icon in memory with cairo, layer over layer, and returns it as a pixbuf
 * whose reference the caller owns and which may be null on failure.
 */
#include "icon.h"

#include <cairo.h>
#include <gdk/gdk.h>

#include <cmath>

#include "gobject_ptr.h"

namespace qorvane::gtk {

GdkPixbuf* createAppIcon() {
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSize, kIconSize));
  CairoPtr owned(cairo_create(surface.get()));
  cairo_t* cr = owned.get();

  // A rounded tile in the page colour with a gold ring and a checkmark: the
  // program's homework list at a glance.
  const double r = 7.0, s = kIconSize;
  cairo_new_sub_path(cr);
  // Cairo joins each arc to the previous one with a straight line, which gives the tile its sides;
  // y points down, so the corners run clockwise from the top right.
  cairo_arc(cr, s - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, s - r, s - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, s - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0x0E / 255.0, 0x11 / 255.0, 0x17 / 255.0);
  cairo_fill(cr);

  cairo_set_line_width(cr, 3.0);
  cairo_set_source_rgb(cr, 0xF2 / 255.0, 0xC1 / 255.0, 0x4E / 255.0);
  // The 3-wide stroke straddles the radius, so the ring covers 9 to 12 from the centre.
  cairo_arc(cr, s / 2, s / 2, 10.5, 0, 2 * M_PI);
  cairo_stroke(cr);

  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // These points are absolute, while the tile and ring follow kIconSize: a new size means moving
  // them too.
  cairo_move_to(cr, 11.0, 16.5);
  cairo_line_to(cr, 14.5, 20.0);
  cairo_line_to(cr, 21.5, 12.0);
  cairo_stroke(cr);

  owned.reset();
  return gdk_pixbuf_get_from_surface(surface.get(), 0, 0, kIconSize, kIconSize);
}

}  // namespace qorvane::gtk
