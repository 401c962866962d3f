// The main dialog's edit boxes read and written as numbers, and one setting
// value stashed into or read back from an item by the association table.
//
// Every operation does nothing, or answers the neutral value (0; -10 for an
// unstash without a window), when the window is null or the item absent.
// An edit box holds at most 255 characters. A setting written into a slider
// pair moves the slider without its live action and writes the number into
// the pair's box; a pair is read from its box, held to the pair's range (the
// box is rewritten when the number was outside).
#pragma once

#include "platform/mactypes/MacTypes.h"
#include "platform/toolbox/ToolboxTypes.h"

// Edit boxes: numbers read through the digit filters, written as "%d" or
// "%g"; a write also bumps the box's control value by one.
int32 get_intbox_tarvel(WindowRef window, int16 item);
double get_floatbox_tarvel(WindowRef window, int16 item);
void set_intbox_tarvel(WindowRef window, int16 item, int32 value);
void set_floatbox_tarvel(WindowRef window, int16 item, float value);

// One setting value into and out of an item, by its association in the
// table: a ball read in degrees (kItemTypeBallDegrees) by its angle, a
// slider pair by its box, any other item by its control value.
void StashValue_core(WindowRef window, int16 item, float value);
double UnStashValue_core(WindowRef window, int16 item);
// The same by a given association.
struct ControlAssociations;
void StashValueAs(WindowRef window, int16 item, const ControlAssociations& associations, float value);
double UnStashValueAs(WindowRef window, int16 item, const ControlAssociations& associations);
