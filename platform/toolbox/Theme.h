// Theme drawing: the look of buttons, wells and focus rings, drawn into the
// current QuickDraw port, and the drawing primitives the toolkit's own
// controls share.
//
// The look is this toolkit's own: light grey surfaces, soft bevels, a blue
// accent for default buttons, focus rings and values. Text is DejaVu Sans.
#pragma once

#include <string>

#include "platform/mactypes/MacTypes.h"
#include "platform/toolbox/ToolboxTypes.h"

using ThemeButtonKind = UInt16;
using ThemeDrawState = UInt32;
using ThemeButtonValue = UInt16;
using ThemeButtonAdornment = UInt16;
constexpr ThemeButtonKind kThemePushButton = 0;
constexpr ThemeButtonKind kThemeCheckBox = 1;
constexpr ThemeButtonKind kThemeRadioButton = 2;
constexpr ThemeButtonKind kThemeSmallBevelButton = 8;
constexpr ThemeButtonKind kThemeRoundedBevelButton = 15;
constexpr ThemeDrawState kThemeStateInactive = 0;
constexpr ThemeDrawState kThemeStateActive = 1;
constexpr ThemeDrawState kThemeStatePressed = 2;
constexpr ThemeButtonValue kThemeButtonOff = 0;
constexpr ThemeButtonValue kThemeButtonOn = 1;
constexpr ThemeButtonAdornment kThemeAdornmentNone = 0;
constexpr ThemeButtonAdornment kThemeAdornmentDefault = 1;
constexpr ThemeButtonAdornment kThemeAdornmentFocus = 4;

struct ThemeButtonDrawInfo {
  ThemeDrawState state;
  ThemeButtonValue value;
  ThemeButtonAdornment adornment;
};
using ThemeEraseUPP = void*;
using ThemeButtonDrawUPP = void*;

OSStatus DrawThemeButton(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* info,
                         const ThemeButtonDrawInfo* previous, ThemeEraseUPP erase, ThemeButtonDrawUPP label,
                         UInt32 userData);
OSStatus DrawThemeGenericWell(const Rect* bounds, ThemeDrawState state, Boolean fillCenter);
OSStatus DrawThemeFocusRect(const Rect* bounds, Boolean hasFocus);

// Inside the toolkit: primitives over a cairo drawing.
struct _cairo;
namespace theme {
void RoundedRect(_cairo* cr, double x, double y, double w, double h, double radius);
// A raised (or pressed) bevelled surface.
void Bevel(_cairo* cr, double x, double y, double w, double h, double radius, bool pressed, bool active);
void FocusRing(_cairo* cr, double x, double y, double w, double h, double radius);
void Well(_cairo* cr, double x, double y, double w, double h, bool pressed);
// Text in UTF-8 at a baseline, or centred in a box; answers its width.
double Text(_cairo* cr, const std::string& utf8, double x, double baseline, double size, bool bold, bool active);
double TextWidth(_cairo* cr, const std::string& utf8, double size, bool bold);
void CenteredText(_cairo* cr, const std::string& utf8, double x, double y, double w, double h, double size, bool bold,
                  bool active);
// Frees the font caches that text drawing filled (cairo's and
// fontconfig's); the next text drawn fills them again. Run when the toolkit
// is reset, so that a program or test ends with nothing left behind.
void ReleaseFontCaches();
}  // namespace theme
