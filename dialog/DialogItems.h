// The dialog host's item access: a nib window's controls found by item
// number (control ID {'MVPP', N}), their texts, numbers and values read and
// written, and one setting value stashed into or read back from an item by
// the association table.
//
// Every operation does nothing, or answers the neutral value (0; -10 for an
// unstash without a window), when the window is null or the item absent.
// Texts are Mac Roman C strings; an edit box holds at most 255 characters.
// A setting written into a slider pair moves the slider without its live
// action and writes the number into the pair's box; a pair is read from its
// box, held to the pair's range (the box is rewritten when the number was
// outside).
#pragma once

#include "platform/mactypes/MacTypes.h"
#include "platform/toolbox/ToolboxTypes.h"

struct Globals;
struct QemZReply;

// Control properties under the creator 'Mrdv'.
constexpr OSType kPropertyCreator = FourCC("Mrdv");
constexpr OSType kGlobalsPropertyTag = FourCC("GLOB");
constexpr OSType kReplyPropertyTag = FourCC("Zuzr");
constexpr OSType kButtonContentPropertyTag = FourCC("BUTT");
// Control IDs of the dialog's items.
constexpr OSType kItemSignature = FourCC("MVPP");

ControlRef GetTarvelItem(WindowRef window, int16 item);
// True and the control's bounds when the item exists.
bool GetTarvelItemRect(WindowRef window, int16 item, Rect* bounds);
void SetControlTitleTarvelCString(ControlRef control, const char* text);
void set_statictext_tarvel(WindowRef window, int16 item, const char* text);

// Edit boxes: numbers read through the digit filters, written as "%d" or
// "%g"; a write also bumps the box's control value by one.
int32 get_intbox_tarvel(WindowRef window, int16 item);
double get_floatbox_tarvel(WindowRef window, int16 item);
void set_intbox_tarvel(WindowRef window, int16 item, int32 value);
void set_floatbox_tarvel(WindowRef window, int16 item, float value);

void SetControlValue_tarvel(WindowRef window, int16 item, int16 value);
// trunc(value) as the control value, with the control's live action
// detached meanwhile.
void SetControlValue_tarvel_skippingActionProc(WindowRef window, int16 item, float value);

// One setting value into and out of an item, by its association.
void StashValue_core(WindowRef window, int16 item, float value);
double UnStashValue_core(WindowRef window, int16 item);

// The 'GLOB' and 'Zuzr' properties; null when absent.
OSStatus FetchGlobalsFromControl(ControlRef control, Globals** out);
OSStatus FetchZUserdataFromControl(ControlRef control, QemZReply** out);
