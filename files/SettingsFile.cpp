#include "files/SettingsFile.h"

#include <algorithm>
#include <climits>

#include "core/NumberHelpers.h"
#include "core/SliderSettings.h"
#include "files/FileRefs.h"
#include "files/ForkValues.h"
#include "files/ParameterFields.h"
#include "files/SafeSave.h"
#include "files/ScriptingDescriptor.h"
#include "files/PresetPreview.h"
#include "files/PreviewBlock.h"
#include "platform/files/Forks.h"

namespace {

// How one word stands for its setting.
enum class WordCoding : uint8 {
  version,        // the file's version
  integer,        // the int32 as it is
  flag,           // a check box: 0 or 1
  channel,        // a colour channel, zero-extended; read back as the low 16 bits
  hundredths,     // a vector component (float): trunc(v x 100); read as n x 0.01
  fraction,       // a planet-centre coordinate (float): trunc(f x 65536); read as n / 65536
  reserved,       // written 0, ignored on reading
  legacyPreview,  // written 0; in files of versions 22 to 39 the legacy picture's flag
};

struct SettingsWord {
  int16 from;  // the first version whose files hold the word
  WordCoding coding;
  size_t offset;  // of the setting in TParameters, for the codings that have one
};

#define WORD(from, coding, field) {from, WordCoding::coding, PARAMETER_FIELD(field)}
#define COLOUR_WORDS(from, field) WORD(from, channel, field.red), WORD(from, channel, field.green), \
                                  WORD(from, channel, field.blue)
#define VECTOR_WORDS(from, field) WORD(from, hundredths, field[0]), WORD(from, hundredths, field[1]), \
                                  WORD(from, hundredths, field[2])

// The words of a version-40 file in order; word n is kWords[n - 1].
constexpr SettingsWord kWords[] = {
    {1, WordCoding::version, 0},               // 1
    COLOUR_WORDS(1, landColor),                // 2-4
    COLOUR_WORDS(1, atmosphereColor),          // 5-7
    COLOUR_WORDS(1, oceanColor),               // 8-10
    WORD(1, integer, atmosphereThickness),     // 11
    WORD(1, integer, cloudHeight),             // 12
    WORD(1, integer, cloudShadow),             // 13
    WORD(1, integer, lightingContrast),        // 14
    WORD(1, integer, planetSize),              // 15
    WORD(1, integer, terrainRoughness),        // 16
    WORD(1, integer, spareValue1),             // 17
    WORD(1, integer, hurricaneRadius),         // 18
    WORD(1, integer, hurricaneCount),          // 19
    WORD(1, integer, hurricaneTwist),          // 20
    WORD(1, integer, atmosphereBrightness),    // 21
    WORD(1, flag, realClouds),                 // 22
    WORD(1, flag, lightFromBehind),            // 23
    WORD(1, integer, seaLevel),                // 24
    WORD(1, integer, landColorBalance),        // 25
    WORD(1, integer, craterCount),             // 26
    WORD(1, integer, craterRadius),            // 27
    WORD(1, integer, craterDepth),             // 28
    WORD(1, integer, cloudGain),               // 29
    WORD(1, integer, spareValue2),             // 30
    COLOUR_WORDS(1, cloudColor),               // 31-33
    COLOUR_WORDS(1, cloudColor),               // 34-36: written twice, the second copy is kept
    COLOUR_WORDS(2, spareColor),               // 37-39
    WORD(2, integer, relief),                  // 40
    WORD(2, integer, cloudAmount),             // 41
    WORD(2, flag, useTerrainImage),            // 42
    WORD(3, integer, layerMode),               // 43
    {3, WordCoding::reserved, 0},              // 44
    WORD(4, integer, cityDensity),             // 45
    WORD(4, integer, cloudSmoothness),         // 46
    WORD(4, flag, singleLandColor),            // 47
    WORD(5, integer, iceExtent),               // 48
    WORD(5, integer, cloudRelief),             // 49
    VECTOR_WORDS(8, lightDirection),           // 50-52
    VECTOR_WORDS(8, planetAxis),               // 53-55
    WORD(12, integer, randomSeed),             // 56
    WORD(14, integer, cloudShear),             // 57
    {16, WordCoding::reserved, 0},             // 58
    WORD(17, integer, cloudSource),            // 59
    COLOUR_WORDS(18, landColor2),              // 60-62
    COLOUR_WORDS(18, iceColor),                // 63-65
    {22, WordCoding::legacyPreview, 0},        // 66
    COLOUR_WORDS(23, cityLightColor),          // 67-69
    WORD(30, fraction, planetCenterX),         // 70
    WORD(30, fraction, planetCenterY),         // 71
};
static_assert(std::size(kWords) == kSettingsFileWordCount);

#undef VECTOR_WORDS
#undef COLOUR_WORDS
#undef WORD

constexpr double kHundredths = 100.0;
constexpr double kFractionScale = 65536.0;

// ---- Writing ---------------------------------------------------------------

int32 encodedWord(const TParameters* p, const SettingsWord& word) {
  switch (word.coding) {
    case WordCoding::version: return kSettingsFileVersion;
    case WordCoding::integer: return ParameterAt<int32>(p, word.offset);
    case WordCoding::flag: return ParameterAt<int32>(p, word.offset) != 0;
    case WordCoding::channel: return ParameterAt<uint16>(p, word.offset);
    case WordCoding::hundredths: return SaturatingTruncate(double(ParameterAt<float>(p, word.offset)) * kHundredths);
    case WordCoding::fraction: return SaturatingTruncate(double(ParameterAt<float>(p, word.offset)) * kFractionScale);
    case WordCoding::reserved:
    case WordCoding::legacyPreview: return 0;
  }
  return 0;
}

// Every word and then the preview block (the live preview as a JPEG, or
// the word 0 when there is none); the first write error, or noErr.
OSErr writeSettingsWords(Globals* globals, const TParameters* p, int16 refNum) {
  for (const SettingsWord& word : kWords)
    if (OSErr err = wrSInt32(encodedWord(p, word), refNum)) return err;
  int32 status = Write_a_JPEG_preview(globals, refNum, true, kPreviewSide, kPreviewSide, kPreviewQuality, nullptr, nullptr);
  return status < 0 ? OSErr(status) : noErr;
}

// ---- Reading ---------------------------------------------------------------

// One pass over an open file.
struct FileReading {
  Globals* globals;
  int16 refNum;
  bool storing;                      // mode 0: values go into the settings
  int16 mode;
  uint8* previewLoaded;              // set when a stored picture replaced the live preview
  int32 version = 1;                 // clamped to 1..40
  int32 firstUnreadWord = INT32_MAX;  // where the file ended or a read failed

