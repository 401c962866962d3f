// The memory dots: 25 preset slots of the main dialog (items 121..145, dot
// i is item 121 + i), each stored as "Kesmara memory dot i.q1q" in the
// Preferences folder; and the dialog's other file commands, which share
// their command handler: save and load a preset, the layered document, the
// photo-library hand-off and the gallery page.
//
// A dot is empty, full or current (at most one: the one the settings were
// last stored into or loaded from); persistent dots are offered again in
// later runs through the memory-dot map. Every state change redraws the
// dot's icon (MemdotIconID). A dot whose file cannot be written keeps the
// state and persistence it had, and the user is told. Clearing a dot leaves
// its file. Every 0.1 s while the dialog is up, the hover timer looks at the
// dot under the mouse: a stored dot shows its thumbnail in the well
// (MemdotThumbnail.h), an empty one clears the well; elsewhere the well
// keeps what it shows.
#pragma once

#include "core/Globals.h"

struct Storage;

constexpr int16 kItemFirstMemoryDot = 121;

constexpr int16 kMemdotEmpty = 0;
constexpr int16 kMemdotFull = 1;
constexpr int16 kMemdotCurrent = 2;

// The item of dot slot (0..24): the one Storage names, else 121 + slot.
int16 MemoryDotItem(const Storage* storage, int32 slot);

// The icon resource a dot shows: 470 empty; full 471 (persistent) or 474;
// current 472 (persistent) or 475.
int16 MemdotIconID(int16 state, int32 persistent);

// True when item is one of the 25 dots; then slot is its number and full
// says whether it is full or current. Outputs may be null.
bool ItemIsAMemoryDot(Globals* globals, int16 item, bool* full, int32* slot);
// The first empty dot, or -1 (also without Globals or Storage).
int32 GetEmptyMemdot(Globals* globals);
// The first dot that is not persistent, or -1 (also without Globals or Storage).
int32 GetNonpersistentMemdot(Globals* globals);

// Dot items 121..145, every dot empty, nothing hovered or shown, the well
// cleared.
void InitMemoryDots(Globals* globals, WindowRef window);
// Every persistent dot becomes full; then every dot is redrawn.
void TouchPersistentMemdots(WindowRef window, Globals* globals);
// The current dot, if any, becomes full.
void MakeNoMemoryDotCurrent(Globals* globals, WindowRef window);
// A dot whose file was just filled from elsewhere: full and persistent.
void AMemdotBecomesFullAndPersistentButNotCurrent(Globals* globals, WindowRef window, int32 slot);
// Sets the dot item's icon by state and persistence and redraws it; nothing
// without a window or when the window lacks the item.
void MakeMemoryDotItemLookDifferent(int16 item, WindowRef window, int16 state, int32 persistent, Globals* globals);

// Stores the current settings, with a preview of the last rendered proxy, in
// dot slot (0..24, else paramErr with nothing done): it becomes current and
// its thumbnail is shown. A write that fails is reported in an alert and
// answered; the dots stay as they were.
OSErr DoTotalMemoryDotSave(Globals* globals, WindowRef window, int32 slot);
// Loads dot slot (0..24, else nothing) into the settings: it becomes
// current, the settings go into the controls and refresh is set. A file that
// was never written leaves the settings as they were; one that cannot be
// read is reported.
void DoTotalMemoryDotLoad(Globals* globals, WindowRef window, int32 slot, bool* refresh);

// The entry stash: the settings the dialog opened with go into the first
// dot that is not persistent (and stays so), whose thumbnail is shown.
void StashFirstMemdot(Globals* globals, WindowRef window);

// Forgets the memory well's thumbnail without releasing it (the previous
// dialog already did).
void NullifyPICT_Memdot_Thumbnail(Globals* globals);

// The file and memory-dot commands of the main dialog by item: 26 saves a
// preset, 35 loads one (its settings into the controls, a refresh), 71
// saves a layered document, 118 hands the planet to the photo library (a
// refresh), 150 writes a gallery page; static text 76 shows the preset name
// after a save or a load. 119 (the well) loads the dot it shows. A dot:
// empty, stored (persistent unless the control key was down); full or
// current, with option emptied (not persistent, well cleared), with control
// made not persistent, else loaded. Other items do nothing.
void SaveAndLoad_core(Globals* globals, WindowRef window, int16 item, bool* refresh);

// Installs the hover timer (at once, then every 0.1 s, the window as its
// data) into Storage.memdotTimer; RemoveMemdotTimer takes it away.
OSStatus MaybeCreateMemdotTimer(WindowRef window, Globals* globals);
void RemoveMemdotTimer(Globals* globals);
// One hover check: only while the window is the active one and the mouse
// button is up.
void myMemdotTimerAction_Tarvel(EventLoopTimerRef timer, void* window);
