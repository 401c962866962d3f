// The plug-in's bundle, the windows of its nib "kesma" and the icons on the
// main dialog's buttons.
//
// Every nib window of the program is made here from the bundle the plug-in
// module lies in. A missing bundle, nib, window or icon file makes the
// operations answer null or do nothing; callers show nothing then.
#pragma once

#include "core/Globals.h"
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
// The icons of the main dialog's buttons.
void DoGUIExperiments(WindowRef window, CFBundleRef bundle);

// Lays out the memory well and the 25 memory dots in their group.
void fix_memdot_placement(WindowRef window, Globals* globals);
