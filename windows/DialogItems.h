// Item access of the windows made from the nib: controls found by item
// number (control ID {'MVPP', N}), their titles, static texts and values
// written, and the pointer properties the dialog hangs on its items.
//
// Every operation does nothing, or answers null, when the window is null or
// the item absent. Texts are Mac Roman C strings.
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

// trunc(value) as a 16-bit control value; out-of-range values are held to
// the 16-bit range first so the conversion stays defined; NaN gives 0.
SInt16 TruncatedControlValue(float value);

void SetControlValue_tarvel(WindowRef window, int16 item, int16 value);
// trunc(value) as the control value, with the control's live action
// detached meanwhile.
void SetControlValue_tarvel_skippingActionProc(WindowRef window, int16 item, float value);

// The 'GLOB' and 'Zuzr' properties; null when absent.
OSStatus FetchGlobalsFromControl(ControlRef control, Globals** out);
OSStatus FetchZUserdataFromControl(ControlRef control, QemZReply** out);
