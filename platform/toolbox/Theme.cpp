/*
 * Draws buttons, wells, focus rings and text with cairo calls made through a table of library
 * entries. The primitives in the theme namespace work on a cairo context the caller supplies. The
 * DrawTheme functions first turn a rectangle of the current QuickDraw port into surface
 * coordinates and a new context, then call those primitives. Colours are fixed greys chosen by the
 * pressed and active flags, with blue for focus.
 */
#include "platform/toolbox/Theme.h"

#include <algorithm>
#include <cmath>

#include "platform/quickdraw/QDPorts.h"
#include "platform/toolbox/CairoLibrary.h"

namespace theme {

constexpr double kPi = 3.14159265358979323846;
constexpr char kFont[] = "DejaVu Sans";

// Joins four quarter circles, with cairo adding the straight sides between them. The radius is cut
// to half the shorter side: a 60 by 20 box with radius 15 gets 10 and so has round ends. The new
// sub-path keeps cairo from drawing a line from an earlier current point to the first arc.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  Cairo().new_sub_path(cr);
  Cairo().arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  Cairo().arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  Cairo().arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  Cairo().arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  Cairo().close_path(cr);
}

// The half-unit inset puts the one-unit outline on whole pixels when the coordinates are whole.
// Raised faces darken downwards, 0.99 to 0.88; pressed ones lighten, 0.78 to 0.86.
void Bevel(cairo_t* cr, double x, double y, double w, double h, double radius, bool pressed, bool active) {
  cairo_pattern_t* face = Cairo().pattern_create_linear(0, y, 0, y + h);
  double top = pressed ? 0.78 : 0.99, bottom = pressed ? 0.86 : 0.88;
  Cairo().pattern_add_color_stop_rgb(face, 0, top, top, top);
  Cairo().pattern_add_color_stop_rgb(face, 1, bottom, bottom, bottom);
  RoundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, radius);
  Cairo().set_source(cr, face);
  // Keeps the path, which the outline below strokes again.
  Cairo().fill_preserve(cr);
  // The context holds its own reference to the pattern, so this one can go before the stroke.
  Cairo().pattern_destroy(face);
  double edge = active ? 0.55 : 0.72;
  Cairo().set_source_rgb(cr, edge, edge, edge);
  Cairo().set_line_width(cr, 1);
  Cairo().stroke(cr);
}

// The path lies 1.5 outside the box and the line is 3 wide, so the ring covers the band from the
// edge to 3 units outside and leaves the control's face uncovered.
void FocusRing(cairo_t* cr, double x, double y, double w, double h, double radius) {
  RoundedRect(cr, x - 1.5, y - 1.5, w + 3, h + 3, radius + 1.5);
  Cairo().set_source_rgba(cr, 0.25, 0.52, 0.95, 0.75);
  Cairo().set_line_width(cr, 3);
  Cairo().stroke(cr);
}

void Well(cairo_t* cr, double x, double y, double w, double h, bool pressed) {
  Cairo().rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
  double fill = pressed ? 0.80 : 0.93;
  Cairo().set_source_rgb(cr, fill, fill, fill);
  Cairo().fill_preserve(cr);
  Cairo().set_source_rgb(cr, 0.45, 0.45, 0.45);
  Cairo().set_line_width(cr, 1);
  Cairo().stroke(cr);
  // A faint shadow just inside the left and top edges makes the surface look sunken.
  Cairo().move_to(cr, x + 1.5, y + h - 1.5);
  Cairo().line_to(cr, x + 1.5, y + 1.5);
  Cairo().line_to(cr, x + w - 1.5, y + 1.5);
  Cairo().set_source_rgba(cr, 0, 0, 0, 0.25);
  Cairo().stroke(cr);
}

// Leaves its font, size and colour set in the context.
double Text(cairo_t* cr, const std::string& utf8, double x, double baseline, double size, bool bold, bool active) {
  Cairo().select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  Cairo().set_font_size(cr, size);
  double grey = active ? 0.1 : 0.55;
  Cairo().set_source_rgb(cr, grey, grey, grey);
  Cairo().move_to(cr, x, baseline);
  Cairo().show_text(cr, utf8.c_str());
  cairo_text_extents_t extents;
  Cairo().text_extents(cr, utf8.c_str(), &extents);
  return extents.x_advance;
}

