// The 5 x 5 filter tables and the samplers at pixel positions, checked
// against the Python transcription of the tables and against a plain-array
// oracle of the sampling rule: a = x + 0.5, centre floor(a), phase
// trunc(frac(a) x 128), column cx-2+k weighted by tap 4-k, taps clamped
// (or wrapped by the edge mode), and the per-kind integer or float sums.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pyramids/FilterTables.h"
#include "pyramids/LevelReduction.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PixelSamplers.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/support/PyramidTestSupport.h"
#include "tests/support/Python.h"

namespace {

// ---------------------------------------------------------------------------
// Tables.

uint32 BitsOf(float v) {
  uint32 bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

int32 Tap(const int32* table, int32 tap, int32 phase) { return table[tap * kFilterPhases + phase]; }

// Every entry of the three tables equals the Python transcription's
// (integers exactly, floats bit for bit).
TEST(PixelSamplersTables, EqualThePythonTranscriptionAtEveryEntry) {
  std::optional<std::string> python = FindPython();
  if (!python) GTEST_SKIP() << "no python3 found: the table comparison with tests/tools/filter_tables.py is skipped";
  std::string script = std::string(KESMARA_SOURCE_DIR) + "/tests/tools/filter_tables.py";
  std::optional<std::string> text = RunCommand(ShellQuote(*python) + " " + ShellQuote(script));
  ASSERT_TRUE(text) << "filter_tables.py failed";

  Storage storage{};
  FillGaussianPyrTables(&storage);
  std::istringstream in(*text);
  std::string name;
  int32 tap, phase;
  long long value;
  int32 seen[3] = {0, 0, 0};
  while (in >> name >> tap >> phase >> value) {
    ASSERT_TRUE(tap >= 0 && tap < kFilterTaps && phase >= 0 && phase < kFilterPhases) << name << " " << tap;
    int32 index = tap * kFilterPhases + phase;
    if (name == "2048") {
      EXPECT_EQ(storage.gaussPyrTable2048[index], value) << "2048 tap " << tap << " phase " << phase;
      ++seen[0];
    } else if (name == "32768") {
      EXPECT_EQ(storage.gaussPyrTable32768[index], value) << "32768 tap " << tap << " phase " << phase;
      ++seen[1];
    } else if (name == "float") {
      EXPECT_EQ(BitsOf(storage.gaussPyrTableFloat[index]), uint32(value))
          << "float tap " << tap << " phase " << phase << ": " << storage.gaussPyrTableFloat[index];
      ++seen[2];
    } else {
      ADD_FAILURE() << "unexpected line " << name;
    }
  }
  for (int32 n : seen) EXPECT_EQ(n, kFilterTableSize);
}

TEST(PixelSamplersTables, PublishedPhasesAndSums) {
  Storage storage{};
  FillGaussianPyrTables(&storage);
  const int32 phase0[5] = {0, -95, 1217, 1018, -92};
  const int32 phase64[5] = {-27, 238, 1737, 115, -15};
  for (int32 t = 0; t < kFilterTaps; ++t) {
    EXPECT_EQ(Tap(storage.gaussPyrTable2048, t, 0), phase0[t]) << "tap " << t;
    EXPECT_EQ(Tap(storage.gaussPyrTable2048, t, 64), phase64[t]) << "tap " << t;
  }
  for (int32 p = 0; p < kFilterPhases; ++p) {
    int32 sum2048 = 0, sum32768 = 0;
    float sumFloat = 0.0f;
    for (int32 t = 0; t < kFilterTaps; ++t) {
      sum2048 += Tap(storage.gaussPyrTable2048, t, p);
      sum32768 += Tap(storage.gaussPyrTable32768, t, p);
      sumFloat += storage.gaussPyrTableFloat[t * kFilterPhases + p];
    }
    EXPECT_EQ(sum2048, 2048) << "phase " << p;
    EXPECT_EQ(sum32768, 32768) << "phase " << p;
    // Tap 4 is 1 minus the float sum of the others, so the five add to 1
    // up to the rounding of that one subtraction.
    EXPECT_NEAR(sumFloat, 1.0f, 2e-7f) << "phase " << p;
  }
}

// initGaussianPyrTable fills the Storage its Globals points at with the same tables.
TEST(PixelSamplersTables, InitThroughGlobalsFillsItsStorage) {
  Storage expected{};
  FillGaussianPyrTables(&expected);
  Storage storage{};
  Globals globals{};
  globals.storage = &storage;
  initGaussianPyrTable(&globals);
  EXPECT_EQ(std::memcmp(storage.gaussPyrTable2048, expected.gaussPyrTable2048, sizeof storage.gaussPyrTable2048), 0);
  EXPECT_EQ(std::memcmp(storage.gaussPyrTable32768, expected.gaussPyrTable32768, sizeof storage.gaussPyrTable32768),
            0);
  EXPECT_EQ(std::memcmp(storage.gaussPyrTableFloat, expected.gaussPyrTableFloat, sizeof storage.gaussPyrTableFloat),
            0);
}

// ---------------------------------------------------------------------------
// Sampling oracle.

struct SamplePosition {
  int32 centre;
  int32 phase;
};

SamplePosition PositionOf(float x) {
  float a = x + 0.5f;
  float centre = std::floor(a);
  return {int32(centre), int32((a - centre) * 128.0f)};
}

int32 TapIndex(int32 i, int32 size, bool wrap) {
  if (wrap) return ((i % size) + size) % size;
  return std::clamp(i, 0, size - 1);
}

struct Window {
  int32 columns[5];
  int32 rows[5];
  int32 xPhase;
  int32 yPhase;
};

Window WindowAt(float x, float y, int32 width, int32 height, bool wrapX, bool wrapY) {
  SamplePosition px = PositionOf(x), py = PositionOf(y);
  Window w{};
  for (int32 k = 0; k < 5; ++k) {
    w.columns[k] = TapIndex(px.centre - 2 + k, width, wrapX);
    w.rows[k] = TapIndex(py.centre - 2 + k, height, wrapY);
  }
  w.xPhase = px.phase;
  w.yPhase = py.phase;
  return w;
}

// The integer samplers: integer row sums weighted by the x table, then by
// the y table. gauss_pyramid_sample1 / gauss_pyramid_sample4 use the 2048
// table and scale the total by 2^-22; gauss_pyramid_sample64bit uses the
// 32768 table, divides each row sum by 32768 (truncating toward zero) before
// its y weight and scales the total by 2^-15.
std::vector<float> OracleInteger(const Storage& s, int32 scale, const IntImage& level, float x, float y,
                                 bool wrapX = false, bool wrapY = false) {
  const int32* table = scale == 2048 ? s.gaussPyrTable2048 : s.gaussPyrTable32768;
  Window w = WindowAt(x, y, level.width, level.height, wrapX, wrapY);
  std::vector<float> out;
  for (int32 c = 0; c < level.channels; ++c) {
    int64_t total = 0;
    for (int32 j = 0; j < 5; ++j) {
      int64_t row = 0;
      for (int32 k = 0; k < 5; ++k) row += int64_t(Tap(table, 4 - k, w.xPhase)) * level.at(w.columns[k], w.rows[j], c);
      if (scale == 32768) row /= 32768;
      total += int64_t(Tap(table, 4 - j, w.yPhase)) * row;
    }
    out.push_back(float(total) * (scale == 2048 ? 1.0f / 4194304.0f : 1.0f / 32768.0f));
  }
  return out;
}

// gauss_pyramid_sample128bit: float weights, float sums in window order.
std::vector<float> OracleFloat(const Storage& s, const FloatImage& level, float x, float y, bool wrapX = false,
                               bool wrapY = false) {
  Window w = WindowAt(x, y, level.width, level.height, wrapX, wrapY);
  auto weight = [&](int32 tap, int32 phase) { return s.gaussPyrTableFloat[tap * kFilterPhases + phase]; };
  std::vector<float> out;
  for (int32 c = 0; c < level.channels; ++c) {
    float total = 0.0f;
    for (int32 j = 0; j < 5; ++j) {
      float row = 0.0f;
      for (int32 k = 0; k < 5; ++k) row += weight(4 - k, w.xPhase) * level.at(w.columns[k], w.rows[j], c);
      total += weight(4 - j, w.yPhase) * row;
    }
    out.push_back(total);
  }
  return out;
}


// The positions of the oracle comparison on a level of width x height:
// quarter-pixel steps across the left and top edges (-4..3), across the
// first tile seam (505..520: windows that straddle column 511/512 take the
// clamped path, those inside one tile the direct one), up to and past the
// far edges, and a scatter of arbitrary positions.
std::vector<float> AxisPositions(int32 size) {
  std::vector<float> out;
  for (float v = -4.0f; v <= 3.0f; v += 0.25f) out.push_back(v);
  if (size > 520)
    for (float v = 505.0f; v <= 520.0f; v += 0.25f) out.push_back(v);
  for (float v = float(size - 1) - 4.0f; v <= float(size - 1) + 4.0f; v += 0.25f) out.push_back(v);
  return out;
}

std::vector<std::pair<float, float>> TestPositions(int32 width, int32 height, unsigned seed) {
  std::vector<std::pair<float, float>> out;
  for (float x : AxisPositions(width))
    for (float y : AxisPositions(height)) out.emplace_back(x, y);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> rx(-6.0f, float(width) + 6.0f), ry(-6.0f, float(height) + 6.0f);
  for (int i = 0; i < 3000; ++i) out.emplace_back(rx(rng), ry(rng));
  out.emplace_back(-0.7f, -0.7f);
  out.emplace_back(511.0f, 511.0f);  // centre 511: the window straddles the tile border
  out.emplace_back(510.49f, 3.0f);   // centre 510: window 508..512
  out.emplace_back(509.49f, 3.0f);   // centre 509: the last window inside the first tile
  return out;
}

::testing::AssertionResult SameSamples(const std::vector<float>& got, const std::vector<float>& want, float x,
                                       float y) {
  if (got.size() < want.size()) return ::testing::AssertionFailure() << "channel count";
  for (size_t c = 0; c < want.size(); ++c)
    if (!(BitsOf(got[c]) == BitsOf(want[c]) || (got[c] == 0.0f && want[c] == 0.0f)))
      return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") ch" << c << ": got " << got[c]
                                           << ", expected " << want[c];
  return ::testing::AssertionSuccess();
}

struct OracleCase {
  int32 kind;
  int32 width;
  int32 height;
};

// A level wider and taller than one tile (the seam at 512 in both
// directions), and a small one whose windows always clamp.
const OracleCase kOracleCases[] = {
    {kPyrGray8bit, 1030, 530},   {kPyrColor32bit, 1030, 530}, {kPyrColor64bit, 1030, 530},
    {kPyrColor128bit, 1030, 530}, {kPyrGray8bit, 7, 3},        {kPyrColor32bit, 3, 7},
    {kPyrColor64bit, 4, 4},       {kPyrColor128bit, 1, 5},
};

// Random content: bytes 0..255; kPyrColor64bit 0..32768, its full-intensity
// range (values far above it could take the implementation's 32-bit row
// sums past their range); floats 0..1 with some values outside.
void FillRandom(PyramidDescriptor* p, int32 level, unsigned seed) {
  int32 w = p->levelWidth[level], h = p->levelHeight[level];
  switch (p->pyrkind) {
    case kPyrGray8bit:
      WriteLevel(p, level, UniformIntImage(w, h, 1, 0, 255, seed));
      break;
    case kPyrColor32bit:
      WriteLevel(p, level, UniformIntImage(w, h, 4, 0, 255, seed));
      break;
    case kPyrColor64bit:
      WriteLevel(p, level, UniformIntImage(w, h, 4, 0, 32768, seed));
      break;
    case kPyrColor128bit:
      WriteLevel(p, level, UniformFloatImage(w, h, 4, -0.25f, 1.5f, seed));
      break;
    default:
      break;
  }
}

std::vector<float> OracleFor(const Storage& s, const PyramidDescriptor* p, const IntImage& ints,
                             const FloatImage& floats, float x, float y, bool wrapX, bool wrapY) {
  switch (p->pyrkind) {
    case kPyrColor64bit:
      return OracleInteger(s, 32768, ints, x, y, wrapX, wrapY);
    case kPyrColor128bit:
      return OracleFloat(s, floats, x, y, wrapX, wrapY);
    default:
      return OracleInteger(s, 2048, ints, x, y, wrapX, wrapY);
  }
}

// Every sampler equals the oracle exactly. The integer samplers have only
// one rounding (the integer total to float) which both sides share; the
// float sampler is compared bit for bit because the oracle adds in the
// order the rule lists (columns left to right within a row, rows top to
// bottom) and the implementation does the same.
TEST(PixelSamplers, MatchTheOracleAcrossSeamsAndEdges) {
  SamplerEnvironment env;
  unsigned seed = 10;
  for (const OracleCase& c : kOracleCases) {
    SCOPED_TRACE(KindName(c.kind) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
    TestPyramid pyramid(&env.globals, c.width, c.height, c.kind);
    ASSERT_TRUE(pyramid.ok());
    FillRandom(pyramid.get(), 0, seed++);
    paint_mipmap_of_pyramid(pyramid.get());
    for (int32 level : {0, 1}) {
      SCOPED_TRACE("level " + std::to_string(level));
      IntImage ints;
      FloatImage floats;
      if (c.kind == kPyrColor128bit)
        floats = ReadFloatLevel(pyramid.get(), level);
      else
        ints = ReadIntLevel(pyramid.get(), level);
      int32 failures = 0;
      for (auto [x, y] : TestPositions(pyramid->levelWidth[level], pyramid->levelHeight[level], seed++)) {
        auto result = SameSamples(SampleAnyKind(&env.globals, pyramid.get(), level, x, y),
                                  OracleFor(env.storage, pyramid.get(), ints, floats, x, y, false, false), x, y);
        if (!result && failures++ < 10) ADD_FAILURE() << result.message();
      }
      EXPECT_EQ(failures, 0);
    }
  }
}

// A flat level samples to exactly its value anywhere, inside or outside:
// every phase of the integer tables sums to exactly 2048 (32768), so the
// total is value x 2^22 (x 2^30 for kPyrColor64bit), exact in float.
TEST(PixelSamplers, FlatLevelsSampleToTheirValue) {
  SamplerEnvironment env;
  TestPyramid gray(&env.globals, 600, 40, kPyrGray8bit);
  TestPyramid colour(&env.globals, 600, 40, kPyrColor32bit);
  TestPyramid deep(&env.globals, 600, 40, kPyrColor64bit);
  ASSERT_TRUE(gray.ok() && colour.ok() && deep.ok());
  IntImage g(600, 40, 1), c(600, 40, 4), d(600, 40, 4);
  std::fill(g.values.begin(), g.values.end(), 100);
  for (size_t i = 0; i < c.values.size(); ++i) c.values[i] = int32(10 + 70 * (i % 4));  // 10, 80, 150, 220
  std::fill(d.values.begin(), d.values.end(), 32768);
  WriteLevel(gray.get(), 0, g);
  WriteLevel(colour.get(), 0, c);
  WriteLevel(deep.get(), 0, d);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> rx(-50.0f, 650.0f), ry(-20.0f, 60.0f);
  std::vector<std::pair<float, float>> positions = {{0, 0}, {-0.7f, 3}, {511, 20}, {599.9f, 39.6f}, {-1000, 1000}};
  for (int i = 0; i < 2000; ++i) positions.emplace_back(rx(rng), ry(rng));
  for (auto [x, y] : positions) {
    EXPECT_EQ(gauss_pyramid_sample1(&env.globals, gray.get(), 0, x, y), 100.0f) << x << ", " << y;
    float c1, c2, c3, c4;
    gauss_pyramid_sample4(&env.globals, colour.get(), 0, x, y, &c1, &c2, &c3, &c4);
    EXPECT_EQ(c1, 10.0f);
    EXPECT_EQ(c2, 80.0f);
    EXPECT_EQ(c3, 150.0f);
    EXPECT_EQ(c4, 220.0f);
    gauss_pyramid_sample64bit(&env.globals, deep.get(), 0, x, y, &c1, &c2, &c3, &c4);
    EXPECT_EQ(c1, 32768.0f);
    EXPECT_EQ(c2, 32768.0f);
    EXPECT_EQ(c3, 32768.0f);
    EXPECT_EQ(c4, 32768.0f);
  }
}

// A ramp (pixel value = column) samples to x plus a small shift. The 20
// sub-positions averaged into each phase run from the phase start to 19/21
// of a pixel past it instead of being centred on it, which puts every
// window's centroid 1/21 pixel (0.0476) right of the phase start; measured
// from the tables it lies in 0.0435..0.0522 (integer tables) and
// 0.0445..0.0508 (float table). A point inside a phase is filtered as the
// phase start, up to 1/128 pixel to its left, so result - x spans about
// 0.0357..0.0522 (measured over the sweeps below: 0.03566..0.05225). The
// test takes the mean, 1/21 - 1/256 = 0.0437, and allows 0.01 either way
// (half the span, 0.0083, plus float rounding of the swept x).
TEST(PixelSamplers, RampSamplesToXPlusASmallShift) {
  SamplerEnvironment env;
  constexpr float kShift = 1.0f / 21.0f - 1.0f / 256.0f;
  constexpr float kSpread = 0.01f;
  TestPyramid gray(&env.globals, 256, 8, kPyrGray8bit);
  TestPyramid wide(&env.globals, 1030, 8, kPyrColor128bit);
  ASSERT_TRUE(gray.ok() && wide.ok());
  for (int32 y = 0; y < 8; ++y) {
    for (int32 x = 0; x < 256; ++x) set_pyramid_sample_point1(x, y, gray.get(), 0, x);
    for (int32 x = 0; x < 1030; ++x) {
      float v = float(x);
      set_pyramid_sample_point128bit_floats(x, y, wide.get(), 0, v, v, v, v);
    }
  }
  float lowest = 1, highest = -1;
  auto check = [&](float x, float result) {
    float shift = result - x;
    lowest = std::min(lowest, shift);
    highest = std::max(highest, shift);
    EXPECT_NEAR(result, x + kShift, kSpread) << "x = " << x;
  };
  for (float x = 2.0f; x <= 253.0f; x += 1.0f / 200)
    check(x, gauss_pyramid_sample1(&env.globals, gray.get(), 0, x, 3.3f));
  for (float x = 500.0f; x <= 525.0f; x += 1.0f / 200) {
    float c1, c2, c3, c4;
    gauss_pyramid_sample128bit(&env.globals, wide.get(), 0, x, 3.3f, &c1, &c2, &c3, &c4);
    check(x, c1);
  }
  RecordProperty("ramp_shift_min", std::to_string(lowest));
  RecordProperty("ramp_shift_max", std::to_string(highest));
}

// x = -0.7: a = -0.2, centre pixel -1, phase trunc(0.8 x 128) = 102; the
// taps at columns -3..0 all read column 0 and the tap at column 1 reads
// column 1.
TEST(PixelSamplers, MinusPointSevenUsesCentreMinusOneAndPhase102) {
  SamplePosition pos = PositionOf(-0.7f);
  EXPECT_EQ(pos.centre, -1);
  EXPECT_EQ(pos.phase, 102);
  if (std::optional<std::string> python = FindPython()) {
    std::string script = std::string(KESMARA_SOURCE_DIR) + "/tests/tools/filter_tables.py";
    std::optional<std::string> text = RunCommand(ShellQuote(*python) + " " + ShellQuote(script) + " --phase -0.7");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("cx=-1 px=102"), std::string::npos) << *text;
  }

  SamplerEnvironment env;
  TestPyramid gray(&env.globals, 6, 6, kPyrGray8bit);
  ASSERT_TRUE(gray.ok());
  IntImage image(6, 6, 1);
  for (int32 y = 0; y < 6; ++y)
    for (int32 x = 0; x < 6; ++x) image.at(x, y) = x == 0 ? 200 : x == 1 ? 40 : 0;  // rows all alike
  WriteLevel(gray.get(), 0, image);
  // Rows alike: the result is the x filter alone, (w4 + w3 + w2 + w1) at
  // column 0 and w0 at column 1, each times 2048 from the y weights.
  const int32* t = env.storage.gaussPyrTable2048;
  int64_t row = int64_t(Tap(t, 4, 102) + Tap(t, 3, 102) + Tap(t, 2, 102) + Tap(t, 1, 102)) * 200 +
                int64_t(Tap(t, 0, 102)) * 40;
  float expected = float(row * 2048) * (1.0f / 4194304.0f);
  EXPECT_EQ(gauss_pyramid_sample1(&env.globals, gray.get(), 0, -0.7f, 2.0f), expected);
  EXPECT_EQ(gauss_pyramid_sample1(&env.globals, gray.get(), 0, -0.7f, 2.0f),
            OracleInteger(env.storage, 2048, image, -0.7f, 2.0f)[0]);
}

// A pyramid without tiles samples as 0 in every channel.
TEST(PixelSamplers, PyramidWithoutTilesSamplesZero) {
  SamplerEnvironment env;
  for (int32 kind : {kPyrGray8bit, kPyrColor32bit, kPyrColor64bit, kPyrColor128bit}) {
    SCOPED_TRACE(KindName(kind));
    TestPyramid pyramid(&env.globals, 600, 20, kind);
    ASSERT_TRUE(pyramid.ok());
    IntImage image(600, 20, ChannelsOfKind(kind));
    std::fill(image.values.begin(), image.values.end(), 90);
    if (kind == kPyrColor128bit)
      FillRandom(pyramid.get(), 0, 3);
    else
      WriteLevel(pyramid.get(), 0, image);
    DisposePyramidData(pyramid.get());
    for (auto [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {300.3f, 10.1f}, {-3, -3}, {700, 30}})
      for (float v : SampleAnyKind(&env.globals, pyramid.get(), 0, x, y)) EXPECT_EQ(v, 0.0f) << x << ", " << y;
  }
}

// kPyrEdgeWrapXY wraps both columns and rows of every tap (modulo the
// level size); kPyrEdgeWrapX wraps the columns and clamps the rows.
TEST(PixelSamplers, WrapModesWrapTheTaps) {
  SamplerEnvironment env;
  struct Case {
    int32 kind;
    int32 width;
    int32 height;
  };
  const Case cases[] = {{kPyrGray8bit, 1030, 530}, {kPyrColor32bit, 1030, 530}, {kPyrColor64bit, 1030, 530},
                        {kPyrColor128bit, 1030, 530}, {kPyrGray8bit, 9, 7},        {kPyrColor128bit, 8, 6}};
  unsigned seed = 900;
  for (uint8 mode : {uint8(kPyrEdgeWrapXY), uint8(kPyrEdgeWrapX)})
    for (const Case& c : cases) {
      SCOPED_TRACE(KindName(c.kind) + " " + std::to_string(c.width) + " x " + std::to_string(c.height) + " mode " +
                   std::to_string(mode));
      TestPyramid pyramid(&env.globals, c.width, c.height, c.kind, mode);
      ASSERT_TRUE(pyramid.ok());
      ASSERT_EQ(pyramid->edgeMode, mode);
      FillRandom(pyramid.get(), 0, seed++);
      IntImage ints;
      FloatImage floats;
      if (c.kind == kPyrColor128bit)
        floats = ReadFloatLevel(pyramid.get(), 0);
      else
        ints = ReadIntLevel(pyramid.get(), 0);
      bool wrapY = mode == kPyrEdgeWrapXY;
      int32 failures = 0;
      for (auto [x, y] : TestPositions(c.width, c.height, seed++)) {
        auto result = SameSamples(SampleAnyKind(&env.globals, pyramid.get(), 0, x, y),
                                  OracleFor(env.storage, pyramid.get(), ints, floats, x, y, true, wrapY), x, y);
        if (!result && failures++ < 10) ADD_FAILURE() << result.message();
      }
      EXPECT_EQ(failures, 0);
    }
}

}  // namespace
