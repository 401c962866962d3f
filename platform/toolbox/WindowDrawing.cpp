/*
 * Repaints a window's canvas with cairo and hands the finished pixels on, as a PNG, as raw memory
 * or as a notice to the screen backend. Painting starts in DrawWindowIfNeeded, which does nothing
 * unless needsDraw is set: it fills the background, walks the view tree from the root with
 * drawView, then lays the open menu and the drag hilite on top. drawView turns a view's frame into
 * a box in window coordinates and picks a painter by the view's kind. Both functions that give out
 * a picture draw first, so their pixels are current.
 */
#include "platform/toolbox/WindowDrawing.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/cf/MacRoman.h"
#include "platform/quickdraw/QDPorts.h"
#include "platform/toolbox/CGContext.h"
#include "platform/toolbox/CairoLibrary.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Theme.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"

namespace {

constexpr double kFontSize = 12;
constexpr double kSmallFontSize = 11;
// How far inside the content's edge a window's drag hilite is drawn.
constexpr double kDragHiliteInset = 2;
constexpr double kAccent[3] = {0.22, 0.48, 0.90};

// A view's rectangle in window content coordinates; drawView has already added up the origins of
// its ancestors.
struct Box {
  double x, y, w, h;
};

// A view looks active only when it and all its ancestors are both active and enabled, so disabling
// a group greys what is inside it while the children keep their own flags.
bool drawnActive(ControlRef view) {
  for (ControlRef v = view; v; v = v->parent)
    if (!v->active || !v->enabled) return false;
  return true;
}

void accent(cairo_t* cr, double alpha = 1) { Cairo().set_source_rgba(cr, kAccent[0], kAccent[1], kAccent[2], alpha); }

// Falls back to the centred title when the content is no icon or IconImage gives no picture.
void drawButtonContent(cairo_t* cr, ControlRef view, const Box& b, bool active) {
  cairo_surface_t* icon = view->content.contentType == kControlContentIconRef ? IconImage(view->content.u.iconRef) : nullptr;
  if (!icon) {
    theme::CenteredText(cr, view->title, b.x, b.y, b.w, b.h, kFontSize, false, active);
    return;
  }
  // The icon keeps 4 pixels clear above and below and grows to 32 at most. In a button 60 high
  // with a title, side is 32 and the icon starts at (60 - 32 - 14) / 2 = 7 from the top, ending at
  // 39; the title's band starts at 44.
  double side = std::min(b.h - 8, 32.0);
  double textHeight = view->title.empty() ? 0 : 14;
  CGContextRef context = NewCGContext(cr);
  PaintImageInRect(context, icon, CGRect{{CGFloat(b.x + (b.w - side) / 2), CGFloat(b.y + (b.h - side - textHeight) / 2)},
                                         {CGFloat(side), CGFloat(side)}},
                   active ? 1 : 0.5, false, view->hilite != 0);
  DisposeCGContext(context);
  if (textHeight > 0) theme::CenteredText(cr, view->title, b.x, b.y + b.h - 16, b.w, 14, kSmallFontSize, false, active);
}

void drawPushButton(cairo_t* cr, ControlRef view, const Box& b, bool active) {
  bool isDefault = view->window->defaultButton == view;
  bool pressed = view->hilite != 0;
  // A plain push button has round ends up to a radius of 10: 16 high gives 8, 30 high gives 10.
  // Bevel buttons and push buttons with other content get 6.
  double radius = view->kind == ViewKind::pushButton && view->content.contentType == 0 ? std::min(b.h / 2, 10.0) : 6;
  theme::Bevel(cr, b.x, b.y, b.w, b.h, radius, pressed, active);
  // The accent fill covers the bevel just painted. An inactive default button skips this and looks
  // like any other; the return keeps drawButtonContent from writing the title a second time.
  if (isDefault && active) {
    theme::RoundedRect(cr, b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1, radius);
    accent(cr, pressed ? 1 : 0.85);
    Cairo().fill(cr);
    Cairo().select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    Cairo().set_font_size(cr, kFontSize);
    cairo_text_extents_t e;
    Cairo().text_extents(cr, view->title.c_str(), &e);
    Cairo().set_source_rgb(cr, 1, 1, 1);
    // Cairo places text by its baseline, so the baseline goes 4 below the middle to make the
    // letters look centred: in a box 20 high it is 14 from the top.
    Cairo().move_to(cr, std::round(b.x + (b.w - e.x_advance) / 2), std::round(b.y + b.h / 2 + 4));
    Cairo().show_text(cr, view->title.c_str());
    return;
  }
  drawButtonContent(cr, view, b, active);
}

void drawCheckOrRadio(cairo_t* cr, ControlRef view, const Box& b, bool active) {
  // The mark's square is centred on whole pixels: a view 20 high puts it 3 from the top.
  double side = 14, top = b.y + std::round((b.h - side) / 2);
  bool radio = view->kind == ViewKind::radioButton;
  // Half the side as radius turns the square into a circle for a radio button.
  theme::Bevel(cr, b.x, top, side, side, radio ? side / 2 : 3, view->hilite != 0, active);
  // Any value but 0 draws the same mark.
  if (view->value) {
    if (radio) {
      Cairo().arc(cr, b.x + side / 2, top + side / 2, 3.5, 0, 2 * M_PI);
      accent(cr, active ? 1 : 0.5);
      Cairo().fill(cr);
    } else {
      Cairo().move_to(cr, b.x + 3, top + 7.5);
      Cairo().line_to(cr, b.x + 6, top + 10.5);
      Cairo().line_to(cr, b.x + 11.5, top + 3.5);
      accent(cr, active ? 1 : 0.5);
      Cairo().set_line_width(cr, 2.2);
      Cairo().stroke(cr);
    }
  }
  theme::Text(cr, view->title, b.x + side + 6, std::round(b.y + b.h / 2 + 4), kFontSize, false, active);
}

void drawSlider(cairo_t* cr, ControlRef view, const Box& b, bool active) {
  // The inset of 8 leaves room for the knob, radius 7 and half its outline, at both ends of the
  // track.
  double inset = 8, mid = std::round(b.y + b.h / 2) + 0.5;
  // At least 1, so that equal limits do not divide by zero.
  double span = std::max(1.0, double(view->maximum) - view->minimum);
  // With a box 116 wide, limits 0 to 100 and value 25, the knob's centre is 8 + 100 * 25 / 100 =
  // 33 from the left.
  double x = b.x + inset + (b.w - 2 * inset) * (view->value - view->minimum) / span;
  theme::RoundedRect(cr, b.x + inset, mid - 2, b.w - 2 * inset, 4, 2);
  Cairo().set_source_rgb(cr, 0.72, 0.72, 0.72);
  Cairo().fill(cr);
  theme::RoundedRect(cr, b.x + inset, mid - 2, x - b.x - inset, 4, 2);
  accent(cr, active ? 1 : 0.4);
  Cairo().fill(cr);
  Cairo().arc(cr, x, mid, 7, 0, 2 * M_PI);
  double face = view->hilite ? 0.85 : 0.98;
  Cairo().set_source_rgb(cr, face, face, face);
  // Keeps the circle's path, so the stroke below outlines the same knob.
  Cairo().fill_preserve(cr);
  Cairo().set_source_rgb(cr, 0.5, 0.5, 0.5);
  Cairo().set_line_width(cr, 1);
  Cairo().stroke(cr);
}

// A password is replaced by bullets before anything is measured, so the shift and the caret follow
// the width of the bullets, not of the hidden text.
void drawEditText(cairo_t* cr, ControlRef view, const Box& b, bool active) {
  Cairo().rectangle(cr, b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1);
  Cairo().set_source_rgb(cr, 1, 1, 1);
  Cairo().fill_preserve(cr);
  Cairo().set_source_rgb(cr, 0.6, 0.6, 0.6);
  Cairo().set_line_width(cr, 1);
  Cairo().stroke(cr);
  std::string text;
  if (!view->password) text = MacRomanToUTF8(view->text);
  else for (size_t i = 0; i < view->text.size(); ++i) text += "\u2022";  // one bullet a character
  bool focused = view->window->focus == view;
  // The tint fills the whole inside of the box, however short the text; an empty field shows just
  // its caret.
  if (focused && view->selectAllText && !text.empty()) {
    Cairo().rectangle(cr, b.x + 3, b.y + 3, b.w - 6, b.h - 6);
    accent(cr, 0.3);
    Cairo().fill(cr);
  }
  // Text and caret stay inside the box: while the box has the focus, text
  // wider than the box is shifted left so that its end, where the caret
  // is, stays in view; otherwise its start shows.
  Cairo().save(cr);
  Cairo().rectangle(cr, b.x + 2, b.y + 1, b.w - 4, b.h - 2);
  Cairo().clip(cr);
  double width = theme::TextWidth(cr, text, kFontSize, false);
  // In a box 100 wide, text 120 wide is shifted by 120 - 91 = 29: it starts at -25 and ends at 95,
  // so the caret is still inside the clip, which ends at 98.
  double left = b.x + 4 - (focused ? std::max(0.0, width - (b.w - 9)) : 0);
  theme::Text(cr, text, left, std::round(b.y + b.h / 2 + 4), kFontSize, false, active);
  if (focused) {
    double caret = std::round(left + width) + 0.5;
    Cairo().move_to(cr, caret, b.y + 4);
    Cairo().line_to(cr, caret, b.y + b.h - 4);
    Cairo().set_source_rgb(cr, 0, 0, 0);
    Cairo().set_line_width(cr, 1);
    Cairo().stroke(cr);
  }
  // Takes the clip away first, or it would cut off the focus ring along the box's edge.
  Cairo().restore(cr);
  if (focused) theme::FocusRing(cr, b.x, b.y, b.w, b.h, 1);
}

// The text wins over the title, which shows only while the text is empty. Boxes lower than 16 get
// a size one smaller, and text that is not centred has its baseline 4 above the bottom.
void drawStaticText(cairo_t* cr, ControlRef view, const Box& b, bool active) {
  std::string text = MacRomanToUTF8(view->text.empty() ? view->title : view->text);
  double size = b.h < 16 ? kSmallFontSize - 1 : kSmallFontSize;
  if (view->centredText) theme::CenteredText(cr, text, b.x, b.y, b.w, b.h, size, false, active);
  else theme::Text(cr, text, b.x, b.y + b.h - 4, size, false, active);
}

void drawPopup(cairo_t* cr, ControlRef view, const Box& b, bool active) {
  theme::Bevel(cr, b.x, b.y, b.w, b.h, 5, view->hilite != 0, active);
  // Values count from 1: with three items, 3 shows menuItems[2], while 0 and 4 show no item.
  std::string label = view->value >= 1 && view->value <= SInt32(view->menuItems.size()) ? view->menuItems[view->value - 1] : "";
  if (!view->title.empty()) label = view->title + " " + label;
  theme::Text(cr, label, b.x + 8, std::round(b.y + b.h / 2 + 4), kFontSize, false, active);
  double cx = b.x + b.w - 12, cy = b.y + b.h / 2;
  // Both arrowheads go into one path, so a single stroke draws them.
  Cairo().move_to(cr, cx - 3.5, cy - 2);
  Cairo().line_to(cr, cx, cy - 5.5);
  Cairo().line_to(cr, cx + 3.5, cy - 2);
  Cairo().move_to(cr, cx - 3.5, cy + 2);
  Cairo().line_to(cr, cx, cy + 5.5);
  Cairo().line_to(cr, cx + 3.5, cy + 2);
  accent(cr, active ? 1 : 0.4);
  Cairo().set_line_width(cr, 1.5);
  Cairo().stroke(cr);
}

void drawGroup(cairo_t* cr, ControlRef view, const Box& b, bool active) {
  // A title takes a strip of 16 above the frame, and the bottom edge stays put: a group 100 high
  // has its frame from 16.5 to 99.5.
  double top = view->title.empty() ? b.y : b.y + 16;
  theme::RoundedRect(cr, b.x + 0.5, top + 0.5, b.w - 1, b.y + b.h - top - 1, 6);
  // Translucent black, not a fixed grey, so a group inside a group comes out a shade darker.
  Cairo().set_source_rgba(cr, 0, 0, 0, 0.045);
  Cairo().fill_preserve(cr);
  Cairo().set_source_rgba(cr, 0, 0, 0, 0.18);
  Cairo().set_line_width(cr, 1);
  Cairo().stroke(cr);
  if (!view->title.empty()) theme::Text(cr, view->title, b.x + 4, b.y + 11, kSmallFontSize, true, active);
}

void drawProgress(cairo_t* cr, ControlRef view, const Box& b) {
  double span = std::max(1.0, double(view->maximum) - view->minimum);
  theme::RoundedRect(cr, b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1, b.h / 2);
  Cairo().set_source_rgb(cr, 0.86, 0.86, 0.86);
  Cairo().fill(cr);
  // The bar runs inside a margin of 1: a track 102 wide at 50 of 0 to 100 is filled for 50 pixels.
  // At the minimum or below it just the empty track shows.
  double fill = (b.w - 2) * (view->value - view->minimum) / span;
  if (fill > 0) {
    theme::RoundedRect(cr, b.x + 1, b.y + 1, fill, b.h - 2, (b.h - 2) / 2);
    accent(cr);
    Cairo().fill(cr);
  }
}

void drawIcon(cairo_t* cr, ControlRef view, const Box& b, bool active) {
  char name[32];
  // An iconID of 128 names "/icon 128.png" in the window's resources folder.
  std::snprintf(name, sizeof name, "/icon %d.png", view->iconID);
  cairo_surface_t* image = view->window->resourcesFolder.empty() ? nullptr : IconFileImage(view->window->resourcesFolder + name);
  CGContextRef context = NewCGContext(cr);
  PaintImageInRect(context, image, CGRect{{CGFloat(b.x), CGFloat(b.y)}, {CGFloat(b.w), CGFloat(b.h)}}, active ? 1 : 0.5,
                   false, view->hilite != 0);
  DisposeCGContext(context);
}

// A view of a class draws itself; a plain view (its class not registered)
// shows an empty well where it sits.
void drawCustom(cairo_t* cr, ControlRef view, const Box& b) {
  if (!view->objectClass) {
    theme::Well(cr, b.x, b.y, b.w, b.h, false);
    return;
  }
  Cairo().save(cr);
  Cairo().rectangle(cr, b.x, b.y, b.w, b.h);
  Cairo().clip(cr);
  Cairo().translate(cr, b.x, b.y);
  CGContextRef context = NewCGContext(cr);
  // The current port and the port's origin are shared with all other drawing, so both are noted
  // here and put back once the handler has run.
  GrafPtr port = view->window->port, previousPort = nullptr;
  GetPort(&previousPort);
  Point previousOrigin = port->origin;
  // The vertical part comes first in a Point. The fraction is cut off: a view at x 15.5, y 40
  // gives {40, 15}.
  port->origin = Point{int16(b.y), int16(b.x)};
  SetPort(port);
  EventRef event = MakeEvent(kEventClassControl, kEventControlDraw);
  // The context lives only until the send returns; a handler must not keep it for later.
  SetParam(event, kEventParamCGContextRef, typeCGContextRef, context);
  SendEventToEventTarget(event, &view->target);
  ReleaseEvent(event);
  port->origin = previousOrigin;
  SetPort(previousPort);
  DisposeCGContext(context);
  Cairo().restore(cr);
}

void drawView(cairo_t* cr, ControlRef view, HIPoint origin) {
  // Hiding a view hides everything inside it too, as the children are not reached.
  if (!view->visible) return;
  // The origin is the parent's corner in the window: a button at 10, 5 in a group at 20, 30 gets
  // its box at 30, 35.
  Box b{origin.x + view->frame.origin.x, origin.y + view->frame.origin.y, view->frame.size.width,
        view->frame.size.height};
  if (view->kind == ViewKind::root) b = Box{0, 0, view->frame.size.width, view->frame.size.height};
  bool active = drawnActive(view);
  switch (view->kind) {
    case ViewKind::pushButton:
    case ViewKind::bevelButton: drawPushButton(cr, view, b, active); break;
    case ViewKind::checkBox:
    case ViewKind::radioButton: drawCheckOrRadio(cr, view, b, active); break;
    case ViewKind::slider: drawSlider(cr, view, b, active); break;
    case ViewKind::editText: drawEditText(cr, view, b, active); break;
    case ViewKind::staticText: drawStaticText(cr, view, b, active); break;
    case ViewKind::popupButton: drawPopup(cr, view, b, active); break;
    case ViewKind::groupBox: drawGroup(cr, view, b, active); break;
    case ViewKind::progressBar: drawProgress(cr, view, b); break;
    case ViewKind::iconControl: drawIcon(cr, view, b, active); break;
    case ViewKind::custom: drawCustom(cr, view, b); break;
    // The root and kinds without a painter draw nothing themselves, but their children are still
    // drawn.
    default: break;
  }
  view->needsDisplay = false;
  // Children come after their parent and in list order, so a later one covers an earlier one where
  // they overlap.
  for (ControlRef child : view->children) drawView(cr, child, HIPoint{CGFloat(b.x), CGFloat(b.y)});
}

void drawOpenMenu(cairo_t* cr, WindowRef window) {
  ControlRef view = window->openMenu;
  if (!view || view->menuItems.empty()) return;
  HIRect first = PopupMenuRowInWindow(view, 0);
  // Takes the first row's height for all rows.
  double height = first.size.height * view->menuItems.size();
  theme::RoundedRect(cr, first.origin.x, first.origin.y, first.size.width, height, 4);
  Cairo().set_source_rgb(cr, 0.98, 0.98, 0.98);
  Cairo().fill_preserve(cr);
  Cairo().set_source_rgba(cr, 0, 0, 0, 0.35);
  Cairo().stroke(cr);
  for (int row = 0; row < int(view->menuItems.size()); ++row) {
    HIRect r = PopupMenuRowInWindow(view, row);
    // Rows count from 0, with -1 for no highlight, but the view's value counts from 1: value 3
    // puts the tick on row 2.
    if (row == window->menuHighlight) {
      Cairo().rectangle(cr, r.origin.x + 2, r.origin.y + 1, r.size.width - 4, r.size.height - 2);
      accent(cr);
      Cairo().fill(cr);
    }
    theme::Text(cr, (row + 1 == view->value ? "\u2713 " : "   ") + view->menuItems[row], r.origin.x + 6,
                r.origin.y + 14, kFontSize, false, true);
  }
}

// The frame of a window that takes the drag under way, over everything
// the views drew (on a context of its own: theirs may be clipped).
void drawDragHilite(WindowRef window) {
  cairo_t* cr = Cairo().create(window->canvas);
  theme::FocusRing(cr, kDragHiliteInset, kDragHiliteInset, window->bounds.size.width - 2 * kDragHiliteInset,
                   window->bounds.size.height - 2 * kDragHiliteInset, 0);
  Cairo().destroy(cr);
}

}  // namespace

