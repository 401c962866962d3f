/*
 * Carries settings between the live record and the dialog's controls, and between the live record
 * and a second one. The control side walks one table of member pointers and picks a route by kind:
 * numbers go through the item stash, colours and directions travel as control data. The record
 * side copies named fields and one block of integers without touching a control. Both sides
 * resolve the live record from the Globals and do nothing when there is none.
 */
#include "dialog/SettingsTransfer.h"

#include <cmath>
#include <cstring>

#include "dialog/ControlAssociations.h"
#include "dialog/ItemStash.h"
#include "dialog/controls/BallControl.h"
#include "dialog/controls/ColorSwatch.h"
#include "platform/toolbox/Controls.h"
#include "windows/DialogItems.h"

namespace {

// Where each stashed item's setting lives; exactly one member is set.
struct StashedSetting {
  int16 item;
  int32 TParameters::*number;
  RGBColor TParameters::*color;
  float (TParameters::*direction)[3];
};

// These three builders keep the rule that one pointer is set, which lets the stash functions test
// number, then colour, and take direction as the remaining case.
constexpr StashedSetting number(int16 item, int32 TParameters::*field) { return {item, field, nullptr, nullptr}; }
constexpr StashedSetting color(int16 item, RGBColor TParameters::*field) { return {item, nullptr, field, nullptr}; }
constexpr StashedSetting direction(int16 item, float (TParameters::*field)[3]) {
  return {item, nullptr, nullptr, field};
}

// The walk in the association table's order (kStashOrder).
constexpr StashedSetting kStashedSettings[] = {
    number(48, &TParameters::realClouds),
    number(52, &TParameters::lightFromBehind),
    number(105, &TParameters::singleLandColor),
    color(7, &TParameters::landColor),
    color(8, &TParameters::atmosphereColor),
    color(9, &TParameters::oceanColor),
    color(19, &TParameters::landColor2),
    color(20, &TParameters::iceColor),
    color(14, &TParameters::cloudColor),
    color(29, &TParameters::cityLightColor),
    number(12, &TParameters::atmosphereThickness),
    number(11, &TParameters::cloudHeight),
    number(10, &TParameters::cloudShadow),
    number(13, &TParameters::lightingContrast),
    number(37, &TParameters::planetSize),
    number(39, &TParameters::terrainRoughness),
    number(43, &TParameters::hurricaneRadius),
    number(45, &TParameters::hurricaneCount),
    number(47, &TParameters::hurricaneTwist),
    number(51, &TParameters::atmosphereBrightness),
    number(21, &TParameters::useTerrainImage),
    number(55, &TParameters::seaLevel),
    number(57, &TParameters::landColorBalance),
    number(59, &TParameters::craterCount),
    number(61, &TParameters::craterRadius),
    number(107, &TParameters::cityDensity),
    number(110, &TParameters::cloudSmoothness),
    number(114, &TParameters::cloudShear),
    number(63, &TParameters::craterDepth),
    number(69, &TParameters::cloudGain),
    number(65, &TParameters::iceExtent),
    number(67, &TParameters::cloudRelief),
    number(103, &TParameters::relief),
    number(98, &TParameters::cloudAmount),
    number(73, &TParameters::layerMode),
    direction(112, &TParameters::lightDirection),
    direction(100, &TParameters::planetAxis),
};
// The lengths are compared first, because the order check below indexes both tables with the same
// counter. A new setting has to enter both at the same place or the build stops.
static_assert(std::size(kStashedSettings) == kStashOrder.size());

constexpr bool walkFollowsTable() {
  for (size_t i = 0; i < kStashOrder.size(); ++i)
    if (kStashedSettings[i].item != kStashOrder[i]) return false;
  return true;
}
static_assert(walkFollowsTable(), "the stash walks the association table's order");

// A control value read back as a double, truncated toward zero into an
// int32; the readers hold pairs to 0..100 and 16-bit values, so it fits.
int32 truncatedSetting(double value) {
  // NaN needs its own test: fmax and fmin pass over a NaN operand, so it would otherwise come out
  // as the lowest int32.
  if (std::isnan(value)) return 0;
  // Held to range before the cast, since converting an out-of-range double to int32 is undefined.
  // 12.9 becomes 12 and -0.5 becomes 0.
  return int32(std::trunc(std::fmin(std::fmax(value, -2147483648.0), 2147483647.0)));
}

void stashOne(WindowRef window, Globals* globals, TParameters* p, const StashedSetting& setting) {
  if (setting.number) {
    // A float holds whole numbers exactly up to 16777216, so settings within that range reach the
    // control unrounded.
    StashValue_core(window, setting.item, float(p->*setting.number));
  } else if (setting.color) {
    StuffSwatchValues(globals, setting.item, window, p->*setting.color);
  } else {
    float* v = p->*setting.direction;
    StuffBallValues(globals, setting.item, window, v[0], v[1], v[2]);
  }
}

void unstashOne(WindowRef window, Globals* globals, TParameters* p, const StashedSetting& setting) {
  if (setting.number) {
    p->*setting.number = truncatedSetting(UnStashValue_core(window, setting.item));
  } else if (setting.color) {
    GrabSwatchValues(globals, setting.item, window, &(p->*setting.color));
  } else {
    float* v = p->*setting.direction;
    GrabBallValues(globals, setting.item, window, &v[0], &v[1], &v[2]);
  }
}

// Takes arrays by reference, so that T includes their length and the whole array is copied; plain
// assignment does not work on arrays.
template <typename T>
void copyField(T* to, const T& from) {
  std::memcpy(to, &from, sizeof(T));
}

}  // namespace

