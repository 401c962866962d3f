/*
 * Puts the factory values into the live settings for its one dialog item, then names them
 * separately, since the defaults leave the preset name alone; refresh is only raised, not cleared.
 */
#include "dialog/FactoryCommand.h"

#include <cstring>

#include "core/FactorySettings.h"
#include "dialog/ControlAssociations.h"
#include "dialog/SettingsTransfer.h"

void Factory(Globals* globals, WindowRef window, int16 item, bool* refresh) {
  if (item != kItemFactory || !ParametersOf(globals)) return;
  GrabDefaultSettings(globals);
  TParameters* p = ParametersOf(globals);
  std::memset(p->presetName, 0, sizeof p->presetName);
  std::strncpy(p->presetName, kFactoryPresetName, sizeof p->presetName - 1);
  Settings2Controls(window, globals);
  RedisplayPresetName(window, kItemPresetName, p->presetName);
  *refresh = true;
}
