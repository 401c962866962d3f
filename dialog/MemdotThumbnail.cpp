/*
 * Carries a dot's preview from its file, through the pyramid, into a picture that Storage owns and
 * the well's property merely refers to. Because of that split, the property has to be changed
 * whenever the picture is released. The loader touches only the picture; the shown and hovered
 * slots are set by the functions around it.
 */
#include "dialog/MemdotThumbnail.h"

#include "core/Storage.h"
#include "dialog/ControlAssociations.h"
#include "files/PresetPreview.h"
#include "files/StateFiles.h"
#include "platform/quickdraw/QDPictures.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Windows.h"
#include "pyramids/PyramidPictures.h"
#include "windows/DialogItems.h"

namespace {

bool isSlot(int32 slot) { return slot >= 0 && slot < kMemoryDotCount; }

void setWellContent(int16 item, WindowRef window, PicHandle picture, bool redraw) {
  ControlRef control = GetTarvelItem(window, item);
  if (!control || !IsValidControlHandle(control)) return;
  ControlButtonContentInfo content{};
  // Clearing stores picture content with a null handle instead of removing the property, so a
  // reader must test the handle too.
  content.contentType = kControlContentPictHandle;
  content.u.picture = picture;
  SetControlProperty(control, kPropertyCreator, kButtonContentPropertyTag, sizeof content, &content);
  if (redraw) HIViewSetNeedsDisplay(control, true);
}

}  // namespace

void ShowThumbnailForMemdot(Globals* globals, WindowRef window, int32 slot) {
  if (!globals || !globals->storage || !isSlot(slot)) return;
  // The result is ignored on purpose of the hover check: with the slot recorded as hovered, a dot
  // without a preview is not read again at every timer tick.
  LoadMemoryDotGraphicsIntoMemdotThumbnail(globals, slot, window);
  globals->storage->shownMemdot = slot;
  globals->storage->hoveredMemdot = slot;
}

bool LoadMemoryDotGraphicsIntoMemdotThumbnail(Globals* globals, int32 slot, WindowRef window) {
  Storage* storage = globals ? globals->storage : nullptr;
  if (!storage) return false;
  Build_blank_preview(globals);
  FSRef ref;
  if (GetMemoryDotsFileRef(&ref, slot, 0) != noErr) return false;
  if (!LoadPresetPreviewIntoPyr(&ref, &storage->memdotPyramid, globals, kMemdotThumbnailSide)) return false;
  PicHandle picture = MakePictFromPyr(&storage->memdotPyramid, 0);
  if (!picture) return false;
  // The old picture goes only once the new one exists, so the failures above leave the well
  // intact. The attach must follow at once, as the property names the released picture until then.
  if (storage->memdotThumbnail) KillPicture(storage->memdotThumbnail);
  storage->memdotThumbnail = picture;
  AttachPICTHandleToBevelButton(picture, kItemMemoryWell, window, true);
  return true;
}

void ReactToHoverOverMemoryDot(Globals* globals, WindowRef window, bool full, int32 slot) {
  if (!globals || !globals->storage) return;
  if (!full) {
    ReactToHoverOverEmptyMemoryDot(globals, window);
    return;
  }
  if (slot != globals->storage->hoveredMemdot) ShowThumbnailForMemdot(globals, window, slot);
}

void ReactToHoverOverEmptyMemoryDot(Globals* globals, WindowRef window) {
  if (!globals || !globals->storage) return;
  DetachAndDumpPICT_Memdot_Thumbnail(window, globals);
  // With -1 here, returning to the dot hovered before loads its thumbnail again.
  globals->storage->hoveredMemdot = -1;
  globals->storage->shownMemdot = -1;
}

void AttachPICTHandleToBevelButton(PicHandle picture, int16 item, WindowRef window, bool redraw) {
  setWellContent(item, window, picture, redraw);
}

void DetachPICTHandleFromBevelButton(int16 item, WindowRef window, bool redraw) {
  setWellContent(item, window, nullptr, redraw);
}

void DetachAndDumpPICT_Memdot_Thumbnail(WindowRef window, Globals* globals) {
  // Detached before the release, so the well never refers to a dead picture. This also clears the
  // well when there is no Globals or Storage.
  DetachPICTHandleFromBevelButton(kItemMemoryWell, window, true);
  if (!globals || !globals->storage || !globals->storage->memdotThumbnail) return;
  KillPicture(globals->storage->memdotThumbnail);
  globals->storage->memdotThumbnail = nullptr;
}
