/*
 * Carries out Quartz-style drawing calls with Cairo. Transforms, paths and line width go straight
 * to the cairo_t, while colours and the overall alpha are kept beside it and become Cairo's source
 * only when something is painted. Saving and restoring must therefore move both states together.
 */
#include "platform/toolbox/CGContext.h"

#include <algorithm>
#include <vector>

#include "platform/toolbox/CairoLibrary.h"

// Cairo has a single source for filling and stroking, so the two separate colours are held here.
// The cairo_t is borrowed: DisposeCGContext does not destroy it.
struct OpaqueCGContextRef {
  cairo_t* cr;
  struct State {
    double fill[4];
    double stroke[4];
    double alpha;
  };
  State state;
  std::vector<State> saved;
};

namespace {

// The overall alpha is multiplied in at painting time, so setting it also affects colours set
// earlier: a fill alpha of 0.5 under a context alpha of 0.5 paints at 0.25.
void useColour(CGContextRef c, const double (&rgba)[4]) {
  Cairo().set_source_rgba(c->cr, rgba[0], rgba[1], rgba[2], rgba[3] * c->state.alpha);
}

void setColour(double (&rgba)[4], CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  rgba[0] = r;
  rgba[1] = g;
  rgba[2] = b;
  rgba[3] = a;
}

}  // namespace

CGContextRef NewCGContext(cairo_t* cr) {
  return new OpaqueCGContextRef{cr, {{0, 0, 0, 1}, {0, 0, 0, 1}, 1.0}, {}};
}

void DisposeCGContext(CGContextRef context) { delete context; }

void CGContextSaveGState(CGContextRef c) {
  if (!c) return;
  c->saved.push_back(c->state);
  Cairo().save(c->cr);
}

void CGContextRestoreGState(CGContextRef c) {
  // A restore without a matching save is ignored; passed on, it would put the cairo_t into an
  // error state in which it stops drawing.
  if (!c || c->saved.empty()) return;
  c->state = c->saved.back();
  c->saved.pop_back();
  Cairo().restore(c->cr);
}

void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) {
  if (c) Cairo().translate(c->cr, tx, ty);
}
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) {
  if (c) Cairo().scale(c->cr, sx, sy);
}
void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  if (c) setColour(c->state.fill, r, g, b, a);
}
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  if (c) setColour(c->state.stroke, r, g, b, a);
}
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a) { CGContextSetRGBFillColor(c, gray, gray, gray, a); }
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a) {
  CGContextSetRGBStrokeColor(c, gray, gray, gray, a);
}
void CGContextSetAlpha(CGContextRef c, CGFloat alpha) {
  if (c) c->state.alpha = std::clamp<double>(alpha, 0, 1);
}
void CGContextSetLineWidth(CGContextRef c, CGFloat width) {
  if (c) Cairo().set_line_width(c->cr, width);
}
void CGContextBeginPath(CGContextRef c) {
  if (c) Cairo().new_path(c->cr);
}
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y) {
  if (c) Cairo().move_to(c->cr, x, y);
}
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y) {
  if (c) Cairo().line_to(c->cr, x, y);
}
void CGContextClosePath(CGContextRef c) {
  if (c) Cairo().close_path(c->cr);
}

void CGContextFillPath(CGContextRef c) {
  if (!c) return;
  useColour(c, c->state.fill);
  Cairo().fill(c->cr);
}

void CGContextStrokePath(CGContextRef c) {
  if (!c) return;
  useColour(c, c->state.stroke);
  Cairo().stroke(c->cr);
}

void CGContextFillRect(CGContextRef c, CGRect r) {
  if (!c) return;
  Cairo().rectangle(c->cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
  CGContextFillPath(c);
}

void CGContextStrokeRect(CGContextRef c, CGRect r) {
  if (!c) return;
  Cairo().rectangle(c->cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
  CGContextStrokePath(c);
}

// Only Cairo's state is saved here, as the width lives there and the colours do not change.
void CGContextStrokeRectWithWidth(CGContextRef c, CGRect r, CGFloat width) {
  if (!c) return;
  Cairo().save(c->cr);
  Cairo().set_line_width(c->cr, width);
  CGContextStrokeRect(c, r);
  Cairo().restore(c->cr);
}

// Fits the image into rect with its proportions kept and centres it, upside down when flipped is
// set.
void PaintImageInRect(CGContextRef c, cairo_surface_t* image, const CGRect& rect, double alpha, bool flipped,
                      bool darken) {
  if (!c || !image) return;
  double w = Cairo().image_surface_get_width(image), h = Cairo().image_surface_get_height(image);
  // Also keeps the divisions below from dividing by zero.
  if (w <= 0 || h <= 0) return;
  // The smaller ratio wins, so the whole image fits: 200 by 100 in a 100 by 100 rect gives
  // min(0.5, 1) = 0.5 and is drawn 100 by 50.
  double scale = std::min(rect.size.width / w, rect.size.height / h);
  cairo_t* cr = c->cr;
  Cairo().save(cr);
  // The steps apply to the image in reverse order: its centre goes to the origin, it is scaled and
  // perhaps mirrored there, then moved to the middle of rect. Mirroring about the centre keeps a
  // flipped image in the same place.
  Cairo().translate(cr, rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
  Cairo().scale(cr, scale, flipped ? -scale : scale);
  Cairo().translate(cr, -w / 2, -h / 2);
  Cairo().set_source_surface(cr, image, 0, 0);
  Cairo().paint_with_alpha(cr, alpha * c->state.alpha);
  if (darken) {
    // Black at 30 percent is laid on through the image's own alpha, so its transparent parts are
    // not darkened.
    Cairo().set_source_rgba(cr, 0, 0, 0, 0.3);
    Cairo().mask_surface(cr, image, 0, 0);
  }
  Cairo().restore(cr);
}

cairo_t* CGContextCairo(CGContextRef context) { return context ? context->cr : nullptr; }