  bool holds(int32 word) const { return word < firstUnreadWord; }
};

void storeWord(TParameters* p, const SettingsWord& word, int32 stored) {
  switch (word.coding) {
    case WordCoding::integer:
      // The file has no signature: a number no slider can show (a damaged
      // or foreign file) is held to the slider's range, as a typed one is.
      // Conversions of older versions work on the held value.
      ParameterAt<int32>(p, word.offset) = stored;
      HoldSettingToSliderRange(p, &ParameterAt<int32>(p, word.offset));
      break;
    case WordCoding::flag: ParameterAt<int32>(p, word.offset) = stored != 0; break;
    case WordCoding::channel: ParameterAt<uint16>(p, word.offset) = uint16(stored); break;
    case WordCoding::hundredths: ParameterAt<float>(p, word.offset) = float(stored * 0.01); break;
    case WordCoding::fraction: ParameterAt<float>(p, word.offset) = float(stored / kFractionScale); break;
    case WordCoding::version:
    case WordCoding::reserved:
    case WordCoding::legacyPreview: break;
  }
}

// A preview block's reader leaves the file just past the block unless a
// read failed or its byte count was corrupt: only then do the words after it
// stand in unknown places. A picture that was not kept changes nothing else.
OSErr previewReadStatus(int32 status) {
  if (status < 0) return OSErr(status);
  return status == kPreviewCorruptBlock ? OSErr(kPreviewCorruptBlock) : noErr;
}

// Reads word number n; a value whose read fails is not stored, and nothing
// is read after it.
void readWord(FileReading* reading, int32 n, const SettingsWord& word) {
  if (!reading->holds(n)) return;
  OSErr err = noErr;
  int32 stored = 0;
  if (word.coding == WordCoding::legacyPreview)
    err = previewReadStatus(
        Read_an_uncompressed_preview(reading->globals, reading->refNum, reading->previewLoaded, reading->mode));
  else
    err = NewRdSInt32(&stored, reading->refNum);
  if (err) reading->firstUnreadWord = n;
  else if (reading->storing) storeWord(ParametersOf(reading->globals), word, stored);
}

// ---- Conversions of older files ----------------------------------------------
// Each runs after a given word, in this order. Those that rescale a value
// read from the file run only when the file held that value; those that give
// settings an older version lacks their values run whenever the version
// calls for them. A file may hold any word, so each result saturates into
// the int32 range instead of overflowing.

void invertOldLandColorBalance(TParameters* p, const FileReading& r) {
  if (r.version <= 14 && r.holds(25)) p->landColorBalance = SaturatingTruncate(100.0 - p->landColorBalance);
}

void shiftOldTerrainImageFlag(TParameters* p, const FileReading& r) {
  if (r.version <= 10 && r.version >= 2 && r.holds(42)) p->useTerrainImage += 1;
}

void mapOldLayerMode(TParameters* p, const FileReading& r) {
  if (r.version <= 31) p->layerMode = p->layerMode == layerCities ? layerComposite : layerNormal;
}

void invertOldCloudRelief(TParameters* p, const FileReading& r) {
  if (r.version <= 12 && r.version >= 5 && r.holds(49)) p->cloudRelief = SaturatingTruncate(100.0 - p->cloudRelief);
}

void fillSettingsOfVersion6(TParameters* p, const FileReading& r) {
  if (r.version > 6) return;
  p->cloudColor = p->landColor;
  p->iceExtent = 100;
  p->atmosphereBrightness = 50;
}

void fillSettingsOfVersion20(TParameters* p, const FileReading& r) {
  if (r.version <= 18) p->terrainRoughness = 57;
  if (r.version <= 19) p->craterCount = 0;
  if (r.version <= 20) p->relief = 50;
}

void rescaleOldAtmosphereAndRelief(TParameters* p, const FileReading& r) {
  if (r.version <= 23) {
    p->cityDensity = 0;
    if (r.holds(11)) p->atmosphereThickness = SaturatingTruncate(p->atmosphereThickness * 3.3333333333333335);
  }
  // Relief of these versions is 50 (set above) or read from word 40.
  if (r.version <= 24 && (r.version <= 20 || r.holds(40)))
    p->relief = int32(std::clamp<int64_t>(int64_t(p->relief) * p->cloudRelief / 100, INT32_MIN, INT32_MAX));
}

void fixVersion30LandColor(TParameters* p, const FileReading& r) {
  if (r.version == 30) p->landColor = RGBColor{0x1E1E, 0x3C3C, 0x1E1E};
}

struct Conversion {
  int32 afterWord;
  void (*apply)(TParameters*, const FileReading&);
};

constexpr Conversion kConversions[] = {
    {25, invertOldLandColorBalance}, {42, shiftOldTerrainImageFlag},     {44, mapOldLayerMode},
    {49, invertOldCloudRelief},      {49, fillSettingsOfVersion6},       {65, fillSettingsOfVersion20},
    {69, rescaleOldAtmosphereAndRelief}, {71, fixVersion30LandColor},
};

void convertAfter(const FileReading& reading, int32 word) {
  if (!reading.storing) return;
  for (const Conversion& conversion : kConversions)
    if (conversion.afterWord == word) conversion.apply(ParametersOf(reading.globals), reading);
}

// Reads the words after the version, in order, then the preview block.
void readSettingsWords(FileReading* reading) {
  for (int32 n = 2; n <= kSettingsFileWordCount; ++n) {
    const SettingsWord& word = kWords[n - 1];
    if (word.from <= reading->version) readWord(reading, n, word);
    convertAfter(*reading, n);
  }
  if (reading->version >= kSettingsFileVersion && reading->holds(kSettingsFileWordCount + 1))
    Read_a_JPEG_preview(reading->globals, reading->refNum, reading->previewLoaded, reading->mode);
}

// The walk over an open, non-empty file.
void readOpenFile(Globals* globals, int16 refNum, int16 mode, uint8* previewLoaded) {
  FileReading reading{globals, refNum, mode == kReadSettingsAndPreview, mode, previewLoaded};
  int32 version = 0;
  if (NewRdSInt32(&version, refNum)) return;
  reading.version = std::clamp(version, 1, kSettingsFileVersion);
  readSettingsWords(&reading);
}

}  // namespace

