#include "plugin/PluginMain.h"

#include "core/Globals.h"
#include "platform/memory/MacMemory.h"
#include "plugin/RenderDriving.h"
#include "plugin/Selectors.h"

namespace {

// The Globals block in the data slot, made zero-filled when the slot is empty.
Globals* globalsInSlot(intptr_t* data) {
  if (*data == 0) {
    Handle block = NewHandleClear(int32(sizeof(Globals)));
    if (!block) return nullptr;
    *data = reinterpret_cast<intptr_t>(block);
  }
  return reinterpret_cast<Globals*>(*reinterpret_cast<Handle>(*data));
}

void runSelectorStep(int16 selector, Globals* globals) {
  switch (selector) {
    case filterSelectorParameters: DoParameters(globals); break;
    case filterSelectorPrepare: DoPrepare(globals); break;
    case filterSelectorStart: DoStart(globals); break;
    case filterSelectorContinue: DoContinue(globals); break;
    case filterSelectorFinish: DoFinish(globals); break;
    default: globals->result = resultBadSelector; break;
  }
}

}  // namespace

void mac_core_routine_really(int16 selector, FilterRecord* filterRecord, intptr_t* data, int16* result) {
  if (selector == filterSelectorAbout) {
    DoAbout(nullptr);
    return;
  }
  Globals* globals = globalsInSlot(data);
  if (!globals) {
    *result = resultOutOfMemory;
    return;
  }
  // Between the rows the host asks for, shading threads read the record
  // through globals: it is only stored when the host hands a different one.
  if (globals->filterRecord != filterRecord) globals->filterRecord = filterRecord;
  globals->result = resultOK;
  ValidateParameters(globals);
  if (globals->result == resultOK) runSelectorStep(selector, globals);
  *result = globals->result;
}

void mac_core_routine(int16 selector, FilterRecord* filterRecord, intptr_t* data, int16* result) {
  mac_core_routine_really(selector, filterRecord, data, result);
}

extern "C" void PluginMain(int16 selector, FilterRecord* filterRecord, intptr_t* data, int16* result) {
  mac_core_routine(selector, filterRecord, data, result);
}

extern "C" void mac_core_routine_for_husk(int16 selector, FilterRecord* filterRecord, intptr_t* data,
                                          int16* result) {
  mac_core_routine(selector, filterRecord, data, result);
}
