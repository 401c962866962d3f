// cairo's entries, looked up when the toolkit first draws.
//
// cairo brings fontconfig, freetype, pixman, X11 and a dozen more libraries
// along; linked into the platform library they were mapped and relocated by
// every run of every program, although only windows, off-screen worlds and
// icons draw. CairoEntries() opens the library once (thread-safe) and looks
// up the entries the toolkit calls, by their cairo_ names, with fontconfig's
// FcFini; they are the libraries' own. The places where drawing starts ask
// DrawingLibraryOpened() and fail cleanly without it; code that already holds
// a surface or a drawing calls through Cairo().
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#define KESMARA_CAIRO_ENTRIES(X) \
  X(arc) \
  X(clip) \
  X(close_path) \
  X(create) \
  X(debug_reset_static_data) \
  X(destroy) \
  X(fill) \
  X(fill_preserve) \
  X(font_extents) \
  X(image_surface_create) \
  X(image_surface_create_from_png) \
  X(image_surface_get_data) \
  X(image_surface_get_height) \
  X(image_surface_get_stride) \
  X(image_surface_get_width) \
  X(line_to) \
  X(mask_surface) \
  X(move_to) \
  X(new_path) \
  X(new_sub_path) \
  X(paint) \
  X(paint_with_alpha) \
  X(pattern_add_color_stop_rgb) \
  X(pattern_create_linear) \
  X(pattern_destroy) \
  X(rectangle) \
  X(restore) \
  X(save) \
  X(scale) \
  X(select_font_face) \
  X(set_font_size) \
  X(set_line_width) \
  X(set_source) \
  X(set_source_rgb) \
  X(set_source_rgba) \
  X(set_source_surface) \
  X(show_text) \
  X(stroke) \
  X(surface_destroy) \
  X(surface_flush) \
  X(surface_mark_dirty) \
  X(surface_status) \
  X(surface_write_to_png) \
  X(text_extents) \
  X(translate)

struct CairoLibrary {
#define KESMARA_CAIRO_ENTRY(name) decltype(&cairo_##name) name;
  KESMARA_CAIRO_ENTRIES(KESMARA_CAIRO_ENTRY)
#undef KESMARA_CAIRO_ENTRY
  decltype(&FcFini) fontconfigFini;  // frees fontconfig's caches
};

// The entries, or null when a library cannot be opened or lacks one.
const CairoLibrary* CairoEntries();

// Whether drawing can start: the entries are there. The first time they are
// not, says so on standard error, naming the library.
bool DrawingLibraryOpened();

// The entries, for code that holds a surface or a drawing made through them
// (so the library is open). Without them it stops the program with a message
// rather than call through a null entry.
const CairoLibrary& Cairo();

// The entries when an earlier call opened the library; null otherwise,
// without trying to open it (for clean-ups that have nothing to free then).
const CairoLibrary* CairoEntriesIfOpened();