OSErr ParametersOut(Globals* globals, int16 refNum, int16 mode, PIWriteDescriptor writer) {
  TParameters* p = ParametersOf(globals);
  OSErr err = mode == kParametersToFile ? writeSettingsWords(globals, p, refNum) : PutScriptParams(globals, writer);
  p->scratch = 0;
  return err;
}

OSErr WriteSettingsFile_ref(Globals* globals, const FSRef* ref) {
  auto write = [globals](int16 refNum) { return ParametersOut(globals, refNum, kParametersToFile, nullptr); };
  return SaveFileThroughTemporary(ref, kFileKindSettings, write);
}

OSErr WriteSettingsFile(Globals* globals, const FSRef* ref) { return WriteSettingsFile_ref(globals, ref); }

OSErr ReadSettingsFileSwitchably(Globals* globals, const FSRef* ref, int16 mode, uint8* previewLoaded) {
  uint8 loaded = 0;
  if (!previewLoaded) previewLoaded = &loaded;
  *previewLoaded = 0;
  int16 refNum = 0;
  if (OSErr err = OpenAFileRef(ref, &refNum, 0, kFileKindAny)) return err;
  int64_t size = 0;
  OSErr err = FSGetForkSize(refNum, &size);
  if (!err && size == 0) err = kSettingsFileEmpty;
  if (!err) readOpenFile(globals, refNum, mode, previewLoaded);
  OSErr closed = QemCloseFile(refNum);
  return err ? err : closed;
}

OSErr ReadSettingsFileSwitchably_ref(Globals* globals, const FSRef* ref, int16 mode, uint8* previewLoaded) {
  return ReadSettingsFileSwitchably(globals, ref, mode, previewLoaded);
}

OSErr ReadSettingsFile(Globals* globals, const FSRef* ref) {
  uint8 previewLoaded = 0;
  return ReadSettingsFileSwitchably(globals, ref, kReadSettingsAndPreview, &previewLoaded);
}

OSErr ReadSettingsFile_ref(Globals* globals, const FSRef* ref) { return ReadSettingsFile(globals, ref); }
