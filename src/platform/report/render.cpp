/*
 * Paints the draw operations of laid-out pages with cairo and pango, either to a multi-page PDF or
 * to a PNG file or pixel buffer for one page. PagePainter works in a user space of one millimetre.
 * RenderPdf scales by 72/25.4 for PDF points, and PaintImage scales by dpi/25.4 for pixels, before
 * each Paint. Paint runs a page's ops in order, merging consecutive lines and rectangles into
 * single strokes and drawing texts and images in saved states. One pango layout per painter is
 * reused for every text op, so each text resets its font, attributes, width and alignment.
 */
#include "platform/report/render.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/base/error.h"
#include "platform/base/text.h"

namespace yz::report {

namespace {

constexpr double kMmPerInch = 25.4;
// Appended after every element's own family so that glyphs missing there can still be found; an
// element without a font name uses this family alone.
constexpr const char* kFallbackFamily = "Noto Sans CJK SC";

// Takes 0xRRGGBB, the form Reader::Color produces; bits above the low 24 are ignored.
void SetColor(cairo_t* cr, uint32_t c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

// A cursor over in-memory PNG bytes for cairo's stream reader; the string must outlive the read.
struct PngReader {
  const std::string* data;
  size_t pos = 0;
};

// Returns a read error when fewer than length bytes remain, so a truncated image makes cairo fail
// instead of reading past the buffer.
cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->data->size() - r->pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data->data() + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

// Draws the ops of a page on a context whose user unit is one millimetre.
class PagePainter {
 public:
  explicit PagePainter(cairo_t* cr) : cr_(cr) {
    layout_ = pango_cairo_create_layout(cr);
    PangoContext* ctx = pango_layout_get_context(layout_);
    // One user unit is one millimetre, so a point is 25.4 / 72 units.
    pango_cairo_context_set_resolution(ctx, kMmPerInch);
    // Metric and outline hinting are turned off so glyph advances are not rounded to device units,
    // and text measures the same at every scale, in PDF or image.
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(ctx, fo);
    cairo_font_options_destroy(fo);
    // Needed after changing the context's resolution and font options, so the layout picks them
    // up.
    pango_layout_context_changed(layout_);
  }
  ~PagePainter() { g_object_unref(layout_); }
  PagePainter(const PagePainter&) = delete;
  PagePainter& operator=(const PagePainter&) = delete;

  // Lines and rectangles that follow one another with the same colour and width (a band's
  // frame lines) go into one path, stroked once; texts and images keep their place between
  // the runs, each drawn in its own saved state (clip, transformation).
  void Paint(const Page& page) {
    // The open path's colour and width. A new run starts whenever either differs: four black 0.2
    // mm frame lines make one stroke, but a red line after them starts another.
    bool open = false;
    uint32_t color = 0;
    double width = 0;
    for (const DrawOp& op : page.ops) {
      bool stroke = op.kind == OpKind::Line || op.kind == OpKind::Rect;
      if (open && (!stroke || op.color != color || op.lineWidth != width)) {
        cairo_stroke(cr_);
        open = false;
      }
      if (stroke) {
        if (!open) {
          color = op.color;
          width = op.lineWidth;
          SetColor(cr_, color);
          cairo_set_line_width(cr_, width);
          open = true;
        }
        if (op.kind == OpKind::Rect) {
          cairo_rectangle(cr_, op.x, op.y, op.w, op.h);
        } else {
          cairo_move_to(cr_, op.x, op.y);
          // w and h are the line's extent from its start, so a horizontal line has h equal to 0.
          cairo_line_to(cr_, op.x + op.w, op.y + op.h);
        }
        continue;
      }
      cairo_save(cr_);
      if (op.kind == OpKind::Text) Text(op);
      else Image(op);
      cairo_restore(cr_);
    }
    if (open) cairo_stroke(cr_);
  }

 private:
  void Text(const DrawOp& op) {
    if (op.text.empty()) return;
    std::string family = op.font.name.empty() ? kFallbackFamily : op.font.name + "," + kFallbackFamily;
    PangoFontDescription* fd = pango_font_description_new();
    pango_font_description_set_family(fd, family.c_str());
    // The size in points becomes pango units through PANGO_SCALE, and the 25.4 resolution set in
    // the constructor maps it to millimetres.
    pango_font_description_set_size(fd, static_cast<gint>(op.font.size * PANGO_SCALE));
    pango_font_description_set_weight(fd, op.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(fd, op.font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout_, fd);
    pango_font_description_free(fd);

    // Pango needs valid UTF-8, so broken bytes are repaired first.
    std::string body = text::IsValidUtf8(op.text) ? op.text : text::SanitizeUtf8(op.text);
    PangoAttrList* attrs = nullptr;
    bool marked = false;
    // Markup is split into plain text and attributes; if parsing fails, the raw text is shown as
    // it is.
    if (op.markup) {
      char* plain = nullptr;
      if (pango_parse_markup(body.c_str(), -1, 0, &attrs, &plain, nullptr, nullptr)) {
        pango_layout_set_text(layout_, plain, -1);
        g_free(plain);
        marked = true;
      } else {
        attrs = nullptr;  // not valid markup: shown as plain text
      }
    }
    if (!marked) {
      pango_layout_set_text(layout_, body.c_str(), -1);
      // An empty list still replaces the previous op's attributes, which would otherwise stay on
      // the reused layout.
      attrs = pango_attr_list_new();
    }
    pango_layout_set_attributes(layout_, attrs);
    // The layout keeps its own reference, so this one is released.
    pango_attr_list_unref(attrs);

    PangoAlignment pa = op.align == Align::Center  ? PANGO_ALIGN_CENTER
                        : op.align == Align::Right ? PANGO_ALIGN_RIGHT
                                                   : PANGO_ALIGN_LEFT;
    // With wrapping, the layout width is the element width and pango aligns each line. Without it,
    // the text is one unbounded run placed by hand below; for example, a 30 mm run centred in 50
    // mm starts 10 mm in.
    if (op.wordWrap && op.w > 0) {
      pango_layout_set_width(layout_, static_cast<int>(op.w * PANGO_SCALE));
      pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
      pango_layout_set_alignment(layout_, pa);
    } else {
      pango_layout_set_width(layout_, -1);
      pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT);
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    double lw = static_cast<double>(logical.width) / PANGO_SCALE;
    double lh = static_cast<double>(logical.height) / PANGO_SCALE;
    double x = op.x;
    if (!(op.wordWrap && op.w > 0)) {
      if (op.align == Align::Center) x += (op.w - lw) / 2;
      if (op.align == Align::Right) x += op.w - lw;
    }
    double y = op.y;
    // Uses the logical height of the whole layout, so a text taller than its element gets a
    // negative offset and starts above op.y.
    if (op.valign == VAlign::Center) y += (op.h - lh) / 2;
    if (op.valign == VAlign::Bottom) y += op.h - lh;
    if (op.w > 0) {
      // Texts stay inside their element's width; the height is left free for descenders.
      cairo_rectangle(cr_, op.x, op.y - 1000, op.w, op.h + 2000);
      cairo_clip(cr_);
    }
    SetColor(cr_, op.color);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout_);
    // Needs the same x and y as the layout, since line extents and baselines are relative to the
    // layout's origin.
    if (op.font.strikeOut || op.font.underline) Decorate(op, x, y);
  }

  // Strike-out and underline are drawn per laid-out line, through the middle of the
  // ideographs and just below the baseline, with a weight that follows the font size.
  void Decorate(const DrawOp& op, double x, double y) {
    // One em in millimetres. A 10 pt font gives about 3.53 mm and a line width of about 0.21 mm,
    // or 0.32 mm when bold; the width never goes under 0.12 mm.
    const double em = op.font.size * kMmPerInch / 72.0;
    cairo_set_line_width(cr_, std::max(0.06 * em * (op.font.bold ? 1.5 : 1.0), 0.12));
    PangoLayoutIter* it = pango_layout_get_iter(layout_);
    do {
      PangoRectangle line;
      pango_layout_iter_get_line_extents(it, nullptr, &line);
      // continue in a do-while still evaluates the condition, so empty lines are skipped without
      // ending the loop.
      if (line.width <= 0) continue;
      double x0 = x + static_cast<double>(line.x) / PANGO_SCALE;
      double x1 = x0 + static_cast<double>(line.width) / PANGO_SCALE;
      double base = y + static_cast<double>(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
      if (op.font.strikeOut) {
        cairo_move_to(cr_, x0, base - 0.32 * em);
        cairo_line_to(cr_, x1, base - 0.32 * em);
      }
      if (op.font.underline) {
        cairo_move_to(cr_, x0, base + 0.12 * em);
        cairo_line_to(cr_, x1, base + 0.12 * em);
      }
      cairo_stroke(cr_);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
  }

  // An absent image or an empty rectangle draws nothing; data cairo cannot decode throws with the
  // element's name.
  void Image(const DrawOp& op) {
    if (!op.image || op.w <= 0 || op.h <= 0) return;
    PngReader reader{op.image.get()};
    cairo_surface_t* img = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(img);
      throw Error("Report element '" + op.element + "': the image is not a readable PNG image");
    }
    int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
    if (iw > 0 && ih > 0) {
      cairo_translate(cr_, op.x, op.y);
      // Stretches the image to the rectangle without keeping its aspect; for example, 200×100
      // pixels drawn into 40×20 mm scales by 0.2 on both axes.
      cairo_scale(cr_, op.w / iw, op.h / ih);
      cairo_set_source_surface(cr_, img, 0, 0);
      cairo_paint(cr_);
    }
    cairo_surface_destroy(img);
  }

  cairo_t* cr_;
  PangoLayout* layout_;
};

void CheckCairo(cairo_status_t st, const std::string& what) {
  if (st != CAIRO_STATUS_SUCCESS) throw Error(what + ": " + cairo_status_to_string(st));
}

// Returns a surface the caller must destroy, and any throw after creation releases both context
// and surface. The size rounds up: a 210×297 mm page at 300 dpi becomes 2481×3508 pixels.
cairo_surface_t* PaintImage(const Document& doc, int pageIndex, double dpi) {
  const Page& page = doc.GetPage(pageIndex);
  if (dpi <= 0 || dpi > 1200) throw Error("Resolution " + std::to_string(dpi) + " dpi is out of range");
  int w = static_cast<int>(std::ceil(page.width / kMmPerInch * dpi));
  int h = static_cast<int>(std::ceil(page.height / kMmPerInch * dpi));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_status_t st = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    CheckCairo(st, "Cannot create a page image");
  }
  cairo_t* cr = cairo_create(surface);
  // A new ARGB32 surface is transparent, so the page is painted white first.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, dpi / kMmPerInch, dpi / kMmPerInch);
  try {
    PagePainter painter(cr);
    painter.Paint(page);
  } catch (...) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    throw;
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

}  // namespace

// Each page sets its own size before drawing, so pages of mixed sizes keep their sizes; the first
// page's size only opens the surface.
void RenderPdf(const Document& doc, const std::string& path) {
  if (doc.pages.empty()) throw Error("Cannot write PDF '" + path + "': the document has no pages");
  const double pt = 72.0 / kMmPerInch;
  cairo_surface_t* surface =
      cairo_pdf_surface_create(path.c_str(), doc.pages[0].width * pt, doc.pages[0].height * pt);
  cairo_status_t st = cairo_surface_status(surface);
  if (st != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    CheckCairo(st, "Cannot write PDF '" + path + "'");
  }
  cairo_t* cr = cairo_create(surface);
  try {
    PagePainter painter(cr);
    for (const Page& page : doc.pages) {
      cairo_pdf_surface_set_size(surface, page.width * pt, page.height * pt);
      cairo_save(cr);
      cairo_scale(cr, pt, pt);
      painter.Paint(page);
      cairo_restore(cr);
      cairo_show_page(cr);
    }
  } catch (...) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // A failure while painting removes the partly written file.
    std::remove(path.c_str());
    throw;
  }
  cairo_destroy(cr);
  // Finishing writes out the document, so its status is checked only afterwards.
  cairo_surface_finish(surface);
  st = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  CheckCairo(st, "Cannot write PDF '" + path + "'");
}

void RenderPng(const Document& doc, int pageIndex, const std::string& path, double dpi) {
  cairo_surface_t* surface = PaintImage(doc, pageIndex, dpi);
  cairo_status_t st = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  CheckCairo(st, "Cannot write PNG '" + path + "'");
}

// Copies stride × height bytes of cairo's ARGB32 data, so each row may carry padding beyond width
// × 4 bytes.
PageImage RenderPageImage(const Document& doc, int pageIndex, double dpi) {
  cairo_surface_t* surface = PaintImage(doc, pageIndex, dpi);
  PageImage img;
  img.width = cairo_image_surface_get_width(surface);
  img.height = cairo_image_surface_get_height(surface);
  img.stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  img.pixels.assign(data, data + static_cast<size_t>(img.stride) * static_cast<size_t>(img.height));
  cairo_surface_destroy(surface);
  return img;
}

}  // namespace yz::report
