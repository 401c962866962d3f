/*
 * Decides whether a command needs a new preview and carries it out, from reading the controls to
 * reporting a failed render. Globals.result links the steps: the render leaves its error there,
 * advanceState may fill it, and CopeWithDialogRenderError empties it.
 */
#include "dialog/PreviewRefresh.h"

#include <cstdio>

#include "dialog/ControlAssociations.h"
#include "dialog/SettingsTransfer.h"
#include "dialog/Undo.h"
#include "platform/toolbox/Controls.h"
#include "render/DialogPreview.h"
#include "windows/Alerts.h"
#include "windows/DialogItems.h"

bool ProvokesRefresh(int16 item, bool, Globals*) {
  if (item == kItemPreview) return true;
  // Ruled out before the table is asked, which would otherwise judge them as push buttons.
  if (item == kItemSavePreset || item == kItemLoadPreset) return false;
  return CountedItemKind(item);
}

bool MagicProvocation(int16 item, Globals* globals) { return ProvokesRefresh(item, false, globals); }

bool ItsASwatch(int16 item) { return GetAssociations(item).itemType == kItemTypeColorSwatch; }

void MagicSwatches(Globals*, WindowRef, int16 item, bool* refresh) {
  if (ItsASwatch(item)) *refresh = true;
}

bool MacGrabParmsDoPreview(Globals* globals, WindowRef window, int16* item, bool* refresh) {
  Controls2Settings(window, globals);
  // Runs while the item is still the one the user used; below it may become the preview's.
  UndoSnapshotByRule(globals, *item);
  if (ProvokesRefresh(*item, false, globals)) *refresh = true;
  if (*refresh) {
    *item = kItemPreview;
    *refresh = false;
  }
  if (*item != kItemPreview || !uses_previews(globals)) return false;
  DoPreviewFiltration(globals);
  // The host hears of every preview, a failed one too; the render's own
  // error is the one reported.
  OSErr advanced = globals->filterRecord->advanceState();
  if (globals->result == noErr) globals->result = advanced;
  HIViewSetNeedsDisplay(GetTarvelItem(window, kItemPreview), true);
  globals->previewShown = 1;
  // Read before the next call, which resets the result to noErr and would make a failure look like
  // success.
  bool rendered = globals->result == noErr;
  CopeWithDialogRenderError(globals);
  return rendered;
}

void CopeWithDialogRenderError(Globals* globals) {
  if (globals->result == noErr) return;
  char explanation[96];
  std::snprintf(explanation, sizeof explanation, "The preview stopped with error %d. OK still renders the planet.",
                int(globals->result));
  // Cleared after the number is in the text and before the alert is shown.
  globals->result = noErr;
  ShowOSAlertoid("The preview could not be rendered.", explanation);
}
