// Icon Services stand-in: icons from PNG files, registered under a creator
// and type, held by reference, and plotted into drawing contexts.
//
// An IconRef is reference counted: registration and GetIconRef give the
// caller a reference to release. Registering a second file under a creator
// and type that already have one replaces the registration; references
// already handed out keep the image they had. Plotting follows the
// platform's drawing convention for images: the picture is drawn upright in
// a y-up space, so a context flipped to y-up (translate by the height, scale
// y by -1) shows it upright.
#pragma once

#include <string>

#include "platform/cf/CFBundle.h"
#include "platform/toolbox/ToolboxTypes.h"

using IconAlignmentType = SInt16;
using IconTransformType = SInt16;
constexpr IconAlignmentType kAlignAbsoluteCenter = 5;
constexpr IconTransformType kTransformNone = 0;
constexpr IconTransformType kTransformDisabled = 1;
constexpr IconTransformType kTransformSelected = 0x4000;
using PlotIconRefFlags = UInt32;

OSStatus RegisterIconRefFromPath(OSType creator, OSType iconType, const char* pngPath, IconRef* outIcon);
// The system's icons need no registration: the generic document icon
// (kSystemIconsCreator, kGenericDocumentIcon) is always there.
constexpr OSType kSystemIconsCreator = FourCC("macs");
constexpr OSType kGenericDocumentIcon = FourCC("docu");
OSStatus GetIconRef(SInt16 vRefNum, OSType creator, OSType iconType, IconRef* outIcon);
OSStatus UnregisterIconRef(OSType creator, OSType iconType);
// Gives up every registration (the toolkit's reset): references handed out
// stay valid until released.
void UnregisterAllIconRefs();
OSStatus AcquireIconRef(IconRef icon);
OSStatus ReleaseIconRef(IconRef icon);
OSStatus PlotIconRefInContext(CGContextRef context, const CGRect* rect, IconAlignmentType alignment,
                              IconTransformType transform, const RGBColor* labelColor, PlotIconRefFlags flags,
                              IconRef icon);

// The file of a bundle icon: Contents/Resources/NAME.png.
std::string BundleIconPath(CFBundleRef bundle, const std::string& name);

// Inside the toolkit: an image of a PNG file, loaded once and kept (null
// when the file is missing or unreadable), and the image of an icon.
struct _cairo_surface* IconFileImage(const std::string& pngPath);
struct _cairo_surface* IconImage(IconRef icon);
int LiveIconCount();
