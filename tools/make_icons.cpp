// make_icons FOLDER: draws the bundle's icons as PNG files into FOLDER.
//
// The dialog's button icons ("iphoto3", "factory2", "bigdice", "undo",
// "load", "save", "psd", "randomseed", "load clouds"), the ball control's
// sphere, marker and dial ("bigball", "smallball", "angle") and the memory
// dots' states ("icon 470" to "icon 475") are drawn with cairo, 64 x 64
// pixels (the sphere and the dial 128 x 128, the dots 24 x 24) with
// transparent backgrounds; the toolkit scales them to the control. Each file
// is written beside its final name and renamed into place. Exit status 0 on
// success, 1 when a file could not be written, 2 for wrong arguments.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Every icon is drawn in a 64-unit square whatever its pixel size.
constexpr double kUnits = 64;

// Colour components run from 0 to 1, as cairo takes them.
struct Rgb {
  double r, g, b;
};
constexpr Rgb kInk{0.20, 0.24, 0.30};
constexpr Rgb kBlue{0.22, 0.48, 0.90};
constexpr Rgb kPaper{0.97, 0.97, 0.95};

void source(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Adds the outline to the path without painting it. cairo_arc first draws a line from the current
// point to the start of its arc, which supplies the straight sides; the new sub-path keeps such a
// line from reaching back to an earlier shape.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Fills the current path and outlines it in ink.
void fillAndOutline(cairo_t* cr, Rgb fill, double lineWidth = 2.5) {
  source(cr, fill);
  // The path must survive the fill for the outline; the stroke then clears it, so the next shape
  // starts from an empty path.
  cairo_fill_preserve(cr);
  source(cr, kInk);
  cairo_set_line_width(cr, lineWidth);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// Adds a triangle around (x, y): the tip lies size units away in the direction of angle, the other
// corners equally far at 2.4 radians (about 137 degrees) to either side. Since y grows downward,
// angle 0 points right and pi / 2 down.
void arrowHead(cairo_t* cr, double x, double y, double angle, double size) {
  cairo_move_to(cr, x + size * std::cos(angle), y + size * std::sin(angle));
  cairo_line_to(cr, x + size * std::cos(angle + 2.4), y + size * std::sin(angle + 2.4));
  cairo_line_to(cr, x + size * std::cos(angle - 2.4), y + size * std::sin(angle - 2.4));
  cairo_close_path(cr);
}

// A shaded sphere lit from the upper left.
void sphere(cairo_t* cr, double cx, double cy, double radius, Rgb light, Rgb dark) {
  // The gradient runs from a small circle shifted up and left to the full outline, so the white
  // spot sits off centre and the dark colour is reached at the rim.
  cairo_pattern_t* shade = cairo_pattern_create_radial(cx - radius * 0.35, cy - radius * 0.4, radius * 0.05, cx, cy,
                                                       radius);
  cairo_pattern_add_color_stop_rgb(shade, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(shade, 0.25, light.r, light.g, light.b);
  cairo_pattern_add_color_stop_rgb(shade, 1, dark.r, dark.g, dark.b);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  // The context keeps its own reference to its source, so this drops only ours.
  cairo_pattern_destroy(shade);
}

// Three arcs, left, top and right, joined by the lines cairo_arc adds; closing the path gives the
// nearly flat underside.
void cloud(cairo_t* cr, double x, double y, double scale) {
  cairo_new_path(cr);
  cairo_arc(cr, x + 14 * scale, y + 20 * scale, 9 * scale, M_PI / 2, 3 * M_PI / 2);
  cairo_arc(cr, x + 26 * scale, y + 10 * scale, 11 * scale, M_PI, 1.9 * M_PI);
  cairo_arc(cr, x + 38 * scale, y + 18 * scale, 10 * scale, -M_PI / 2, M_PI / 2);
  cairo_close_path(cr);
  fillAndOutline(cr, Rgb{1, 1, 1});
}

void drawPhoto(cairo_t* cr) {
  roundedRect(cr, 6, 12, 52, 40, 5);
  fillAndOutline(cr, Rgb{0.62, 0.80, 0.98});
  cairo_move_to(cr, 8, 50);
  cairo_line_to(cr, 24, 28);
  cairo_line_to(cr, 34, 40);
  cairo_line_to(cr, 42, 32);
  cairo_line_to(cr, 56, 50);
  cairo_close_path(cr);
  fillAndOutline(cr, Rgb{0.35, 0.62, 0.35}, 1.5);
  cairo_arc(cr, 44, 22, 5, 0, 2 * M_PI);
  fillAndOutline(cr, Rgb{1.0, 0.82, 0.25}, 1.5);
}

void drawFactory(cairo_t* cr) {
  cairo_move_to(cr, 6, 56);
  cairo_line_to(cr, 6, 30);
  cairo_line_to(cr, 20, 38);
  cairo_line_to(cr, 20, 30);
  cairo_line_to(cr, 34, 38);
  cairo_line_to(cr, 34, 30);
  cairo_line_to(cr, 44, 36);
  cairo_line_to(cr, 44, 10);
  cairo_line_to(cr, 54, 10);
  cairo_line_to(cr, 54, 56);
  cairo_close_path(cr);
  fillAndOutline(cr, Rgb{0.85, 0.55, 0.38});
  for (double x : {12.0, 26.0})
    cairo_rectangle(cr, x, 44, 6, 6);
  fillAndOutline(cr, Rgb{1.0, 0.86, 0.40}, 1.5);
  cairo_arc(cr, 50, 6, 3, 0, 2 * M_PI);
  source(cr, kInk, 0.35);
  cairo_fill(cr);
}

// pips picks a row of the table and also how many of its entries are read, so it must lie in 0..6.
// Entries are fractions of the side: in the die at (4, 22) with side 30, a pip at 0.25, 0.25 is
// centred on (11.5, 29.5). A lone pip is red.
void die(cairo_t* cr, double x, double y, double side, int pips) {
  roundedRect(cr, x, y, side, side, side * 0.18);
  fillAndOutline(cr, kPaper);
  static const double layouts[7][6][2] = {{},
                                          {{0.5, 0.5}},
                                          {{0.25, 0.25}, {0.75, 0.75}},
                                          {{0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}},
                                          {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}},
                                          {{0.25, 0.25}, {0.75, 0.25}, {0.5, 0.5}, {0.25, 0.75}, {0.75, 0.75}},
                                          {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.5}, {0.75, 0.5}, {0.25, 0.75},
                                           {0.75, 0.75}}};
  for (int i = 0; i < pips; ++i) {
    cairo_arc(cr, x + side * layouts[pips][i][0], y + side * layouts[pips][i][1], side * 0.09, 0, 2 * M_PI);
    source(cr, i == 0 && pips == 1 ? Rgb{0.85, 0.15, 0.15} : kInk);
    cairo_fill(cr);
  }
}

// The second die covers the first where they overlap, so the order of the calls decides which lies
// in front.
void drawDice(cairo_t* cr) {
  die(cr, 4, 22, 30, 5);
  die(cr, 28, 6, 30, 3);
}

void drawUndo(cairo_t* cr) {
  cairo_new_path(cr);
  // Sweeps 279 degrees clockwise from just above the left end, over the top, to just past the
  // bottom; the head sits at the start and points up and slightly left.
  cairo_arc(cr, 34, 36, 18, M_PI * 1.05, M_PI * 2.6);
  source(cr, kBlue);
  cairo_set_line_width(cr, 7);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
  arrowHead(cr, 15, 30, -M_PI / 2 - 0.35, 12);
  source(cr, kBlue);
  cairo_fill(cr);
}

void folder(cairo_t* cr) {
  cairo_move_to(cr, 6, 20);
  cairo_line_to(cr, 6, 14);
  cairo_line_to(cr, 22, 14);
  cairo_line_to(cr, 27, 20);
  cairo_line_to(cr, 58, 20);
  cairo_line_to(cr, 58, 54);
  cairo_line_to(cr, 6, 54);
  cairo_close_path(cr);
  fillAndOutline(cr, Rgb{0.98, 0.80, 0.40});
}

// A thick arrow from (x, y0) to (x, y1).
void verticalArrow(cairo_t* cr, double x, double y0, double y1, Rgb colour) {
  double direction = y1 > y0 ? 1 : -1;
  cairo_move_to(cr, x, y0);
  // The shaft ends inside the head so that no gap shows: for 10 to 30 it stops at 22, while the
  // head, centred on 26, begins near 17.
  cairo_line_to(cr, x, y1 - direction * 8);
  source(cr, colour);
  cairo_set_line_width(cr, 7);
  cairo_stroke(cr);
  arrowHead(cr, x, y1 - direction * 4, direction * M_PI / 2, 12);
  source(cr, colour);
  cairo_fill(cr);
}

void drawLoad(cairo_t* cr) {
  folder(cr);
  verticalArrow(cr, 32, 50, 6, Rgb{0.20, 0.62, 0.30});
}

void drawSave(cairo_t* cr) {
  roundedRect(cr, 8, 8, 48, 48, 5);
  fillAndOutline(cr, Rgb{0.38, 0.50, 0.70});
  roundedRect(cr, 16, 8, 32, 18, 2);
  fillAndOutline(cr, kPaper, 2);
  cairo_rectangle(cr, 14, 34, 36, 22);
  fillAndOutline(cr, Rgb{0.92, 0.92, 0.92}, 2);
  verticalArrow(cr, 32, 10, 30, kBlue);
}

void drawLayers(cairo_t* cr) {
  const Rgb colours[3] = {Rgb{0.45, 0.62, 0.92}, Rgb{0.55, 0.80, 0.55}, Rgb{0.95, 0.70, 0.45}};
  for (int layer = 0; layer < 3; ++layer) {
    // Drawn from the lowest sheet up, centred on y = 40, 28 and 16, so each later one covers part
    // of the one before.
    double y = 40 - layer * 12;
    cairo_move_to(cr, 32, y - 12);
    cairo_line_to(cr, 58, y);
    cairo_line_to(cr, 32, y + 12);
    cairo_line_to(cr, 6, y);
    cairo_close_path(cr);
    fillAndOutline(cr, colours[layer], 2);
  }
}

void drawSeed(cairo_t* cr) {
  cairo_move_to(cr, 32, 14);
  cairo_curve_to(cr, 52, 26, 50, 56, 32, 56);
  cairo_curve_to(cr, 14, 56, 12, 26, 32, 14);
  cairo_close_path(cr);
  fillAndOutline(cr, Rgb{0.70, 0.52, 0.30});
  cairo_move_to(cr, 32, 16);
  cairo_curve_to(cr, 30, 8, 38, 4, 46, 6);
  cairo_curve_to(cr, 44, 12, 38, 14, 33, 15);
  // The leaf's path is left open: the fill closes it by itself, but the outline has no line
  // between the two ends.
  fillAndOutline(cr, Rgb{0.35, 0.72, 0.35}, 1.5);
  die(cr, 40, 38, 20, 1);
}

void drawLoadClouds(cairo_t* cr) {
  cloud(cr, 4, 6, 1.2);
  verticalArrow(cr, 34, 30, 60, kBlue);
}

void drawBigBall(cairo_t* cr) {
  sphere(cr, 32, 32, 29, Rgb{0.62, 0.74, 0.92}, Rgb{0.12, 0.20, 0.42});
  cairo_arc(cr, 32, 32, 29, 0, 2 * M_PI);
  source(cr, kInk, 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void drawSmallBall(cairo_t* cr) {
  sphere(cr, 32, 32, 28, Rgb{1.0, 0.55, 0.35}, Rgb{0.55, 0.10, 0.05});
}

void drawDial(cairo_t* cr) {
  cairo_arc(cr, 32, 32, 29, 0, 2 * M_PI);
  fillAndOutline(cr, kPaper, 2);
  for (int tick = 0; tick < 24; ++tick) {
    // The 24 ticks lie 15 degrees apart; every sixth, at the quarter turns, starts at radius 20
    // rather than 25. Tick 6 runs from (32, 52) to (32, 60).
    double angle = tick * M_PI / 12, inner = tick % 6 == 0 ? 20 : 25;
    cairo_move_to(cr, 32 + inner * std::cos(angle), 32 + inner * std::sin(angle));
    cairo_line_to(cr, 32 + 28 * std::cos(angle), 32 + 28 * std::sin(angle));
  }
  source(cr, kInk);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_arc(cr, 32, 32, 3, 0, 2 * M_PI);
  // Painted in the ink still set for the ticks.
  cairo_fill(cr);
}

// A memory dot: an empty ring, or a filled dot (blue when it persists, grey
// when it does not), with a bright outer ring when it is the current one.
void drawDot(cairo_t* cr, bool filled, bool persistent, bool current) {
  Rgb colour = persistent ? kBlue : Rgb{0.55, 0.57, 0.60};
  // An empty ring ignores persistent and current.
  if (!filled) {
    cairo_arc(cr, 32, 32, 20, 0, 2 * M_PI);
    source(cr, Rgb{1, 1, 1}, 0.7);
    cairo_fill_preserve(cr);
    source(cr, Rgb{0.55, 0.57, 0.60});
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    return;
  }
  // The current dot shrinks to radius 20 to leave room for its ring, which covers 23.5 to 30.5
  // (radius 27, width 7). For blue the lighter shade comes to {0.47, 0.73, 1.0}.
  sphere(cr, 32, 32, current ? 20 : 24, Rgb{colour.r + 0.25, colour.g + 0.25, colour.b + 0.1}, colour);
  if (!current) return;
  cairo_arc(cr, 32, 32, 27, 0, 2 * M_PI);
  source(cr, Rgb{0.95, 0.55, 0.10});
  cairo_set_line_width(cr, 7);
  cairo_stroke(cr);
}

// One file to make: its name without the extension, the side of the square in pixels, and a
// function that draws in the 64-unit space.
struct Icon {
  const char* name;
  int pixels;
  std::function<void(cairo_t*)> draw;
};

const Icon kIcons[] = {
    {"iphoto3", 64, drawPhoto},
    {"factory2", 64, drawFactory},
    {"bigdice", 64, drawDice},
    {"undo", 64, drawUndo},
    {"load", 64, drawLoad},
    {"save", 64, drawSave},
    {"psd", 64, drawLayers},
    {"randomseed", 64, drawSeed},
    {"load clouds", 64, drawLoadClouds},
    {"bigball", 128, drawBigBall},
    {"smallball", 32, drawSmallBall},
    {"angle", 128, drawDial},
    {"icon 470", 24, [](cairo_t* cr) { drawDot(cr, false, false, false); }},
    {"icon 471", 24, [](cairo_t* cr) { drawDot(cr, true, true, false); }},
    {"icon 472", 24, [](cairo_t* cr) { drawDot(cr, true, true, true); }},
    {"icon 473", 24, [](cairo_t* cr) { drawDot(cr, false, true, false); }},
    {"icon 474", 24, [](cairo_t* cr) { drawDot(cr, true, false, false); }},
    {"icon 475", 24, [](cairo_t* cr) { drawDot(cr, true, false, true); }},
};

bool writeIcon(const std::string& folder, const Icon& icon) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon.pixels, icon.pixels);
  cairo_t* cr = cairo_create(surface);
  // Maps the 64 units to the bitmap: a 128-pixel icon gets 2 pixels per unit, a 24-pixel one
  // 0.375, line widths included.
  cairo_scale(cr, icon.pixels / kUnits, icon.pixels / kUnits);
  icon.draw(cr);
  cairo_destroy(cr);
  std::string path = folder + "/" + icon.name + ".png", temporary = path + ".part";
  // The rename happens only after a successful write, so a failure leaves an earlier icon of that
  // name as it was. A surface that could not be created is noticed here too: cairo returns one in
  // an error state, and writing it reports the error.
  bool written = cairo_surface_write_to_png(surface, temporary.c_str()) == CAIRO_STATUS_SUCCESS &&
                 std::rename(temporary.c_str(), path.c_str()) == 0;
  cairo_surface_destroy(surface);
  if (!written) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
  }
  return written;
}

}  // namespace

// Stops at the first failure, leaving the icons already written in place. The folder must exist,
// as nothing here creates it.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons FOLDER\n");
    return 2;
  }
  for (const Icon& icon : kIcons)
    if (!writeIcon(argv[1], icon)) return 1;
  return 0;
}
