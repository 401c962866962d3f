/*
 * Reads and writes single pixels of whatever kind the pyramid holds, switching on pyrkind, and
 * converts float intensities to bytes. The unit-colour functions sit on top of the raw ones: they
 * get or store channels as 32-bit integers and scale them by unitScale or maxValue, while float
 * kinds skip the scaling. Clamping of read positions and rejection of writes outside the level
 * happen in the address helpers, which return null when there are no tiles.
 */
#include "pyramids/PixelAccess.h"

#include <bit>
#include <cmath>

int32 get_pyramid_sample_pointGray(int32 x, int32 y, const PyramidDescriptor* p, int32 level) {
  const uint8* a = PyrClampedAddress(p, x, y, level);
  if (!a) return 0;
  switch (p->pyrkind) {
    case kPyrGray8bit: return *a;
    // These are the float's bits, not its value; get_unitary_color casts them back.
    case kPyrGray32bitFloat: return PyrLoad<int32>(a);
    default: return PyrLoad<uint16>(a);  // kPyrGray16bit, kPyrGray16bitUnit
  }
}

void get_pyramid_sample_pointColorcall(int32 x, int32 y, const PyramidDescriptor* p, int32 level, int32* c1,
                                       int32* c2, int32* c3, int32* c4) {
  switch (p->pyrkind) {
    case kPyrColor32bit: get_pyramid_sample_point4call(x, y, p, level, c1, c2, c3, c4); return;
    case kPyrColor64bit: get_pyramid_sample_point64bitcall(x, y, p, level, c1, c2, c3, c4); return;
    case kPyrColor128bit: get_pyramid_sample_point128bitcall(x, y, p, level, c1, c2, c3, c4); return;
    default: break;
  }
  const uint8* a = PyrClampedAddress(p, x, y, level);  // kPyrSlopes48bit: c4 stays as it was
  *c1 = a ? PyrLoad<int16>(a, 0) : 0;
  *c2 = a ? PyrLoad<int16>(a, 1) : 0;
  *c3 = a ? PyrLoad<int16>(a, 2) : 0;
}

void get_unitary_color(int32 x, int32 y, const PyramidDescriptor* p, int32 level, float out[4]) {
  int32 c[4] = {0, 0, 0, 0};
  switch (p->pyrkind) {
    case kPyrColor32bit:
    case kPyrColor64bit:
      get_pyramid_sample_pointColorcall(x, y, p, level, &c[0], &c[1], &c[2], &c[3]);
      for (int i = 0; i < 4; ++i) out[i] = float(c[i]) * p->unitScale;
      return;
    case kPyrColor128bit:
      get_pyramid_sample_point128bitcall(x, y, p, level, &c[0], &c[1], &c[2], &c[3]);
      // The integers carry float bits, so a numeric conversion here would give meaningless huge
      // values.
      for (int i = 0; i < 4; ++i) out[i] = std::bit_cast<float>(c[i]);
      return;
    default: break;
  }
  int32 g = get_pyramid_sample_pointGray(x, y, p, level);
  // A missing tile table gives 0, which is also the bit pattern of 0.0f, so both branches yield
  // black.
  float grey = p->pyrkind == kPyrGray32bitFloat ? std::bit_cast<float>(g) : float(g) * p->unitScale;
  out[0] = out[1] = out[2] = grey;
  out[3] = 1.0f;
}

void set_pyramid_sample_pointColor(int32 x, int32 y, const PyramidDescriptor* p, int32 level, int32 c1, int32 c2,
                                   int32 c3, int32 c4) {
  uint8* a = PyrWritableAddress(p, x, y, level);
  if (!a) return;
  int32 values[4] = {c1, c2, c3, c4};
  switch (p->pyrkind) {
    // Packing keeps the low 8 bits of each channel without clamping: 256 would be stored as 0, so
    // callers must pass values already in range.
    case kPyrColor32bit: PyrStore<uint32>(a, 0, PackColor32(c1, c2, c3, c4)); break;
    case kPyrColor64bit:
      for (int i = 0; i < 4; ++i) PyrStore<uint16>(a, i, uint16(values[i]));
      break;
    case kPyrColor128bit:
      for (int i = 0; i < 4; ++i) PyrStore<int32>(a, i, values[i]);
      break;
    case kPyrSlopes48bit:
      for (int i = 0; i < 3; ++i) PyrStore<int16>(a, i, int16(values[i]));
      break;
    default: break;
  }
}

void set_unitary_color(int32 x, int32 y, const PyramidDescriptor* p, int32 level, const float in[4]) {
  // Floats go directly to storage, which keeps fractions and values above 1 that the integer path
  // below would truncate.
  if (p->pyrkind == kPyrColor128bit) {
    set_pyramid_sample_point128bit_floats(x, y, p, level, in[0], in[1], in[2], in[3]);
    return;
  }
  if (p->pyrkind != kPyrColor32bit && p->pyrkind != kPyrColor64bit) return;
  int32 c[4];
  for (int i = 0; i < 4; ++i) {
    // Truncation toward zero; the clamp keeps the conversion defined for any float.
    float scaled = in[i] * p->maxValue;
    c[i] = std::isnan(scaled) ? 0 : int32(std::clamp(scaled, -2147483520.0f, 2147483520.0f));
  }
  set_pyramid_sample_pointColor(x, y, p, level, c[0], c[1], c[2], c[3]);
}

int make8from32f(float v) {
  // Truncates rather than rounds: 0.5 scales to 127.5 and gives 127.
  float scaled = 255.0f * v;
  if (!(scaled > 0.0f)) return 0;  // negative, zero or NaN
  return scaled >= 255.0f ? 255 : int(scaled);
}

int make8from32f_for_little_previews(float v) {
  if (!(v >= 0.0f)) return 0;  // negative or NaN
  // The square root lifts dark tones: 0.25 gives 127 here but 63 in make8from32f. Anything from
  // 1.0 up ends at 255.
  float root = std::sqrt(std::min(v, 65535.0f)) * 255.0f;
  return root >= 255.0f ? 255 : int(root);
}
