#include "dialog/MemoryDots.h"

#include <algorithm>
#include <cstring>

#include "core/Storage.h"
#include "dialog/ControlAssociations.h"
#include "dialog/DialogItems.h"
#include "dialog/SettingsTransfer.h"
#include "files/FileDialogs.h"
#include "files/FileNameExtensions.h"
#include "files/HandOff.h"
#include "files/PresetGallery.h"
#include "files/PresetPreview.h"

namespace {

constexpr char kDefaultPresetName[] = "Kesmara settings.q1q";

// The name a preset is saved under: the current one (or the default) with
// its last extension made ".q1q".
void presetSaveName(TParameters* parameters) {
  char* name = parameters->presetName;
  if (!name[0]) std::strncpy(name, kDefaultPresetName, sizeof parameters->presetName - 1);
  StripAnyExtender(name);
  size_t room = sizeof parameters->presetName - 1 - std::strlen(kPresetExtension);
  name[std::min(std::strlen(name), room)] = 0;
  std::strcat(name, kPresetExtension);
}

}  // namespace

void NullifyPICT_Memdot_Thumbnail(Globals* globals) { globals->storage->memdotThumbnail = nullptr; }

void SaveAndLoad_core(Globals* globals, WindowRef window, int16 item, bool* refresh) {
  TParameters* parameters = ParametersOf(globals);
  if (!parameters) return;
  switch (item) {
    case kItemSavePreset:
      Build_preview(globals);
      presetSaveName(parameters);
      PromptAndSaveSettings(globals, window);
      set_statictext_tarvel(window, kItemPresetName, parameters->presetName);
      break;
    case kItemLoadPreset:
      if (!PromptAndLoadSettings(globals, window)) break;
      Settings2Controls(window, globals);
      *refresh = true;
      set_statictext_tarvel(window, kItemPresetName, parameters->presetName);
      break;
    case kItemPsdDragButton: PromptAndSavePSDFile(globals, kDefaultPsdName, window); break;
    case kItemPhotoLibrary:
      ExportToiPhoto_with_warning(globals);
      *refresh = true;
      break;
    case kItemWebPage: BuildGenericWebPage(globals, window); break;
    default: break;
  }
}
