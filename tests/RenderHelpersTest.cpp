// The renderer's colour, root, rotation, coverage and size helpers, against
// Python's colorsys, Rodrigues' formula, shoelace areas (tests/tools
// oracle) and the literal values they must give.
#include <gtest/gtest.h>

#include <cmath>

#include "core/NumberHelpers.h"
#include "platform/quickdraw/QDRandom.h"
#include "render/ColorHelpers.h"
#include "render/PixelCoverage.h"
#include "render/PlanetSizes.h"
#include "render/SkyGeometry.h"
#include "render/VectorMath.h"
#include "tests/support/Oracle.h"

namespace {

using nlohmann::json;

// An oracle that gives no answer is recorded as a failure without stopping the calling test, which
// gets an empty object: none of its keys exist then, so a test that must not go on asserts the key
// first.
json askGeometry(const json& request) {
  std::string why;
  std::optional<json> answer = AskOracle("geometry_reference.py", request, "", &why);
  if (!answer) ADD_FAILURE() << why;
  return answer.value_or(json::object());
}

}  // namespace

TEST(ColorHelpers, HslPairAgreesWithColorsysOverAGrid) {
  // Nine reds, five greens and six blues make 270 colours. The steps are exact binary fractions,
  // so the running sums carry no rounding: red and green end at exactly 1, blue at 0.9375.
  json rgb = json::array(), hsl = json::array();
  for (float r = 0.0f; r <= 1.0f; r += 0.125f)
    for (float g = 0.0f; g <= 1.0f; g += 0.25f)
      for (float b = 0.0f; b <= 1.0f; b += 0.1875f) rgb.push_back({r, g, b});
  json answer = askGeometry({{"hsl", rgb}});
  ASSERT_TRUE(answer.contains("hsl"));
  for (size_t i = 0; i < rgb.size(); ++i) {
    float r = rgb[i][0], g = rgb[i][1], b = rgb[i][2];
    float h, s, l;
    RGB_to_HSL(r, g, b, &h, &s, &l);
    double expectedHue = answer["hsl"][i][0];
    if (std::fabs(h - 1.0f) < 1e-6f) h = 0.0f;  // pure reds: 1.0 here, 0 in colorsys
    // A grey has no hue to compare, as with (0.75, 0.75, 0.75), so only its saturation and
    // lightness are checked.
    if (s > 0.0f) {
      EXPECT_NEAR(h, expectedHue, 1e-5) << r << " " << g << " " << b;
    }
    EXPECT_NEAR(s, double(answer["hsl"][i][1]), 1e-5) << r << " " << g << " " << b;
    EXPECT_NEAR(l, double(answer["hsl"][i][2]), 1e-6);
    // The way back starts from the renderer's own results, with the hue of pure reds already set
    // to 0, so both converters are given the same triple.
    hsl.push_back({h, s, l});
  }
  json back = askGeometry({{"rgb", hsl}});
  for (size_t i = 0; i < hsl.size(); ++i) {
    float r = 0, g = 0, b = 0;
    HSL_to_RGB(hsl[i][0], hsl[i][1], hsl[i][2], &r, &g, &b);
    EXPECT_NEAR(r, double(back["rgb"][i][0]), 1e-5);
    EXPECT_NEAR(g, double(back["rgb"][i][1]), 1e-5);
    EXPECT_NEAR(b, double(back["rgb"][i][2]), 1e-5);
  }
}

TEST(ColorHelpers, LiteralCases) {
  // The values start outside the valid range, so the zeros expected for black can only come from
  // the call.
  float h = -1, s = -1, l = -1;
  RGB_to_HSL(0, 0, 0, &h, &s, &l);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(l, 0.0f);
  RGB_to_HSL(1, 0, 0, &h, &s, &l);
  EXPECT_NEAR(h, 1.0f, 1e-6f);
  EXPECT_EQ(s, 1.0f);
  EXPECT_EQ(l, 0.5f);
  // Hues 1 and 0 are the same point on the colour circle. The comparison is exact, so the top of
  // the hue range has to take the very same path as the bottom, not merely land close to it.
  float a[3], b[3];
  HSL_to_RGB(1.0f, 0.7f, 0.4f, &a[0], &a[1], &a[2]);
  HSL_to_RGB(0.0f, 0.7f, 0.4f, &b[0], &b[1], &b[2]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], b[i]);
  // 9 cannot be a colour component, so finding it afterwards shows that the call left the output
  // alone.
  float untouched[3] = {9, 9, 9};
  HSL_to_RGB(-0.2f, 0.5f, 0.5f, &untouched[0], &untouched[1], &untouched[2]);
  EXPECT_EQ(untouched[0], 9.0f) << "a negative sector writes nothing";

  // Perceived brightness: each hue is pure at its own luma, black at 0.
  float pure[3];
  Kyoto_HSL_to_RGB(0.0f, 1.0f, 0.28f, &pure[0], &pure[1], &pure[2], 0);
  EXPECT_NEAR(pure[0], 1.0f, 1e-6f);
  EXPECT_NEAR(pure[1], 0.0f, 1e-6f);
  Kyoto_HSL_to_RGB(0.3f, 1.0f, 0.0f, &pure[0], &pure[1], &pure[2], 0);
  EXPECT_EQ(pure[0] + pure[1] + pure[2], 0.0f);
}

