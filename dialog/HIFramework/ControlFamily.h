// Behaviour shared by the program's custom controls: keyboard focus on
// their one clickable part, the space key as a click, the command that tells
// the window of a change made by the user, and the release of a button icon
// kept in a control property.
#pragma once

#include "dialog/HIFramework/TView.h"

// The part every custom control is clicked and focused on.
constexpr ControlPartCode kControlFamilyPart = 10;
// The inner well of the drag button and the colour swatch.
constexpr ControlPartCode kControlFamilyWellPart = 26;

// The focus part a request gives: -1 and -2 move focus away from a focused
// control and onto an unfocused one only when everything takes focus; 10
// takes it; anything else drops it.
ControlPartCode FamilyRequestedFocus(ControlPartCode current, ControlPartCode requested, Boolean focusEverything);

// SetFocusPart of the family: the new part becomes current (with a redraw
// when it changed; a failed redraw request is answered at once) and is
// reported.
OSStatus FamilySetFocusPart(TView& view, ControlPartCode* focusPart, ControlPartCode requested,
                            Boolean focusEverything, ControlPartCode* outPart);

// TextInput of the family: a space typed as a key clicks part 10; anything
// else is not handled.
OSStatus FamilyTextInput(TView& view, TCarbonEvent& event);

// Sends the view's command to its window as a process-command event, with
// the rest of the command record zeroed.
void SendColorChangedCommandEvent(TView& view);

// Releases the IconRef a control keeps as its ('Mrdv', 'BUTT') property.
OSStatus FamilyReleaseButtonIcon(TView& view);