double TextWidth(cairo_t* cr, const std::string& utf8, double size, bool bold) {
  Cairo().select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  Cairo().set_font_size(cr, size);
  cairo_text_extents_t extents;
  Cairo().text_extents(cr, utf8.c_str(), &extents);
  return extents.x_advance;
}

void CenteredText(cairo_t* cr, const std::string& utf8, double x, double y, double w, double h, double size, bool bold,
                  bool active) {
  // Must come before the font extents are read, since it also selects the face and size they
  // describe.
  double width = TextWidth(cr, utf8, size, bold);
  cairo_font_extents_t font;
  Cairo().font_extents(cr, &font);
  // Centres ascent plus descent in the box: with height 20, ascent 12 and descent 4 the baseline
  // is 14 below the top. Rounding keeps the text on whole units.
  double baseline = std::round(y + (h + font.ascent - font.descent) / 2);
  Text(cr, utf8, std::round(x + (w - width) / 2), baseline, size, bold, active);
}

void ReleaseFontCaches() {
  const CairoLibrary* cairo = CairoEntriesIfOpened();
  if (!cairo) return;  // nothing was drawn
  // Cairo goes first, because its cached fonts hold fontconfig objects.
  cairo->debug_reset_static_data();
  cairo->fontconfigFini();
}

}  // namespace theme

namespace {

// A drawing on the current port, in its coordinates; null without a port.
cairo_t* portDrawing(const Rect* bounds, double* x, double* y, double* w, double* h) {
  GrafPtr port = nullptr;
  GetPort(&port);
  // On a null return the four outputs are left unset, so callers test the context before using
  // them.
  if (!port || !port->surface || !bounds) return nullptr;
  *x = bounds->left + port->origin.h;
  *y = bounds->top + port->origin.v;
  *w = bounds->right - bounds->left;
  *h = bounds->bottom - bounds->top;
  // The caller owns the context and has to destroy it.
  return Cairo().create(port->surface);
}

}  // namespace

OSStatus DrawThemeButton(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* info,
                         const ThemeButtonDrawInfo*, ThemeEraseUPP, ThemeButtonDrawUPP, UInt32) {
  double x, y, w, h;
  cairo_t* cr = portDrawing(bounds, &x, &y, &w, &h);
  if (!cr || !info) return paramErr;
  // A button whose value is on looks pressed even when the mouse is not on it.
  bool pressed = info->state == kThemeStatePressed || info->value == kThemeButtonOn;
  // A push button gets fully round ends: for height 20 this is 10, which the bevel's inset box of
  // height 19 cuts to 9.5.
  double radius = kind == kThemePushButton ? h / 2 : kind == kThemeRoundedBevelButton ? 8 : 4;
  theme::Bevel(cr, x, y, w, h, radius, pressed, info->state != kThemeStateInactive);
  if (info->adornment & kThemeAdornmentFocus) theme::FocusRing(cr, x, y, w, h, radius);
  Cairo().destroy(cr);
  return noErr;
}

OSStatus DrawThemeGenericWell(const Rect* bounds, ThemeDrawState state, Boolean) {
  double x, y, w, h;
  cairo_t* cr = portDrawing(bounds, &x, &y, &w, &h);
  if (!cr) return paramErr;
  theme::Well(cr, x, y, w, h, state == kThemeStatePressed);
  Cairo().destroy(cr);
  return noErr;
}

OSStatus DrawThemeFocusRect(const Rect* bounds, Boolean hasFocus) {
  double x, y, w, h;
  cairo_t* cr = portDrawing(bounds, &x, &y, &w, &h);
  if (!cr) return paramErr;
  // Without focus nothing is drawn; a ring drawn earlier is not erased.
  if (hasFocus) theme::FocusRing(cr, x, y, w, h, 2);
  Cairo().destroy(cr);
  return noErr;
}
