/*
 * Makes offscreen drawing worlds, each one heap record joining a port, a pixel map and the cairo
 * image surface that both refer to. Creation registers the record in a process-wide set; disposal
 * and pixel map lookup check a port against that set first and do nothing for one that is not in
 * it. Once SetGWorld makes a world's port current, the ordinary port calls draw into its surface.
 */
#include "platform/quickdraw/QDOffscreen.h"

#include <cstddef>
#include <set>

#include "platform/toolbox/CairoLibrary.h"

namespace {

// The port comes first so that a world is reached from its GrafPtr.
struct OffscreenWorld {
  GrafPort port;
  PixMap pixMap;
  // Gives the second level of indirection a PixMapHandle needs; handles point at this field, so
  // they die with the world.
  PixMap* pixMapPointer;
};
static_assert(offsetof(OffscreenWorld, port) == 0);

constexpr int kLargestSide = 4096;

std::set<OffscreenWorld*>& liveWorlds() {
  static auto* worlds = new std::set<OffscreenWorld*>;
  return *worlds;
}

OffscreenWorld* worldOf(GWorldPtr port) {
  // The address is only looked up in the set, not followed, so a window's port can be passed.
  auto* world = reinterpret_cast<OffscreenWorld*>(port);
  return liveWorlds().count(world) ? world : nullptr;
}

}  // namespace

OSErr NewGWorld(GWorldPtr* outWorld, SInt16 depth, const Rect* bounds, CTabHandle, GDHandle, GWorldFlags) {
  if (!outWorld || !bounds || (depth != 0 && depth != 32)) return paramErr;
  int width = bounds->right - bounds->left, height = bounds->bottom - bounds->top;
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return paramErr;
  if (!DrawingLibraryOpened()) return ioErr;
  cairo_surface_t* surface = Cairo().image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (Cairo().surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    Cairo().surface_destroy(surface);
    return memFullErr;
  }
  auto* world = new OffscreenWorld{};
  world->port = GrafPort{surface, Point{0, 0}, RGBColor{0, 0, 0}};
  world->pixMap = PixMap{Cairo().image_surface_get_data(surface), Cairo().image_surface_get_stride(surface),
                         Rect{0, 0, int16(height), int16(width)}};
  world->pixMapPointer = &world->pixMap;
  liveWorlds().insert(world);
  *outWorld = &world->port;
  return noErr;
}

void DisposeGWorld(GWorldPtr port) {
  OffscreenWorld* world = worldOf(port);
  if (!world) return;
  GrafPtr current = nullptr;
  GetPort(&current);
  // Later drawing would otherwise follow the current port into the deleted record.
  if (current == port) SetPort(nullptr);
  liveWorlds().erase(world);
  Cairo().surface_destroy(world->port.surface);
  delete world;
}

void GetGWorld(CGrafPtr* outPort, GDHandle* outDevice) {
  GetPort(outPort);
  if (outDevice) *outDevice = nullptr;
}

void SetGWorld(CGrafPtr port, GDHandle) { SetPort(port); }

PixMapHandle GetGWorldPixMap(GWorldPtr port) {
  OffscreenWorld* world = worldOf(port);
  if (!world) return nullptr;
  // Completes pending cairo drawing before the caller reads the pixels through baseAddr.
  Cairo().surface_flush(world->port.surface);
  return &world->pixMapPointer;
}

int LiveGWorldCount() { return int(liveWorlds().size()); }
