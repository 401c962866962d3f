// The plug-in's bundle, the windows of its nib "kesma" and the bundle's
// icons on buttons.
//
// Every nib window of the program is made here from the bundle the plug-in
// module lies in. A missing bundle, nib, window or icon file makes the
// operations answer null or do nothing; callers show nothing then.
#pragma once

#include "platform/mactypes/MacTypes.h"
#include "platform/cf/CFBundle.h"
#include "platform/toolbox/ToolboxTypes.h"

// The plug-in's bundle; null when there is none.
CFBundleRef CreateMVBundle();

// The window of that name (Mac Roman) from the bundle's nib "kesma"; null
// when the bundle, the nib or the window is missing.
WindowRef CreateKesmaWindow(CFBundleRef bundle, const char* name);

// The bundle's icon of that name registered under 'MVPP' and the type;
// null on any failure. The caller releases it.
IconRef CreateIconRef_from_my_bundle(const char* name, OSType iconType);
// Puts such an icon on a button: as its 'BUTT' property (kept registered
// while the dialog is up) or as its content.
void PutIconRefOnSomething(WindowRef window, CFBundleRef bundle, int16 item, const char* name, OSType iconType,
                           bool storeAsProperty);
