/*
 * Carries out the host's parameters, prepare, start and finish steps on the shared settings record
 * and Globals. Prepare works out the line buffer's size and asks the host for the space; start
 * allocates by those figures, so prepare has to come first, then runs the dialog when it is wanted
 * and begins the final render. Once the work memory is granted, a start that ends with an error
 * shuts the run down itself, while a successful one leaves the memory for the continue step.
 */
#include "plugin/Selectors.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/FactorySettings.h"
#include "core/HostSuites.h"
#include "dialog/AboutBox.h"
#include "dialog/DialogRunner.h"
#include "dialog/Undo.h"
#include "files/ScriptingDescriptor.h"
#include "files/StateFiles.h"
#include "platform/cf/CFAbsoluteTime.h"
#include "platform/quickdraw/QDRandom.h"
#include "platform/services/NavServices.h"
#include "plugin/RenderDriving.h"
#include "plugin/WorkMemory.h"
#include "render/RowStep.h"
#include "windows/Alerts.h"

namespace {

void setNewRecordDefaults(TParameters* p) {
  p->renderMode = renderFinal;
  p->zoomFactor = 1;
  p->layerMode = layerNormal;
  // Copying one byte less than the array keeps the last zero of the zero-filled record, so a
  // longer name is cut but still terminated.
  std::strncpy(p->presetName, kDefaultPresetName, sizeof p->presetName - 1);
}

// The platform's seconds since 2001, clamped into 32 bits and truncated.
uint32 absoluteSecondsSeed() {
  // Converting a double outside the 32-bit range is undefined, hence the clamp first: 1000.9
  // becomes 1000, and a clock set before 2001 gives 0.
  return uint32(std::clamp(CFAbsoluteTimeGetCurrent(), 0.0, 4294967295.0));
}

// The settings chosen at OK could not be kept for the next run (a full
// disk, a damaged sidecar beside the cached settings): the render goes on,
// but the user is told rather than finding the old settings next time.
void reportCacheFailure(OSErr err) {
  if (err == noErr) return;
  std::string explanation = "Writing the cached settings in the Preferences folder failed (error " +
                            std::to_string(err) + "). This render goes on with the settings chosen.";
  ShowOSAlertoid("The settings could not be kept for the next run.", explanation.c_str());
}

// Step 5 of start: scripted settings, the dialog, then the final render.
// Leaves a result when the run must be shut down.
void runDialogAndRender(Globals* globals) {
  ReadScriptParams(globals);
  TParameters* p = ParametersOf(globals);
  if (p->showDialog) {
    UndoSnapshot(globals, true);
    PromptUserForInput(globals);
    // Cleared before the result is tested, so a cancelled dialog clears it as well; DoParameters
    // sets it again.
    ParametersOf(globals)->showDialog = 0;
    if (globals->result != resultOK) return;
    reportCacheFailure(Settings2Cache(globals));
  }
  ParametersOf(globals)->renderMode = renderFinal;
  CommenceLineByLine(globals);
}

}  // namespace

void ValidateParameters(Globals* globals) {
  FilterRecord* record = globals->filterRecord;
  if (record->parameters) return;
  record->parameters = HostNewHandleClear(record, int32(sizeof(TParameters)));
  if (!record->parameters) {
    globals->result = resultOutOfMemory;
    return;
  }
  Nullify_buffers(globals);
  globals->navServicesAvailable = 0;
  setNewRecordDefaults(ParametersOf(globals));
  GrabDefaultSettings(globals);
}

void DoParameters(Globals* globals) {
  globals->navServicesAvailable = NavServicesAvailable() ? 1 : 0;
  ValidateParameters(globals);
  if (globals->result != resultOK) return;
  ParametersOf(globals)->showDialog = 1;
}

void DoPrepare(Globals* globals) {
  FilterRecord* record = globals->filterRecord;
  record->bufferSpace = 0;
  ValidateParameters(globals);
  if (globals->result != resultOK) return;
  record->bufferSpace = 0;

  // Kept because CommenceLineByLine sets filterRect back to it before rendering. Below, the column
  // count comes from the area's size and the byte count from the columns, so
  // CalcPermanentDimensions must run before MakeBufferRequest.
  globals->imageRect = record->filterRect;
  CalcTemporaryDimensions(globals, &record->filterRect, 1);
  CalcPermanentDimensions(globals);
  MakeBufferRequest(globals);

  globals->progressWindow = nullptr;
  globals->dialogWindow = nullptr;
  globals->dialogOutcome = 0;

  TParameters* p = ParametersOf(globals);
  // Half the width, measured from the rectangle's own edge: left 100 and right 501 give 200, not
  // 300.
  p->clickPointX = (record->filterRect.right - record->filterRect.left) / 2;
  p->clickPointY = (record->filterRect.bottom - record->filterRect.top) / 2;

  SetQDGlobalsRandomSeed(int32(absoluteSecondsSeed()));
}

void DoStart(Globals* globals) {
  ValidateParameters(globals);
  // When DoGrabbing fails it has already released its memory and cleared the rectangles, so this
  // return passes over the shutdown below.
  if (globals->result != resultOK || !DoGrabbing(globals)) {
    globals->result = resultAlreadyReported;
    return;
  }
  // Comes before the mode check because even a refused document ends in DoShutDown, which writes
  // the bracketing settings file that this call reads.
  OncePerInvocationTasksNeedingMemory(globals);

  if (!ImageModeIsSupported(globals->filterRecord->imageMode)) {
    ShowRefusalMessage3(globals->filterRecord->imageMode);
    globals->result = resultAlreadyReported;
  }
  if (globals->result == resultOK) {
    runDialogAndRender(globals);
    // The render is under way and needs its work memory; DoContinue shuts the run down after the
    // last row.
    if (globals->result == resultOK) return;
  }
  DoShutDown(globals);
  KillRects(globals);
}

void DoFinish(Globals* globals) { WriteScriptParams(globals); }

int DoAbout(WindowRef parent) { return ShowAboutBox(parent); }

bool ImageModeIsSupported(int16 imageMode) {
  switch (imageMode) {
    case plugInModeGrayScale:
    case plugInModeRGBColor:
    case plugInModeGray16:
    case plugInModeRGB48:
    case plugInModeGray32:
    case plugInModeRGB96:
      return true;
    default:
      return false;
  }
}

// "’" is byte 0xD5 in Mac Roman.
const char* RefusalMessage(int16 imageMode) {
  // The hex escape ends at the t, which is no hex digit; a letter from a to f there would be taken
  // into it.
  switch (imageMode) {
    case plugInModeMultichannel:
    case plugInModeDeepMultichannel: return "Can\xD5t handle multichannel images";
    case plugInModeBitmap: return "Can\xD5t handle bitmap images";
    case plugInModeIndexedColor: return "Can\xD5t handle indexed-color images";
    case plugInModeCMYKColor:
    case plugInModeCMYK64: return "Can\xD5t handle CMYK images";
    case plugInModeHSLColor: return "Can\xD5t handle HSL images";
    case plugInModeHSBColor: return "Can\xD5t handle HSB images";
    case plugInModeDuotone:
    case plugInModeDuotone16: return "Can\xD5t handle duotone images";
    case plugInModeLabColor:
    case plugInModeLab48: return "Can\xD5t handle Lab images";
    default: return "Can\xD5t handle images of this mode";
  }
}

void ShowRefusalMessage3(int16 imageMode) {
  ShowOSAlertoid(RefusalMessage(imageMode), "This plug-in only understands grayscale and RGB images.");
}
