/*
 * Hands out reference-counted icons whose pictures come from PNG files or from one drawn page.
 * Registered icons are found by creator and type, and the registry holds a reference of its own
 * beside those of the callers. Pictures are shared and kept apart from the icons, so the last
 * release frees the icon's record and leaves its picture for later use.
 */
#include "platform/toolbox/Icons.h"

#include <filesystem>
#include <map>
#include <utility>

#include "platform/toolbox/CGContext.h"
#include "platform/toolbox/CairoLibrary.h"

struct OpaqueIconRef {
  cairo_surface_t* image;  // owned by the file cache
  int references;
};

namespace {

// Goes up with each icon record made and down when ReleaseIconRef deletes one; cached pictures are
// not counted.
int liveIcons = 0;

std::map<std::pair<OSType, OSType>, IconRef>& registry() {
  static auto* registered = new std::map<std::pair<OSType, OSType>, IconRef>;
  return *registered;
}

// The system's generic document icon (creator 'macs', type 'docu'): a
// white page with its corner folded, 64 pixels square, drawn once and kept
// for the life of the process as icon files are.
constexpr double kPageLeft = 12, kPageRight = 52, kPageTop = 4, kPageBottom = 60, kCorner = 14;

// Runs clockwise from the top left, with the corner cut from (38, 4) to (52, 18): 52 - 14 across
// and 4 + 14 down.
void pagePath(cairo_t* cr) {
  Cairo().move_to(cr, kPageLeft, kPageTop);
  Cairo().line_to(cr, kPageRight - kCorner, kPageTop);
  Cairo().line_to(cr, kPageRight, kPageTop + kCorner);
  Cairo().line_to(cr, kPageRight, kPageBottom);
  Cairo().line_to(cr, kPageLeft, kPageBottom);
  Cairo().close_path(cr);
}

cairo_surface_t* drawGenericDocument() {
  cairo_surface_t* image = Cairo().image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
  cairo_t* cr = Cairo().create(image);
  pagePath(cr);
  Cairo().set_source_rgb(cr, 1, 1, 1);
  // Filling with preserve keeps the path, so the stroke below outlines the same page.
  Cairo().fill_preserve(cr);
  Cairo().set_source_rgb(cr, 0.45, 0.45, 0.45);
  Cairo().set_line_width(cr, 2);
  Cairo().stroke(cr);
  // The fold goes from (38, 4) down to (38, 18) and across to (52, 18), closing the cut corner
  // into a triangle.
  Cairo().move_to(cr, kPageRight - kCorner, kPageTop);
  Cairo().line_to(cr, kPageRight - kCorner, kPageTop + kCorner);
  Cairo().line_to(cr, kPageRight, kPageTop + kCorner);
  Cairo().stroke(cr);
  Cairo().destroy(cr);
  Cairo().surface_flush(image);
  return image;
}

// The first call draws, so the drawing library must be open by then; GetIconRef checks that before
// it calls.
cairo_surface_t* genericDocumentImage() {
  static cairo_surface_t* image = drawGenericDocument();
  return image;
}

}  // namespace

// Each path is tried once. A failure is cached as null, so a file that appears or changes later is
// not read again.
cairo_surface_t* IconFileImage(const std::string& pngPath) {
  static auto* cache = new std::map<std::string, cairo_surface_t*>;
  auto found = cache->find(pngPath);
  if (found != cache->end()) return found->second;
  cairo_surface_t* image = nullptr;
  if (std::filesystem::is_regular_file(pngPath) && DrawingLibraryOpened()) {
    image = Cairo().image_surface_create_from_png(pngPath.c_str());
    // Cairo reports a failed load through an error surface rather than a null pointer, so the
    // status decides, and that surface is still given back.
    if (Cairo().surface_status(image) != CAIRO_STATUS_SUCCESS) {
      Cairo().surface_destroy(image);
      image = nullptr;
    }
  }
  (*cache)[pngPath] = image;
  return image;
}

cairo_surface_t* IconImage(IconRef icon) { return icon ? icon->image : nullptr; }
int LiveIconCount() { return liveIcons; }

std::string BundleIconPath(CFBundleRef bundle, const std::string& name) {
  std::string folder = CFBundleResourcesPath(bundle);
  return folder.empty() ? "" : folder + "/" + name + ".png";
}

OSStatus RegisterIconRefFromPath(OSType creator, OSType iconType, const char* pngPath, IconRef* outIcon) {
  if (!pngPath || !outIcon) return paramErr;
  // Loaded before the old registration is dropped, so a path that gives no picture leaves that
  // registration in place.
  cairo_surface_t* image = IconFileImage(pngPath);
  if (!image) return errIconNotFound;
  // An earlier icon under this key loses only the registry's reference; callers that hold it can
  // go on using it.
  UnregisterIconRef(creator, iconType);
  ++liveIcons;
  auto* icon = new OpaqueIconRef{image, 2};  // the registration's and the caller's
  registry()[{creator, iconType}] = icon;
  *outIcon = icon;
  return noErr;
}

OSStatus GetIconRef(SInt16, OSType creator, OSType iconType, IconRef* outIcon) {
  if (!outIcon) return paramErr;
  auto found = registry().find({creator, iconType});
  // The registry is asked first, so an icon registered under the system's creator and type takes
  // the place of the drawn page.
  if (found != registry().end()) {
    *outIcon = found->second;
    return AcquireIconRef(*outIcon);
  }
  // The generic document icon is drawn, and so needs the drawing library.
  if (creator != kSystemIconsCreator || iconType != kGenericDocumentIcon || !DrawingLibraryOpened())
    return errIconNotFound;
  // Each call makes a new record outside the registry with the caller's single reference; only the
  // picture is shared.
  ++liveIcons;
  *outIcon = new OpaqueIconRef{genericDocumentImage(), 1};
  return noErr;
}

OSStatus UnregisterIconRef(OSType creator, OSType iconType) {
  auto found = registry().find({creator, iconType});
  if (found == registry().end()) return errIconNotFound;
  IconRef icon = found->second;
  // Removed before the release, which may delete the icon, so the registry never holds a dangling
  // pointer.
  registry().erase(found);
  return ReleaseIconRef(icon);
}

void UnregisterAllIconRefs() {
  while (!registry().empty()) UnregisterIconRef(registry().begin()->first.first, registry().begin()->first.second);
}

OSStatus AcquireIconRef(IconRef icon) {
  if (!icon) return paramErr;
  ++icon->references;
  return noErr;
}

OSStatus ReleaseIconRef(IconRef icon) {
  if (!icon) return paramErr;
  // An icon fresh from registration has 2 references: the caller's release leaves 1, and
  // unregistering brings it to 0 and deletes it.
  if (--icon->references == 0) {
    --liveIcons;
    delete icon;
  }
  return noErr;
}

OSStatus PlotIconRefInContext(CGContextRef context, const CGRect* rect, IconAlignmentType, IconTransformType transform,
                              const RGBColor*, PlotIconRefFlags, IconRef icon) {
  if (!context || !rect || !icon) return paramErr;
  // A disabled icon is painted at half strength. The transform is compared whole, so a combined
  // value matches neither case and paints as normal.
  PaintImageInRect(context, icon->image, *rect, transform == kTransformDisabled ? 0.5 : 1.0, true,
                   transform == kTransformSelected);
  return noErr;
}