// Any direction other than kStashIntoControls reads the controls. If the record goes away during
// the walk, the remaining items are left as they are.
void DoTheStash(WindowRef window, Globals* globals, int direction) {
  for (const StashedSetting& setting : kStashedSettings) {
    // Every access goes through the handle again: a control may call back.
    TParameters* p = ParametersOf(globals);
    if (!p) return;
    if (direction == kStashIntoControls) stashOne(window, globals, p, setting);
    else unstashOne(window, globals, p, setting);
  }
}

void Settings2Controls(WindowRef window, Globals* globals) { DoTheStash(window, globals, kStashIntoControls); }
void Controls2Settings(WindowRef window, Globals* globals) { DoTheStash(window, globals, kStashIntoSettings); }
// The same walk as Controls2Settings; values are held to their range by the readers it calls, not
// here.
void SynchronizeAndClampParms(WindowRef window, Globals* globals) {
  DoTheStash(window, globals, kStashIntoSettings);
}

// Any direction other than kFerretIntoCopy overwrites the live record. Fields not copied here,
// such as the zoom and the pan, keep the target's own values, so undoing a setting does not move
// the view. The integer block is copied by position from atmosphereThickness on, so those members
// must stay adjacent and match kSettingIntegerCount.
void DoTheFerret(TParameters* copy, Globals* globals, int direction) {
  TParameters* live = ParametersOf(globals);
  if (!live || !copy) return;
  TParameters* to = direction == kFerretIntoCopy ? copy : live;
  const TParameters* from = direction == kFerretIntoCopy ? live : copy;
  copyField(&to->lightDirection, from->lightDirection);
  copyField(&to->planetAxis, from->planetAxis);
  to->layerMode = from->layerMode;
  // The seed is not in the stash table, so this copy is what lets a new seed be taken back.
  to->randomSeed = from->randomSeed;
  // Colours are named one by one: a new one must be added here as well as to the stash table, or
  // it would not come back with the copy.
  for (RGBColor TParameters::*c : {&TParameters::landColor, &TParameters::atmosphereColor, &TParameters::oceanColor,
                                   &TParameters::landColor2, &TParameters::iceColor, &TParameters::cloudColor,
                                   &TParameters::cityLightColor, &TParameters::spareColor})
    to->*c = from->*c;
  // The 29 consecutive integers, spares included.
  std::memcpy(&to->atmosphereThickness, &from->atmosphereThickness, kSettingIntegerCount * sizeof(int32));
  copyField(&to->presetName, from->presetName);
}

void Ferreting(TParameters* copy, Globals* globals) { DoTheFerret(copy, globals, kFerretIntoCopy); }
// Dropping const is sound because this direction makes the copy the source, which is only read.
void UnFerreting(const TParameters* copy, Globals* globals) {
  DoTheFerret(const_cast<TParameters*>(copy), globals, kFerretIntoLive);
}

// The answer goes into a local array first and must be exactly three doubles long, so a short or
// failed reply cannot leave a half-written direction.
void GrabBallValues(Globals*, int16 item, WindowRef window, float* x, float* y, float* z) {
  ControlRef ball = GetTarvelItem(window, item);
  double xyz[3];
  size_t size = 0;
  if (!ball || GetControlData(ball, kControlEntireControl, kBallXYZTag, sizeof xyz, xyz, &size) != noErr ||
      size != sizeof xyz)
    return;  // no ball, or it did not answer: the settings stay as they are
  *x = float(xyz[0]), *y = float(xyz[1]), *z = float(xyz[2]);
}

void StuffBallValues(Globals*, int16 item, WindowRef window, float x, float y, float z) {
  ControlRef ball = GetTarvelItem(window, item);
  if (!ball) return;
  // The settings hold floats and the control takes doubles; widening a float loses nothing.
  double xyz[3] = {x, y, z};
  if (SetControlData(ball, kControlEntireControl, kBallXYZTag, sizeof xyz, xyz) == noErr)
    HIViewSetNeedsDisplay(ball, true);
}

void GrabSwatchValues(Globals*, int16 item, WindowRef window, RGBColor* color) {
  ControlRef swatch = GetTarvelItem(window, item);
  // Read into a local for the same reason as the ball: the caller's colour changes only after a
  // complete answer.
  RGBColor read{};
  size_t size = 0;
  if (!swatch || GetControlData(swatch, kControlEntireControl, kSwatchColorTag, sizeof read, &read, &size) != noErr ||
      size != sizeof read)
    return;
  *color = read;
}

void StuffSwatchValues(Globals*, int16 item, WindowRef window, const RGBColor& color) {
  ControlRef swatch = GetTarvelItem(window, item);
  if (!swatch) return;
  // The swatch is redrawn only when it accepted the colour.
  if (SetControlData(swatch, kControlEntireControl, kSwatchColorTag, sizeof color, &color) == noErr)
    HIViewSetNeedsDisplay(swatch, true);
}

void RedisplayPresetName(WindowRef window, int16 item, const char* text) { set_statictext_tarvel(window, item, text); }