// Channels above the maximum are not just cut off: a red of 510 ends at 255 while green and blue
// both rise from 0 to 153, which pales the colour. Negative channels become 0 and leave the others
// as they were.
TEST(ColorHelpers, CorralBrightnessClipsTowardWhite) {
  struct Case {
    int32 in[3];
    int32 out[3];
  } cases[] = {
      {{255, 128, 0}, {255, 128, 0}},
      {{510, 0, 0}, {255, 153, 153}},
      {{-40, 10, 20}, {0, 10, 20}},
      {{1000, 1000, 1000}, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    // The call changes its arguments in place, so it works on copies and the case's input is still
    // there for the failure message.
    int32 r = c.in[0], g = c.in[1], b = c.in[2];
    CorralBrightnessMAXIMUM(&r, &g, &b, 255.0f, 1.0f / 255.0f);
    EXPECT_EQ(r, c.out[0]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
    EXPECT_EQ(g, c.out[1]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
    EXPECT_EQ(b, c.out[2]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
  }
}

TEST(ColorHelpers, RandomColoursTakeTheRandomLowByteAsHighByte) {
  SetQDGlobalsRandomSeed(1234);
  // A braced list is evaluated from left to right, so expected[0] is the first draw after the
  // seed, which has to become red. Setting the seed again makes RandomizeColor see the same three
  // draws; a draw of 0x1234 gives 0x3400.
  int16 expected[3] = {QDRandom(), QDRandom(), QDRandom()};
  SetQDGlobalsRandomSeed(1234);
  RGBColor colour;
  RandomizeColor(&colour);
  EXPECT_EQ(colour.red, uint16((expected[0] & 255) << 8));
  EXPECT_EQ(colour.green, uint16((expected[1] & 255) << 8));
  EXPECT_EQ(colour.blue, uint16((expected[2] & 255) << 8));

  SetQDGlobalsRandomSeed(1234);
  RandomizeAndMuteColor(&colour, 256);
  // At 256 the colour is fully grey, at 0 it keeps its random channels. The weights add up to 255,
  // not 256, so three channels of 0xFF00 (65280) give a grey of 65025; weights summing to 256
  // would fail here.
  int32 grey = (77 * ((expected[0] & 255) << 8) + 150 * ((expected[1] & 255) << 8) + 28 * ((expected[2] & 255) << 8)) >> 8;
  EXPECT_EQ(colour.red, grey);
  EXPECT_EQ(colour.green, grey);
  EXPECT_EQ(colour.blue, grey);
  // Each call draws afresh, so the seed has to be set again before the next one for expected to
  // hold.
  SetQDGlobalsRandomSeed(1234);
  RandomizeAndMuteColor(&colour, 0);
  EXPECT_EQ(colour.red, uint16((expected[0] & 255) << 8));
}

TEST(VectorMath, FastRootsAndNormalisation) {
  EXPECT_NEAR(InvSqrtQuakey(1.0f), 1.0f, 1e-5f);
  // The root of zero has to stay finite: zero times a huge number is still 0, while zero times
  // infinity would be NaN.
  float atZero = InvSqrtQuakey(0.0f);
  EXPECT_TRUE(std::isfinite(atZero));
  EXPECT_GT(atZero, 1e10f);
  // The tolerance grows with the root, so it is a relative error of 1e-5 for small and large
  // inputs alike.
  for (float x : {0.01f, 0.5f, 2.0f, 1000.0f}) EXPECT_NEAR(SqrtQuakeyFloat(x), std::sqrt(x), std::sqrt(x) * 1e-5f);
  float zero[3] = {0, 0, 0};
  normalize3(zero);
  EXPECT_EQ(zero[0] + zero[1] + zero[2], 0.0f);
  // The two normalisers treat a vector without length differently: normalize3 leaves zeros,
  // NormalizeVector answers with z = 1, and does so for NaN input as well.
  float v[3] = {0, 0, 0};
  NormalizeVector(v);
  EXPECT_EQ(v[2], 1.0f);
  float nan[3] = {NAN, 0, 0};
  NormalizeVector(nan);
  EXPECT_EQ(nan[2], 1.0f);
  // This vector is 0.003 long, with a squared length of 9e-6. It still has a direction and must be
  // scaled to length 1, not replaced as the zero vector is.
  float tiny[3] = {0.001f, 0.002f, -0.002f};
  NormalizeVector(tiny);
  EXPECT_NEAR(Dot3(tiny, tiny), 1.0f, 1e-6f);
}

TEST(VectorMath, AxisAngleMatrixAgreesWithRodrigues) {
  json request = json::array();
  // Each row is an axis followed by its angle in radians. The axes have length 1, for example
  // 0.48² + 0.6² + 0.64² = 1; the angles include a negative one, one close to half a turn and a
  // very small one.
  float axes[][4] = {{0, 0, 1, 0.7f}, {1, 0, 0, -2.0f}, {0.6f, 0.8f, 0, 1.2f}, {0.48f, -0.6f, 0.64f, 3.0f},
                     {-0.36f, 0.48f, 0.8f, 0.01f}};
  for (auto& a : axes) request.push_back({a[0], a[1], a[2], a[3]});
  json answer = askGeometry({{"rodrigues", request}});
  for (size_t k = 0; k < std::size(axes); ++k) {
    Matrix3x4 m;
    MatrixFromAxisAngle(axes[k], axes[k][3], m);
    // Only the 3 x 3 rotation is compared; the fourth column is left out.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], double(answer["rodrigues"][k][i][j]), 2e-6) << k;
  }
  // A row vector times the matrix turns by -angle: (1, 0, 0) about z by 90 degrees goes to (0, -1, 0).
  float z[3] = {0, 0, 1}, x[3] = {1, 0, 0}, turned[3];
  Matrix3x4 quarter;
  MatrixFromAxisAngle(z, 1.5707963f, quarter);
  MultiplyRowVectorBy3x3(x, quarter, turned);
  EXPECT_NEAR(turned[0], 0.0f, 1e-6f);
  EXPECT_NEAR(turned[1], -1.0f, 1e-6f);
}

TEST(PixelCoverage, AllSixteenCasesMatchShoelaceAreas) {
  json cells = json::array();
  // Every case at a few spreads of values around the threshold 0.3.
  const float low[] = {0.1f, -0.5f, 0.25f}, high[] = {0.9f, 0.4f, 1.7f};
  // Bit n of the case number puts corner n above the threshold. The highs and lows are picked with
  // different strides so that the corners differ: case 5 with spread 0 gives 0.9, 0.25, 1.7, 0.1.
  for (int cellCase = 0; cellCase < 16; ++cellCase)
    for (int spread = 0; spread < 3; ++spread) {
      json cell = json::array();
      for (int corner = 0; corner < 4; ++corner)
        cell.push_back((cellCase >> corner) & 1 ? high[(spread + corner) % 3] : low[(spread + 2 * corner) % 3]);
      cell.push_back(0.3f);
      cells.push_back(cell);
    }
  json answer = askGeometry({{"coverage", cells}});
  for (size_t i = 0; i < cells.size(); ++i) {
    // Starts at a value that is no case, so the call has to write it. Three cells in a row share a
    // case, which makes i / 3 the expected number: cells 15 to 17 are case 5.
    int32 cellCase = -1;
    float got = pixelcoverage2(cells[i][0], cells[i][1], cells[i][2], cells[i][3], cells[i][4], &cellCase);
    EXPECT_EQ(cellCase, int32(i / 3));
    EXPECT_NEAR(got, double(answer["coverage"][i]), 1e-5) << "case " << i / 3 << " cell " << cells[i].dump();
  }
}

TEST(PixelCoverage, LiteralCasesAndMissingCorners) {
  EXPECT_EQ(pixelcoverage(1, 1, 1, 1, 0.5f), 1.0f);
  EXPECT_EQ(pixelcoverage(0, 0, 0, 0, 0.5f), 0.0f);
  // With one corner at 1 and the rest at 0, the 0.5 line crosses two edges at their middles and
  // cuts off a triangle of 0.5 * 0.5 / 2 = 0.125.
  EXPECT_FLOAT_EQ(pixelcoverage(1, 0, 0, 0, 0.5f), 0.125f);
  // Missing corners take the lower-right value plus a hair: a lone corner
  // above the threshold covers the whole pixel.
  EXPECT_EQ(pixelcoverage(kNoNeighbourValue, kNoNeighbourValue, kNoNeighbourValue, 0.6f, 0.5f), 1.0f);
  // The hair added to the substitutes is too small to lift 0.4 over 0.5, so missing corners alone
  // cover nothing.
  EXPECT_EQ(pixelcoverage(kNoNeighbourValue, kNoNeighbourValue, kNoNeighbourValue, 0.4f, 0.5f), 0.0f);
}

TEST(SkyGeometry, LinesAndSpheres) {
  // The line runs through the origin along d. t counts in lengths of d, not in units of distance:
  // the nearest point (0, 2, 0) is at t = 1, where a normalised direction would give 2.
  float p[3] = {1, 2, 0}, d[3] = {0, 2, 0}, nearest[3], t;
  EXPECT_NEAR(DistanceFromPointToLine(p, d, nearest, &t), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(t, 1.0f);
  EXPECT_FLOAT_EQ(nearest[1], 2.0f);

  float centre[3] = {0, 0, 0}, point[3], zLow;
  // On the unit sphere, x = 0.6 gives z = ±sqrt(1 - 0.36) = ±0.8, the near value in point and the
  // far one in zLow.
  float through[3] = {0.6f, 0, 0};
  FindCylinderZfromNearest(through, centre, point, &zLow);
  EXPECT_NEAR(point[2], 0.8f, 1e-5f);
  EXPECT_NEAR(zLow, -0.8f, 1e-5f);
  // At 1.5 the root would be taken of 1 - 2.25, a negative number; a miss has to give zeros
  // instead of NaN.
  float miss[3] = {1.5f, 0, 0};
  FindCylinderZfromNearest(miss, centre, point, &zLow);
  EXPECT_EQ(point[2], 0.0f);
  EXPECT_EQ(zLow, 0.0f);

  // From the centre toward the light: leaves the unit sphere at the top.
  float from[3] = {0, 0, 0}, up[3] = {0, 1, 0}, out[3];
  SkiesAbove(from, up, out);
  EXPECT_NEAR(out[1], 1.0f, 1e-4f);
  // A ray that passes the sphere by gives (1, 0, 0).
  float beside[3] = {2, 0, 0}, across[3] = {-2, 1, 0};
  SkiesAbove(beside, across, out);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 0.0f);
}

TEST(PlanetSizes, RadiusFromSizeAndImage) {
  // The size is a percentage whose square scales the image's shorter side: 600 * 0.65² = 253.5,
  // cut to 253. At 100 the radius is the whole 400, and a size of 0 is raised to 1.
  EXPECT_EQ(KesmaAdjustedSunRadius(65, 800, 600), 253);
  EXPECT_EQ(KesmaAdjustedSunRadius(0, 800, 600), 1);
  EXPECT_EQ(KesmaAdjustedSunRadius(100, 1000, 400), 400);
  // Sizes from files can be anything: no overflow, at least 1.
  EXPECT_GT(KesmaAdjustedSunRadius(2000000000, 800, 600), 0);
  EXPECT_EQ(KesmaAdjustedSunRadius(-50, 800, 600), 150);  // the size is squared
}

// Fractions are dropped toward zero, so -2.9 gives -2 and not -3. Converting NaN or a double
// beyond the int32 range directly is undefined in C++, hence the fixed results for those.
TEST(NumberHelpers, SaturatingTruncate) {
  EXPECT_EQ(SaturatingTruncate(2.9), 2);
  EXPECT_EQ(SaturatingTruncate(-2.9), -2);
  EXPECT_EQ(SaturatingTruncate(1e300), INT32_MAX);
  EXPECT_EQ(SaturatingTruncate(-1e300), INT32_MIN);
  EXPECT_EQ(SaturatingTruncate(NAN), 0);
}