void DrawWindowIfNeeded(WindowRef window) {
  // Validity is checked before any field is read, so a window already off the list is left alone.
  if (!IsValidWindowPtr(window) || !window->needsDraw) return;
  cairo_t* cr = Cairo().create(window->canvas);
  Cairo().set_source_rgb(cr, 0.925, 0.925, 0.93);
  // Covers the last picture completely; without it the translucent colours would build up from one
  // drawing to the next.
  Cairo().paint(cr);
  drawView(cr, window->root, HIPoint{0, 0});
  drawOpenMenu(cr, window);
  Cairo().destroy(cr);
  if (window->dragHilite) drawDragHilite(window);
  // Cairo asks for a flush before pixels are read straight from memory, as WindowCanvasPixels lets
  // its callers do.
  Cairo().surface_flush(window->canvas);
  window->needsDraw = false;
}

OSStatus SaveWindowScreenshot(WindowRef window, const char* pngPath) {
  if (!IsValidWindowPtr(window) || !pngPath) return paramErr;
  // Forces a fresh drawing even when nothing was marked as changed.
  window->needsDraw = true;
  DrawWindowIfNeeded(window);
  // Written beside the target, so the rename stays within one folder and nobody reading pngPath
  // meets a half-written picture. Both ways of failing remove the partial file.
  std::string temporary = std::string(pngPath) + ".part";
  if (Cairo().surface_write_to_png(window->canvas, temporary.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::remove(temporary.c_str());
    return ioErr;
  }
  std::error_code error;
  std::filesystem::rename(temporary, pngPath, error);
  if (error) std::remove(temporary.c_str());
  return error ? ioErr : noErr;
}

// The memory belongs to the canvas: it is good until a new size replaces the canvas or the window
// is freed. For an invalid window the result is null and the three sizes are left unset.
const uint8_t* WindowCanvasPixels(WindowRef window, int* width, int* height, int* rowBytes) {
  if (!IsValidWindowPtr(window)) return nullptr;
  DrawWindowIfNeeded(window);
  *width = Cairo().image_surface_get_width(window->canvas);
  *height = Cairo().image_surface_get_height(window->canvas);
  *rowBytes = Cairo().image_surface_get_stride(window->canvas);
  return Cairo().image_surface_get_data(window->canvas);
}

// Draws nothing itself; it finds the visible window that owns the port and tells the backend.
void QDFlushPortBuffer(CGrafPtr port, RgnHandle) {
  if (!port) return;
  // The screen shows a whole window at a time; the region only says what changed.
  for (WindowRef window : WindowList())
    if (window->port == port && window->visible) CurrentBackend().windowDrawn(window);
}
