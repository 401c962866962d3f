// The modal progress window of the file exports.
//
// An export brackets its layers with CreateMondoProgressWindow and
// DestroyMondoProgress, whatever the outcome. The window is in its modal
// state without a loop of its own: the export renders on while the host's
// abort poll lets the window's events through. Its bar runs 0..1000 over
// all passes, each an equal share; its Cancel button (Escape) ends it with
// exit code 2 in Globals.progressReply, which makes the run's abort poll
// answer true. Every operation does nothing while no window is up; none
// comes up for an export made while a drag still follows the hand.
#pragma once

#include "core/Globals.h"

constexpr int16 kItemProgressBar = 1;
constexpr int16 kItemProgressText = 2;
constexpr int16 kItemProgressCancel = 9;

void CreateMondoProgressWindow(Globals* globals);
void MondoProgressUpdate(Globals* globals, int32 done, int32 total, int32 passes);
// Fills the bar (full progress of one pass) and says "Cancelling...".
void MondoProgressShowCancelling(Globals* globals);
void DestroyMondoProgress(Globals* globals);

// True once the user cancelled the progress window of the running export.
bool ProgressWindowCancelled(const Globals* globals);
