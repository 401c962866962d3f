/*
 * Carries the settings to and from the host's scripting descriptor. One table, kScripted, ties
 * each key to a coding and a field offset: reading looks up the keys the host hands out, writing
 * walks the table in order, and the key list given to the host is built from it at compile time. A
 * read starts from the default settings and overwrites what the descriptor holds, so a partial
 * descriptor still yields a complete set. The layer mode alone travels as an enumeration, through
 * the two conversion functions at the end.
 */
#include "files/ScriptingDescriptor.h"

#include <algorithm>
#include <array>

#include "core/FactorySettings.h"
#include "core/HostScripting.h"
#include "files/ParameterFields.h"
#include "files/SettingsFile.h"

namespace {

// How one key stands for its setting.
enum class ScriptCoding : uint8 {
  channel,    // integer 0..255 for a 16-bit colour channel
  integer,    // integer as it is
  flag,       // boolean for a check box
  real,       // float for a float setting
  layerMode,  // enumeration of type 'VQty'
};

// The coding also fixes the width accessed at offset: uint16 for channel, float for real, int32
// for the rest. A row whose coding does not match its field would touch the wrong bytes.
struct ScriptedSetting {
  DescriptorKeyID key;
  ScriptCoding coding;
  size_t offset;  // of the setting in TParameters
};

#define SCRIPTED(key, coding, field) {FourCC(key), ScriptCoding::coding, PARAMETER_FIELD(field)}
#define SCRIPTED_COLOUR(redKey, greenKey, blueKey, field) \
  SCRIPTED(redKey, channel, field.red), SCRIPTED(greenKey, channel, field.green), SCRIPTED(blueKey, channel, field.blue)

// Keys must be unique, since the lookup stops at the first match. Values already stored under a
// key are found only while that key stays the same.
constexpr ScriptedSetting kScripted[] = {
    SCRIPTED_COLOUR("0001", "0002", "0003", landColor),
    SCRIPTED_COLOUR("0004", "0005", "0006", atmosphereColor),
    SCRIPTED_COLOUR("0007", "0008", "0009", oceanColor),
    SCRIPTED("0010", integer, atmosphereThickness),
    SCRIPTED("0011", integer, cloudHeight),
    SCRIPTED("0012", integer, cloudShadow),
    SCRIPTED("0013", integer, lightingContrast),
    SCRIPTED("0014", integer, planetSize),
    SCRIPTED("0015", integer, terrainRoughness),
    SCRIPTED("0016", integer, hurricaneRadius),
    SCRIPTED("0017", integer, hurricaneCount),
    SCRIPTED("0018", integer, hurricaneTwist),
    SCRIPTED("0019", integer, atmosphereBrightness),
    SCRIPTED("0020", flag, realClouds),
    SCRIPTED("0021", flag, lightFromBehind),
    SCRIPTED("0022", integer, seaLevel),
    SCRIPTED("0023", integer, landColorBalance),
    SCRIPTED("0024", integer, craterCount),
    SCRIPTED("24p5", integer, craterRadius),
    SCRIPTED("0025", integer, craterDepth),
    SCRIPTED("0026", integer, cloudGain),
    SCRIPTED_COLOUR("0027", "0028", "0029", cloudColor),
    SCRIPTED("0030", integer, relief),
    SCRIPTED("0031", integer, cloudAmount),
    SCRIPTED("0032", flag, useTerrainImage),
    SCRIPTED("VQky", layerMode, layerMode),  // in the place of '0033'
    SCRIPTED("0034", integer, cityDensity),
    SCRIPTED("0035", integer, cloudSmoothness),
    SCRIPTED("0036", flag, singleLandColor),
    SCRIPTED("0037", integer, iceExtent),
    SCRIPTED("0038", integer, cloudRelief),
    SCRIPTED("0039", real, lightDirection[0]),
    SCRIPTED("0040", real, lightDirection[1]),
    SCRIPTED("0041", real, lightDirection[2]),
    SCRIPTED("0042", real, planetAxis[0]),
    SCRIPTED("0043", real, planetAxis[1]),
    SCRIPTED("0044", real, planetAxis[2]),
    SCRIPTED("0045", integer, randomSeed),
    SCRIPTED("0046", integer, cloudShear),
    SCRIPTED("0047", integer, cloudSource),
    SCRIPTED_COLOUR("0048", "0049", "0050", landColor2),
    SCRIPTED_COLOUR("0051", "0052", "0053", iceColor),
    SCRIPTED_COLOUR("0054", "0055", "0056", cityLightColor),
    SCRIPTED("0057", real, planetCenterX),
    SCRIPTED("0058", real, planetCenterY),
};
// The count sizes the key list, so a new row needs kScriptKeyCount raised with it.
static_assert(std::size(kScripted) == kScriptKeyCount);

#undef SCRIPTED_COLOUR
#undef SCRIPTED

bool isPhotoPaintHost(const Globals* globals) {
  OSType host = globals->filterRecord->hostSig;
  return host == FourCC("PSP8") || host == FourCC("PSP9");
}

// 'VQ01' .. 'VQ14': the mode's two decimal digits after "VQ".
DescriptorEnumID layerModeEnum(int32 mode) { return FourCC("VQ00") + uint32((mode / 10) << 8) + uint32(mode % 10); }

const ScriptedSetting* scriptedSettingOf(DescriptorKeyID key) {
  auto found = std::find_if(std::begin(kScripted), std::end(kScripted),
                            [key](const ScriptedSetting& setting) { return setting.key == key; });
  return found == std::end(kScripted) ? nullptr : found;
}

// Reads the value of the key the host just handed out into its setting,
// when the host gives it as that setting's type.
void readScriptedValue(Globals* globals, PIReadDescriptor reader, const ScriptedSetting& setting) {
  TParameters* p = ParametersOf(globals);
  int32 integer = 0;
  double real = 0.0;
  Boolean flag = false;
  DescriptorEnumID enumeration = 0;
  // Each getter answers non-zero on failure, and the setting then keeps the value it had, which is
  // the default put there by readDescriptor.
  switch (setting.coding) {
    case ScriptCoding::channel:
      // The 0..255 value becomes the high byte: 255 is stored as 65280. Writing shifts it back
      // down, so the low byte of a colour does not survive a round trip: 65535 goes out as 255 and
      // returns as 65280.
      if (!HostGetInt(globals, reader, &integer)) ParameterAt<uint16>(p, setting.offset) = uint16(integer << 8);
      break;
    case ScriptCoding::integer:
      if (!HostGetInt(globals, reader, &integer)) ParameterAt<int32>(p, setting.offset) = integer;
      break;
    case ScriptCoding::flag:
      if (!HostGetBool(globals, reader, &flag)) ParameterAt<int32>(p, setting.offset) = flag ? 1 : 0;
      break;
    case ScriptCoding::real:
      if (!HostGetFloat(globals, reader, &real)) ParameterAt<float>(p, setting.offset) = float(real);
      break;
    case ScriptCoding::layerMode:
      if (!HostGetEnum(globals, reader, &enumeration))
        qem_EnumToValue(kLayerModeType, enumeration, &ParameterAt<int32>(p, setting.offset));
      break;
  }
}

void putScriptedValue(Globals* globals, PIWriteDescriptor writer, const ScriptedSetting& setting) {
  const TParameters* p = ParametersOf(globals);
  DescriptorEnumID enumeration = 0;
  double real = 0.0;
  switch (setting.coding) {
    case ScriptCoding::channel:
      HostPutInt(globals, writer, setting.key, ParameterAt<uint16>(p, setting.offset) >> 8);
      break;
    case ScriptCoding::integer: HostPutInt(globals, writer, setting.key, ParameterAt<int32>(p, setting.offset)); break;
    case ScriptCoding::flag:
      HostPutBool(globals, writer, setting.key, Boolean(uint8(ParameterAt<int32>(p, setting.offset)) != 0));
      break;
    case ScriptCoding::real:
      // HostPutFloat takes the address of a double, so the float is widened into a local first.
      real = ParameterAt<float>(p, setting.offset);
      HostPutFloat(globals, writer, setting.key, &real);
      break;
    case ScriptCoding::layerMode:
      // A mode outside the known range still puts the key, with kNoLayerModeEnum as its value.
      qem_ValueToEnum(ParameterAt<int32>(p, setting.offset), kLayerModeType, &enumeration);
      HostPutEnum(globals, writer, setting.key, kLayerModeType, enumeration);
      break;
  }
}

// Every key the host hands out, then the close; a missing key is no error.
void readDescriptor(Globals* globals, PIReadDescriptor reader) {
  // Defaults go in first so that an absent key means the default value and not whatever was set
  // before.
  GrabDefaultSettings(globals);
  DescriptorKeyID key = 0;
  DescType type = 0;
  int32 flags = 0;
  // A value belongs to the key just handed out, so it is read before the next HostGetKey; keys
  // outside the table are passed over.
  while (HostGetKey(globals, reader, &key, &type, &flags))
    if (const ScriptedSetting* setting = scriptedSettingOf(key)) readScriptedValue(globals, reader, *setting);
  OSErr closed = HostCloseReader(globals, &reader);
  if (closed != noErr && closed != errMissingParameter) globals->result = closed;
}

constexpr auto makeScriptKeys() {
  // The extra element stays 0 and ends the list for the host.
  std::array<DescriptorKeyID, kScriptKeyCount + 1> keys{};
  for (int i = 0; i < kScriptKeyCount; ++i) keys[size_t(i)] = kScripted[i].key;
  return keys;
}

constexpr auto kScriptKeyArray = makeScriptKeys();

}  // namespace

