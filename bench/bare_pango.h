// The bare work of rendering a report: the texts of a page model at their places and its lines,
// drawn straight with pango and cairo onto PDF pages, no engine and no page model walk beyond
// reading the operations: the lines of a page in runs of one colour and width, each run stroked
// once, every text in one font.
#pragma once
#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <string>

#include "platform/report/document.h"

namespace yz::bench {

inline void DrawBarePdf(const report::Document& doc, const std::string& path) {
  using report::DrawOp;
  using report::OpKind;
  const double pt = 72.0 / 25.4;
  cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 210 * pt, 297 * pt);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, pt, pt);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_cairo_context_set_resolution(pango_layout_get_context(layout), 25.4);
  pango_layout_context_changed(layout);
  PangoFontDescription* fd = pango_font_description_from_string("Noto Sans CJK SC 10");
  pango_layout_set_font_description(layout, fd);
  for (const report::Page& p : doc.pages) {
    bool open = false;
    uint32_t color = 0;
    double width = 0;
    for (const DrawOp& op : p.ops) {
      bool line = op.kind == OpKind::Line || op.kind == OpKind::Rect;
      if (open && (!line || op.color != color || op.lineWidth != width)) {
        cairo_stroke(cr);
        open = false;
      }
      if (line) {
        if (!open) {
          color = op.color;
          width = op.lineWidth;
          cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                               (color & 0xFF) / 255.0);
          cairo_set_line_width(cr, width);
          open = true;
        }
        if (op.kind == OpKind::Rect) {
          cairo_rectangle(cr, op.x, op.y, op.w, op.h);
        } else {
          cairo_move_to(cr, op.x, op.y);
          cairo_line_to(cr, op.x + op.w, op.y + op.h);
        }
        continue;
      }
      if (op.kind != OpKind::Text || op.text.empty()) continue;
      cairo_set_source_rgb(cr, 0, 0, 0);
      pango_layout_set_text(layout, op.text.c_str(), -1);
      cairo_move_to(cr, op.x, op.y);
      pango_cairo_show_layout(cr, layout);
    }
    if (open) cairo_stroke(cr);
    cairo_show_page(cr);
  }
  pango_font_description_free(fd);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

}  // namespace yz::bench
