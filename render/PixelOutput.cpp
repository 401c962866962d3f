/*
 * Turns one shaded pixel into samples of the document's depth and writes them to a host buffer or
 * the target pyramid. PixelOutputRow finds the row's format and start once; OutputPixelInRow steps
 * to x, scales the floats, passes 8- and 16-bit documents through WholeSamples for the
 * whole-number and alpha rules, and hands four values to one of three stores chosen by render
 * mode. 32-bit documents skip WholeSamples, so extras has no effect on them.
 */
#include "render/PixelOutput.h"

#include <algorithm>
#include <cstring>

#include "core/NumberHelpers.h"
#include "core/Storage.h"
#include "pyramids/PixelAccess.h"
#include "render/DocumentClass.h"
#include "render/LayerSwitches.h"
#include "render/SelectionMask.h"

namespace {

// The checker tones are 255 and 204 in bytes; the 16-bit ones are 128 times that, so 204 * 128 =
// 26112, and the light tone 32640 lies a little below full scale.
ClassFormat FormatOf(DocumentClass documentClass) {
  switch (documentClass) {
    case DocumentClass::eightBit: return {255.0f, 255, 255.0f, 204.0f, 1};
    case DocumentClass::sixteenBit: return {32768.0f, 32768, 32640.0f, 26112.0f, 2};
    default: return {1.0f, 0, 1.0f, 0.8f, 4};
  }
}

// The destination of the row's first pixel, with the row's samples in the
// host's buffers (none off-screen).
PixelDestination rowDestinationOf(Globals* globals, int32 row, int32 renderMode) {
  const FilterRecord* r = globals->filterRecord;
  PixelDestination d{r,       DocumentClassOf(r), {}, r->planes > 2, EditableTransparency(r),
                     renderMode == renderIntoPyramid, nullptr, nullptr, 0, row};
  d.format = FormatOf(d.documentClass);
  if (d.offScreen) return d;
  auto* out = static_cast<uint8*>(r->outData);
  auto* in = static_cast<const uint8*>(r->inData);
  // The preview steps down to its row inside the buffers; otherwise outData and inData are taken
  // to start at the current row.
  if (renderMode == renderDialogPreview) {
    if (out) out += size_t(row) * size_t(r->outRowBytes);
    if (in) in += size_t(row) * size_t(r->inRowBytes);
  }
  d.out = out;
  d.in = in;
  return d;
}

PixelDestination destinationOf(const PixelOutputRow& row, int32 x) {
  PixelDestination d = row.first;
  d.x = x;
  if (d.out) d.out += size_t(x) * row.outPixelBytes;
  if (d.in) d.in += size_t(x) * row.inPixelBytes;
  return d;
}

void SourcePixel(Globals* globals, const PixelDestination& d, int32 source[4]) {
  // Reads what the target pyramid holds at this place, so it must run before the pixel is stored
  // there.
  if (d.offScreen) {
    get_pyramid_sample_pointColorcall(d.x, d.row, globals->storage->targetPyramid, 0, &source[0], &source[1],
                                      &source[2], &source[3]);
    return;
  }
  if (!d.in) {
    std::fill(source, source + 4, 0);
    return;
  }
  int32 inPlanes = d.record->inHiPlane - d.record->inLoPlane + 1;
  // A source of fewer than three planes repeats plane 0 as grey.
  for (int i = 0; i < 3; ++i) source[i] = int32(LoadHostSample(d.in, inPlanes < 3 ? 0 : i, d.format.sampleBytes));
  source[3] = d.transparency ? int32(LoadHostSample(d.in, d.record->inLayerPlanes, d.format.sampleBytes)) : d.format.integerMaximum;
}

// The whole-number samples of an 8- or 16-bit document, with the layer mode's alpha rules.
void WholeSamples(Globals* globals, const PixelDestination& d, int32 mode, const float scaled[3],
                  const PixelOutputExtras* extras, int32 samples[4]) {
  int32 m = d.format.integerMaximum;
  for (int i = 0; i < 3; ++i) samples[i] = SaturatingTruncate(scaled[i]);
  // The weights add up to 255 but the shift divides by 256, so an 8-bit white of 255 comes out as
  // 254.
  if (!d.colour) samples[0] = int32((int64_t(77) * samples[0] + int64_t(150) * samples[1] + int64_t(28) * samples[2]) >> 8);
  for (int i = 0; i < 3; ++i) samples[i] = std::min(samples[i], m);
  samples[3] = m;
  // Up to here the samples have just an upper bound; the code below adds the lower one, or the
  // composite layer's alpha or source.
  if (mode == layerNormal || mode == layerMural) return;
  if (mode != layerComposite) {
    for (int i = 0; i < 3; ++i) samples[i] = std::clamp(samples[i], 0, m);
    return;
  }
  if (d.transparency) {
    samples[3] = std::clamp(SaturatingTruncate(double(m) * extras->opacity), 0, m);
    return;
  }
  int32 source[4];
  SourcePixel(globals, d, source);
  // The source shows by the share the planet leaves, while the planet's samples are added
  // unweighted: a limbCoverage of 0.25 lets 150 of a source 200 through, and 150 + 120 = 270 stops
  // at 255.
  for (int i = 0; i < 3; ++i)
    samples[i] = std::min(samples[i] + SaturatingTruncate(source[i] * (1.0f - extras->limbCoverage)), m);
}

// Full scale needs the test: 32768 + 1 shifted by 7 would be 256. Half scale, 16384, gives 128.
int32 SixteenToByte(int32 v) { return ((v + 1) & 0x8000) ? 255 : (v + 1) >> 7; }

void StoreIntoPyramid(Globals* globals, const PixelDestination& d, const float values[4]) {
  const PyramidDescriptor* target = globals->storage->targetPyramid;
  // Deeper samples are narrowed just for a byte target; 8-bit documents use the byte store
  // whatever the target's kind.
  bool byteTarget = target->pyrkind == kPyrGray8bit || target->pyrkind == kPyrColor32bit;
  int32 bytes[4];
  switch (d.documentClass) {
    case DocumentClass::eightBit:
      set_pyramid_sample_point4(d.x, d.row, target, 0, int32(values[0]), int32(values[1]), int32(values[2]),
                                int32(values[3]));
      return;
    case DocumentClass::sixteenBit:
      if (!byteTarget) {
        set_pyramid_sample_point64bit(d.x, d.row, target, 0, int32(values[0]), int32(values[1]), int32(values[2]),
                                      int32(values[3]));
        return;
      }
      for (int i = 0; i < 4; ++i) bytes[i] = SixteenToByte(int32(values[i]));
      break;
    default:
      if (!byteTarget) {
        set_pyramid_sample_point128bit_floats(d.x, d.row, target, 0, values[0], values[1], values[2], values[3]);
        return;
      }
      for (int i = 0; i < 4; ++i) bytes[i] = make8from32f_for_little_previews(values[i]);
      break;
  }
  set_pyramid_sample_point4(d.x, d.row, target, 0, bytes[0], bytes[1], bytes[2], bytes[3]);
}

void StoreIntoRow(const PixelDestination& d, const float values[4]) {
  if (!d.out) return;
  int32 colourSamples = d.colour ? 3 : 1;
  for (int i = 0; i < colourSamples; ++i) StoreHostSample(d.out, i, d.format.sampleBytes, values[i]);
  if (d.transparency) StoreHostSample(d.out, d.record->outLayerPlanes, d.format.sampleBytes, values[3]);
}

// The preview's pixel over the checkerboard, weighted by the selection mask.
void StoreOverCheckerboard(Globals* globals, const PixelDestination& d, float values[4]) {
  if (!d.out) return;
  int32 m = fetchMaskTruly_Always8(d.x, d.row, globals);
  // Bit 3 of x and row flips every 8 pixels: (3, 3) and (8, 8) are light, (8, 3) is dark.
  float checker = ((d.x ^ d.row) & 8) == 0 ? d.format.checkerLight : d.format.checkerDark;
  int32 colourSamples = d.colour ? 3 : 1;
  if (d.documentClass == DocumentClass::thirtyTwoBit) {
    float weight = float(m) * 0.003921568627451f;
    if (d.transparency) weight *= values[3];
    for (int i = 0; i < colourSamples; ++i) values[i] = values[i] * weight + (1.0f - weight) * checker;
    values[3] = weight;
  } else {
    bool eightBit = d.documentClass == DocumentClass::eightBit;
    int32 alpha = int32(values[3]);
    // Stretches a full mask of 255 to 256, so that without transparency the shift by 8 returns a
    // sample unchanged: 256 * 255 >> 8 = 255.
    int32 weight = eightBit && m > 127 ? m + 1 : m;
    if (d.transparency) weight = eightBit ? (weight * alpha) >> 8 : (weight * alpha) >> 15;
    // 16-bit weights end at 255, so base does too and the checker drops out at full weight; 32768
    // then shows as 255 * 32768 >> 8 = 32640, the light checker's tone.
    int32 base = eightBit ? 256 : 255;
    int32 light = int32(checker);
    for (int i = 0; i < colourSamples; ++i)
      values[i] = float(((base - weight) * light + weight * int32(values[i])) >> 8);
    // The planet's own alpha has gone into the mix; the preview stays opaque.
    values[3] = float(d.format.integerMaximum);
  }
  StoreIntoRow(d, values);
}

}  // namespace

