// The dialog's undo: two snapshot slots of the dialog-visible settings in
// Storage, each optionally backed by an undo file in the Preferences folder
// ("Kesmara undo 0", "Kesmara undo 1") that holds the whole settings, and
// the rule that says which command records a snapshot, and what kind.
//
// Globals.undoSlot names the slot with the latest snapshot; a new snapshot
// goes into the other one, so the slots hold the latest snapshot and the one
// before it, and undo swaps between them. A slot is marked as having a file
// only when its file was written whole; otherwise undo restores the memory
// copy alone (a failed write leaves an older file that belongs to another
// snapshot). Nothing here shows an alert.
#pragma once

#include "core/Globals.h"

// The one item number no control carries that the undo rule still counts
// (a snapshot in memory): the command number of a number typed into an edit
// box, once the refresh after typing takes it into the settings.
constexpr int16 kItemTypedChange = 777;

// Undo levels (UndoWorthy's answers).
constexpr int32 kUndoNone = 0;
constexpr int32 kUndoInMemory = 1;
constexpr int32 kUndoWithFile = 2;

// The undo level of the item's command: its row in the undo rule, else by
// the item's kind (sliders, check boxes, push buttons, swatches, balls and
// the pop-up record one in memory).
int32 UndoWorthy(int16 item, Globals* globals);

// Records the current settings as the newest snapshot; with the flag also
// writes them, with the live preview, as that slot's undo file.
void UndoSnapshot(Globals* globals, bool withFile);

// The snapshot that item's command deserves by UndoWorthy, if any.
void UndoSnapshotByRule(Globals* globals, int16 item);

// The undo command (item 74): the other slot, when it holds a snapshot,
// becomes the live settings (its file, when it has one, restores every value
// the file holds, planet centre included) and the newest slot; in every case
// the settings go into the controls, the preset name into its text and the
// refresh flag is set. After undo and after every other command that
// records a snapshot (a click on a memory dot or on the well, which loads a
// dot, aside), the current memory dot becomes merely full: the settings no
// longer match it.
void UndoMe(Globals* globals, WindowRef window, int16 item, bool* refresh);

// Whether the item's command leaves the settings different from any stored
// memory dot, so that a current dot must become merely full: every command
// that records a snapshot, and undo, except the clicks that load a dot (on
// the dot or on the well).
bool UndoDemotesCurrentMemoryDot(int16 item, Globals* globals);