const DescriptorKeyID* const kScriptKeys = kScriptKeyArray.data();

bool ScriptingParamsAreComing(Globals* globals) {
  return !isPhotoPaintHost(globals) && HostDescriptorAvailable(globals) && HostHoldsDescriptor(globals);
}

// Answers whether to show the dialog. Hosts that isPhotoPaintHost recognises get 0 with the
// settings untouched, and hosts without descriptors get 1. When no reader opens, the current
// settings are kept, not reset to defaults, and HostPlayDialog still decides.
int16 ReadScriptParams(Globals* globals) {
  if (isPhotoPaintHost(globals)) return 0;
  if (!HostDescriptorAvailable(globals)) return 1;
  if (PIReadDescriptor reader = ZHostOpenReader(globals, kScriptKeys)) readDescriptor(globals, reader);
  int16 showDialog = HostPlayDialog(globals) ? 1 : 0;
  ParametersOf(globals)->showDialog = showDialog;
  return showDialog;
}

// A host that offers no descriptor or no writer is not an error: nothing is recorded and noErr
// comes back.
OSErr WriteScriptParams(Globals* globals) {
  if (!HostDescriptorAvailable(globals)) return noErr;
  PIWriteDescriptor writer = HostOpenWriter(globals);
  if (!writer) return noErr;
  ParametersOut(globals, -1, kParametersToDescriptor, writer);
  return HostCloseWriter(globals, &writer);
}

// Puts every setting, even those at their defaults, so the descriptor does not depend on what the
// defaults are when it is read.
OSErr PutScriptParams(Globals* globals, PIWriteDescriptor writer) {
  for (const ScriptedSetting& setting : kScripted) putScriptedValue(globals, writer, setting);
  return noErr;
}

bool qem_ValueToEnum(int32 value, DescriptorEnumTypeID type, DescriptorEnumID* out) {
  bool known = type == kLayerModeType && value >= kFirstLayerMode && value <= kLastLayerMode;
  *out = known ? layerModeEnum(value) : kNoLayerModeEnum;
  return known;
}

// Builds each mode's code and compares, which keeps it the inverse of qem_ValueToEnum: 'VQ12'
// gives 12. An unknown type or value leaves 0 in out, not its previous content.
bool qem_EnumToValue(DescriptorEnumTypeID type, DescriptorEnumID value, int32* out) {
  *out = 0;
  if (type != kLayerModeType) return false;
  for (int32 mode = kFirstLayerMode; mode <= kLastLayerMode; ++mode)
    if (layerModeEnum(mode) == value) return (*out = mode), true;
  return false;
}
