#include "dialog/PreviewRefresh.h"

#include "dialog/ControlAssociations.h"
#include "dialog/SettingsTransfer.h"

bool ProvokesRefresh(int16 item, bool, Globals*) {
  if (item == kItemPreview) return true;
  if (item == kItemSavePreset || item == kItemLoadPreset) return false;
  switch (GetStrictItemType(item)) {
    case kItemTypeSliderPair:
    case kItemTypeCheckbox:
    case kItemTypePushButton:
    case kItemTypeColorSwatch:
    case kItemTypeBall:
    case kItemTypePopup:
      return true;
    default:
      return false;
  }
}

bool MagicProvocation(int16 item, Globals* globals) { return ProvokesRefresh(item, false, globals); }

bool ItsASwatch(int16 item) { return GetAssociations(item).itemType == kItemTypeColorSwatch; }

void MagicSwatches(Globals*, WindowRef, int16 item, bool* refresh) {
  if (ItsASwatch(item)) *refresh = true;
}

void MacGrabParmsDoPreview(Globals* globals, WindowRef window, int16* item, bool* refresh) {
  Controls2Settings(window, globals);
  if (ProvokesRefresh(*item, false, globals)) *refresh = true;
  if (*refresh) {
    *item = kItemPreview;
    *refresh = false;
  }
}