PixelOutputRow::PixelOutputRow(Globals* globals, int32 row) : globals(globals) {
  const FilterRecord* r = globals->filterRecord;
  const TParameters* params = ParametersOf(globals);
  renderMode = params->renderMode;
  layerMode = LayerSwitchesOf(params->layerMode).mode;
  // An empty rectangle still leaves the valid clamp range 0 .. 0.
  lastPixel = std::max(r->outRect.right - r->outRect.left - 1, 0);
  first = rowDestinationOf(globals, row, renderMode);
  int32 inPlanes = r->inHiPlane - r->inLoPlane + 1;
  outPixelBytes = size_t(r->planes) * size_t(first.format.sampleBytes);
  inPixelBytes = size_t(inPlanes) * size_t(first.format.sampleBytes);
}

void Output_a_Pixel_core(int32 x, int32 row, float pixel[4], Globals* globals, const PixelOutputExtras* extras) {
  OutputPixelInRow(PixelOutputRow(globals, row), x, pixel, extras);
}

void OutputPixelInRow(const PixelOutputRow& row, int32 x, float pixel[4], const PixelOutputExtras* extras) {
  Globals* globals = row.globals;
  int32 renderMode = row.renderMode;
  PixelDestination d = destinationOf(row, std::clamp(x, 0, row.lastPixel));
  for (int i = 0; i < 4; ++i) pixel[i] *= d.format.scale;
  // Alpha starts at full scale; pixel[3] is scaled but not stored.
  float values[4] = {pixel[0], pixel[1], pixel[2], d.format.scale};
  if (d.documentClass == DocumentClass::thirtyTwoBit) {
    // Dividing by 255, the sum of the weights, keeps white at 1.
    if (!d.colour) values[0] = (pixel[0] * 77.0f + pixel[1] * 150.0f + pixel[2] * 28.0f) * 0.003921568627451f;
  } else {
    int32 samples[4];
    WholeSamples(globals, d, row.layerMode, pixel, extras, samples);
    for (int i = 0; i < 4; ++i) values[i] = float(samples[i]);
  }
  if (renderMode == renderIntoPyramid)
    StoreIntoPyramid(globals, d, values);
  else if (renderMode == renderDialogPreview)
    StoreOverCheckerboard(globals, d, values);
  else
    StoreIntoRow(d, values);
}
