// The in-memory JPEG codec and its markers, judged by the standard tools:
// djpeg decodes what we write and reports its tables and sampling, a
// Python marker walker and exiftool read the markers, and our decoder is
// compared with djpeg on fixtures made by cjpeg.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "files/HomePage.h"
#include "files/IptcExif.h"
#include "files/JpegCodec.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/Oracle.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"

namespace {

// The decile-8 tables, transcribed separately from the codec's own.
constexpr int kLuma8[64] = {2, 2, 2, 2, 3, 4,  5,  6,  2, 2, 2, 2, 3,  4,  5,  6,  2, 2, 2, 2, 4,  5,
                            7, 9, 2, 2, 2, 4, 5, 7,  9,  12, 3, 3, 4, 5, 8,  13, 12, 12, 4, 4, 5, 7,
                            13, 12, 12, 12, 5, 5, 7, 9, 12, 12, 12, 12, 6, 6, 9, 12, 12, 12, 12, 12};
// Stored row by row to match djpeg's trace, so kChroma8[10] is row 1, column 2, with the value 6.
// Both tables belong to decile 8 and are compared for quality 80 alone.
constexpr int kChroma8[64] = {3,  3,  5,  9,  10, 15, 15, 15, 3,  4,  6,  13, 14, 12, 12, 12,
                              5,  6,  9,  14, 12, 12, 12, 12, 9,  13, 14, 12, 12, 12, 12, 12,
                              10, 14, 12, 12, 12, 12, 12, 12, 15, 12, 12, 12, 12, 12, 12, 12,
                              15, 12, 12, 12, 12, 12, 12, 12, 15, 12, 12, 12, 12, 12, 12, 12};

// Shared ground for the codec tests: a picture becomes a pyramid, compress turns that into a
// stream, save puts it in the scratch folder, and djpeg or markersOf reads the file back with
// outside tools. The fixture owns the pyramids until TearDown.
class JpegCodec : public ::testing::Test {
 protected:
  // A kPyrColor32bit pyramid holding picture.
  PyramidDescriptor* colourPyramid(const Picture& picture) {
    PyramidDescriptor* p = newPyramid(picture.width, picture.height, kPyrColor32bit);
    WriteRGB(p, picture);
    return p;
  }
  PyramidDescriptor* newPyramid(int32 width, int32 height, int32 kind) {
    // The descriptor lives on the heap, so the pointer handed out stays valid when later calls
    // make the vector grow. A failed allocation is recorded as a test failure, but the descriptor
    // is still returned.
    pyramids_.emplace_back(std::make_unique<PyramidDescriptor>());
    PyramidDescriptor* p = pyramids_.back().get();
    InitPyramidProcs(p, instance_.g());
    EXPECT_TRUE(TryToAllocatePyramid_new(p, width, height, kind, kPyrEdgeClamp));
    return p;
  }
  // Compresses the pyramid's level 0; the stream, empty when the codec failed.
  std::vector<uint8_t> compress(const PyramidDescriptor* p, int16 quality, size_t capacity = 0,
                                const std::vector<uint8_t>& icc = {}, TIPTCThing* iptc = nullptr,
                                TEXIFThing* exif = nullptr, int* result = nullptr) {
    JpegMarkerContext markers{icc.empty() ? nullptr : icc.data(), uint32(icc.size()), iptc, exif};
    // A capacity of 0 asks for the codec's own estimate, made from the same profile and blocks
    // that go to CompressJPEG below; a test that wants a block too small passes its own number.
    if (capacity == 0) capacity = JpegBlockCapacity(p->levelWidth[0], p->levelHeight[0], &markers);
    std::vector<uint8_t> block(capacity);
    // The rectangle takes the height before the width; swapping them would go unnoticed with
    // square pictures but not with the 64 x 48 one.
    Rect rect{0, 0, int16(p->levelHeight[0]), int16(p->levelWidth[0])};
    // Starts at -1, so that the zero expected after a failure has to come from the codec.
    int32 count = -1;
    int r = CompressJPEG(p, &rect, block.data(), int32(capacity), quality, 0, &count, uint32(icc.size()),
                         icc.empty() ? nullptr : icc.data(), iptc, exif);
    if (result) *result = r;
    block.resize(r == kJpegDone ? size_t(count) : 0);
    if (r != kJpegDone) {
      EXPECT_EQ(count, 0) << "a failed compression must report no bytes";
    }
    return block;
  }
  std::string save(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteBytes(folder_.pathOf(name), bytes);
    return folder_.pathOf(name);
  }
  // Decodes to a file next to the input and reads that; nullopt means the tool failed. Without
  // options a grey JPEG comes back with one channel, which the decoding helpers rely on.
  std::optional<Picture> djpeg(const std::string& path, const std::string& options = "") {
    std::string out = path + ".pnm";
    if (!RunTool("djpeg", options + " -outfile " + ShellQuote(out) + " " + ShellQuote(path))) return std::nullopt;
    return ReadPnm(out);
  }
  // When iccOut is given, the script also gets a path for the embedded profile, which the caller
  // reads after this returns. If the script fails, the test is marked failed and the result is an
  // empty object.
  nlohmann::json markersOf(const std::string& path, const std::string& iccOut = "") {
    std::string why;
    nlohmann::json request{{"path", path}};
    if (!iccOut.empty()) request["icc_out"] = iccOut;
    auto answer = AskOracle("jpeg_markers.py", request, "", &why);
    EXPECT_TRUE(answer) << why;
    return answer ? *answer : nlohmann::json{};
  }
  // Takes the leading markers and stops early if there are fewer, so a short stream shows up as a
  // mismatch in the caller's comparison and not as an index past the end.
  static std::vector<std::string> codes(const nlohmann::json& markers, size_t count) {
    std::vector<std::string> list;
    for (size_t i = 0; i < count && i < markers["markers"].size(); ++i) list.push_back(markers["markers"][i]["code"]);
    return list;
  }

  PreviewInstance instance_;
  ScratchFolder folder_;
  std::vector<std::unique_ptr<PyramidDescriptor>> pyramids_;

  // Runs before the members are destroyed, so instance_, whose globals the pyramids were
  // initialised with, still exists while their data is released.
  void TearDown() override {
    for (auto& p : pyramids_) DisposePyramidData(p.get());
  }
};

TEST_F(JpegCodec, ThumbnailDecodesWithDjpegCloseToTheSource) {
  Picture source = TestPicture(128, 128);
  std::vector<uint8_t> jpeg = compress(colourPyramid(source), 80);
  ASSERT_FALSE(jpeg.empty());
  auto decoded = djpeg(save("thumb.jpg", jpeg), "-ppm");
  ASSERT_TRUE(decoded) << "djpeg (libjpeg-turbo-progs) is needed";
  EXPECT_EQ(decoded->width, 128);
  // For 8-bit samples 40 dB is a mean squared error of 255 * 255 / 10000, about 6.5, or roughly
  // 2.5 levels, which leaves room above the expected error.
  EXPECT_EQ(decoded->height, 128);
  // Decile-8 steps are 2..15, so a smooth picture comes back within ~1 level.
  EXPECT_GT(Psnr(*decoded, source), 40.0);
}

// djpeg's trace lists each table in natural order, eight values a line, and
// each component's sampling factors.
struct TraceCase {
  // Passed to the codec as it stands, so it may lie outside 0 to 99 to test the clamping.
  int16 quality;
  const char* sampling;   // of component 1 (luma)
  const char* lumaRow0;   // first row of luma table 0 in the trace
  const char* why;
};

// Collects the numbers of the eight lines after the table's header, each followed by one space, so
// the column padding of the trace does not matter. An absent table gives an empty string, which
// fails the comparison in the caller.
std::string tableRowsOf(const std::string& trace, int table) {
  std::string header = "Define Quantization Table " + std::to_string(table);
  size_t at = trace.find(header);
  if (at == std::string::npos) return "";
  std::string rows;
  size_t line = trace.find('\n', at);
  for (int r = 0; r < 8 && line != std::string::npos; ++r) {
    size_t next = trace.find('\n', line + 1);
    // On a last line without a newline, next is npos and the length becomes huge; substr cuts it
    // at the end of the text, and the loop then stops.
    std::string text = trace.substr(line + 1, next - line - 1);
    std::istringstream numbers(text);
    int v;
    while (numbers >> v) rows += std::to_string(v) + " ";
    line = next;
  }
  return rows;
}

// Writes the same form as tableRowsOf, trailing space included, so the two strings can be compared
// directly.
std::string spaced(const int* values, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(values[i]) + " ";
  return text;
}

TEST_F(JpegCodec, DjpegReportsThePluginTablesAndSamplingByDecile) {
  const TraceCase cases[] = {
      {80, "1hx1v", "2 2 2 2 3 4 5 6 ", "quality 80: decile 8, no chroma subsampling"},
      {120, "1hx1v", "1 1 1 1 2 2 2 3 ", "above 99 behaves as 99: decile 9"},
      {-5, "2hx2v", "20 17 26 41 51 39 34 17 ", "negative behaves as 0: decile 0, 2 x 2 luma"},
  };
  Picture source = TestPicture(64, 48);
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = save("q" + std::to_string(c.quality) + ".jpg", compress(colourPyramid(source), c.quality));
    // djpeg prints its trace on the error stream, hence the redirection, and the repeated -verbose
    // is what makes it list the table values. The decoded picture is thrown away.
    auto trace = RunTool("djpeg", "-verbose -verbose -outfile /dev/null " + ShellQuote(path) + " 2>&1");
    ASSERT_TRUE(trace) << "djpeg is needed";
    EXPECT_NE(trace->find("Component 1: " + std::string(c.sampling)), std::string::npos) << *trace;
    // The chroma factors stay 1 x 1 in all cases; subsampling comes from raising luma to 2 x 2,
    // which leaves one chroma sample for four luma samples.
    EXPECT_NE(trace->find("Component 2: 1hx1v"), std::string::npos);
    EXPECT_NE(trace->find("Component 3: 1hx1v"), std::string::npos);
    EXPECT_EQ(tableRowsOf(*trace, 0).substr(0, std::strlen(c.lumaRow0)), c.lumaRow0);
    if (c.quality == 80) {
      EXPECT_EQ(tableRowsOf(*trace, 0), spaced(kLuma8, 64));
      EXPECT_EQ(tableRowsOf(*trace, 1), spaced(kChroma8, 64));
    }
  }
}

TEST_F(JpegCodec, WritesCommentExifIccAndIptcInOrderAndExiftoolReadsThem) {
  TIPTCThing iptc;
  InitIPTC(&iptc);
  AddIPTCKeyword(&iptc, "lit map");
  // The JPEG forms are built here because the marker payload has to begin with its identifying
  // prefix, which the checks on app13 and app1 look for.
  ASSERT_GT(build_IPTC_resource(&iptc, true, false), 0);
  TEXIFThing exif;
  InitEXIF(&exif);
  ASSERT_GT(build_EXIF_resource(&exif, true, false), 0);
  std::vector<uint8_t> icc(140 * 1024);
  // A varying pattern makes a lost or misplaced piece of the profile visible, which a constant
  // fill could hide.
  for (size_t i = 0; i < icc.size(); ++i) icc[i] = uint8_t((i * 7919) >> 5);
  std::vector<uint8_t> jpeg = compress(colourPyramid(TestPicture(128, 128)), 80, 0, icc, &iptc, &exif);
  // The stream is complete by now and holds the metadata itself, so both blocks can go before the
  // file is examined.
  dispose_IPTC_resource_memory(&iptc, 0);
  dispose_EXIF_resource_memory(&exif, 0);
  ASSERT_FALSE(jpeg.empty()) << "the block is sized for the profile and the blocks";
  std::string path = save("tagged.jpg", jpeg);

  nlohmann::json m = markersOf(path, folder_.pathOf("icc.out"));
  // Start of image, JFIF header, comment, Exif, three profile pieces, IPTC. An ICC marker carries
  // at most 65533 - 14 = 65519 profile bytes, so 143360 bytes need three: two full ones and 12322
  // in the last.
  std::vector<std::string> expected = {"D8", "E0", "FE", "E1", "E2", "E2", "E2", "ED"};
  EXPECT_EQ(codes(m, 8), expected);
  // A marker's length counts its own two bytes, and the comment is stored with its NUL, hence the
  // 3.
  EXPECT_EQ(m["markers"][2]["length"], std::strlen(kHomePageURL) + 3);
  EXPECT_EQ(m["comment"], std::string(kHomePageURL) + std::string(1, '\0'));
  // The payloads come as hex text, two digits a byte: 12 digits cover the six-byte prefix here and
  // 28 the fourteen-byte one below.
  EXPECT_EQ(m["app1"].get<std::string>().substr(0, 12), "457869660000");  // "Exif", NUL, NUL
  EXPECT_EQ(m["app13"].get<std::string>().substr(0, 28), "50686f746f73686f7020332e3000");  // "Photoshop 3.0", NUL
  EXPECT_EQ(ReadAllBytes(folder_.pathOf("icc.out")), icc) << "the 140 KB profile comes back whole";

  auto tags = RunTool("exiftool", "-j -Comment -Software -Keywords -Source -Caption-Abstract -DateCreated " +
                                      ShellQuote(path));
  ASSERT_TRUE(tags) << "exiftool (libimage-exiftool-perl) is needed";
  // exiftool prints an array with one object for each file, so the first element describes this
  // picture.
  auto json = nlohmann::json::parse(*tags)[0];
  EXPECT_EQ(json["Comment"], kHomePageURL);
  EXPECT_EQ(json["Software"], "Kesmara");
  EXPECT_EQ(json["Source"], kHomePageURL);
  EXPECT_EQ(json["Caption-Abstract"], "Made with Kesmara");
  // The built-in keyword comes before the added one. With two keywords exiftool reports a list.
  EXPECT_EQ(json["Keywords"], nlohmann::json({"Kesmara", "lit map"}));
  EXPECT_TRUE(json.contains("DateCreated"));
  EXPECT_TRUE(djpeg(path, "-ppm"));
}

TEST_F(JpegCodec, PlainThumbnailHasOnlyTheCommentBeforeTheTables) {
  std::string path = save("plain.jpg", compress(colourPyramid(TestPicture(32, 32)), 80));
  nlohmann::json m = markersOf(path);
  // A quantization table directly after the comment shows that no Exif, profile or IPTC marker was
  // written for absent metadata.
  EXPECT_EQ(codes(m, 4), (std::vector<std::string>{"D8", "E0", "FE", "DB"}));
}

// A block of exactly the largest marker payload goes in; one byte more is left out.
TEST_F(JpegCodec, MetadataBlocksAboveTheMarkerLimitAreLeftOut) {
  struct Case {
    int32 size;
    bool written;
  } cases[] = {{65533, true}, {65534, false}};
  // The size limit concerns the metadata alone, so one small pyramid serves both cases.
  PyramidDescriptor* p = colourPyramid(TestPicture(16, 16));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> block(size_t(c.size), 0x20);
    std::memcpy(block.data(), "Exif\0\0", 6);
    // The same bytes serve as both blocks, filled in by hand rather than built, so their size can
    // be set exactly. The third field points just past the block's end.
    TEXIFThing exif{c.size, block.data(), block.data() + c.size};
    TIPTCThing iptc{};
    iptc.count = c.size;
    iptc.buffer = block.data();
    std::vector<uint8_t> jpeg = compress(p, 80, 0, {}, &iptc, &exif);
    nlohmann::json m = markersOf(save("limit.jpg", jpeg));
    std::vector<std::string> expected = {"D8", "E0", "FE", "DB"};
    // When the blocks are left out, the table marker moves up to fourth place, so the four codes
    // prove that neither block was written.
    if (c.written) expected = {"D8", "E0", "FE", "E1", "ED"};
    EXPECT_EQ(codes(m, expected.size()), expected);
    if (c.written) {
      // The length field is 16 bits wide and includes itself: 65533 + 2 = 65535 is the largest
      // value it can hold, which is why one byte more cannot be written.
      EXPECT_EQ(m["markers"][3]["length"], 65535);
    }
  }
}

TEST_F(JpegCodec, ABlockTooSmallFailsWithNoBytesCounted) {
  PyramidDescriptor* p = colourPyramid(TestPicture(128, 128));
  std::vector<uint8_t> icc(140 * 1024, 0x5A);
  int result = kJpegDone;
  // Six bytes a pixel alone cannot hold a 140 KB profile.
  EXPECT_TRUE(compress(p, 80, 128 * 128 * 6, icc, nullptr, nullptr, &result).empty());
  EXPECT_EQ(result, kJpegLibraryFailed);
  // The second case has no metadata: 100 bytes are too few for the picture's own headers and
  // tables, so the failure does not depend on the profile.
  EXPECT_TRUE(compress(p, 80, 100, {}, nullptr, nullptr, &result).empty());
  EXPECT_EQ(result, kJpegLibraryFailed);
  Rect rect{0, 0, 16, 16};
  uint8 block[16];
  // An arbitrary value that shows whether the call wrote to the count. The null pyramid is
  // reported before the count is touched, while a failure during compression sets it to 0.
  int32 count = 7;
  EXPECT_EQ(CompressJPEG(nullptr, &rect, block, 16, 80, 0, &count, 0, nullptr, nullptr, nullptr), kJpegNoPicture);
  EXPECT_EQ(count, 7) << "a null pyramid leaves the count alone";
}

TEST_F(JpegCodec, SmallPicturesGrowTo16RepeatingTheirLastColumnAndRow) {
  Picture source{10, 10, 3, std::vector<uint8_t>(300, 40)};
  // The index is (y * 10 + 9) * 3 for the red byte of column 9; the next loop uses (90 + x) * 3 +
  // 2, the blue byte of row 9.
  for (int32 y = 0; y < 10; ++y) source.bytes[(size_t(y) * 10 + 9) * 3] = 230;  // last column red
  for (int32 x = 0; x < 10; ++x) source.bytes[(90 + size_t(x)) * 3 + 2] = 230;  // last row blue
  auto decoded = djpeg(save("ten.jpg", compress(colourPyramid(source), 80)), "-ppm");
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->width, 16);
  ASSERT_EQ(decoded->height, 16);
  // Columns and rows 10 to 15 are the added ones. The other coordinate stays at 4, far from the
  // second coloured edge, and quality 80 keeps the chroma at full resolution, so the colour is not
  // spread by subsampling.
  for (int32 i = 11; i < 16; ++i) {  // away from the edges the DCT blurs
    EXPECT_NEAR(decoded->at(i, 4, 0), 230, 8) << "column " << i;
    EXPECT_NEAR(decoded->at(4, i, 2), 230, 8) << "row " << i;
  }
}

// ---- Decoding --------------------------------------------------------------

struct Fixture {
  // Also the base name of the files that fixture writes, so the names must differ within a test.
  const char* name;
  const char* cjpegOptions;
};
// Some tests take the last entry as kFixtures[2], the one with three channels and no chroma
// subsampling, so the order matters.
constexpr Fixture kFixtures[] = {
    {"grey", "-grayscale"}, {"420", "-sample 2x2"}, {"444", "-sample 1x1"}};

class JpegDecoding : public JpegCodec {
 protected:
  // A cjpeg fixture of a 61 x 47 picture, and djpeg's own decoding of it.
  std::vector<uint8_t> fixture(const Fixture& f, Picture* reference, const Picture& source) {
    // The source goes through cjpeg once, and both decoders then read the same file. Comparing
    // with djpeg's output and not with the source removes the compression loss, so the tests can
    // demand equal pixels.
    std::string ppm = folder_.pathOf(std::string(f.name) + ".ppm"), jpg = folder_.pathOf(std::string(f.name) + ".jpg");
    WritePpm(ppm, source);
    EXPECT_TRUE(RunTool("cjpeg", std::string(f.cjpegOptions) + " -quality 85 -outfile " + ShellQuote(jpg) + " " +
                                     ShellQuote(ppm)))
        << "cjpeg (libjpeg-turbo-progs) is needed";
    auto decoded = djpeg(jpg);
    EXPECT_TRUE(decoded);
    if (decoded) *reference = *decoded;
    return ReadAllBytes(jpg);
  }
};

// The reference's red, green and blue at a point (a grey picture's one
// channel standing for all three).
void referenceRgb(const Picture& reference, int32 x, int32 y, int32 rgb[3]) {
  rgb[0] = reference.at(x, y, 0);
  // With three channels this picks index 1; with one channel 1 - 2 is negative and it picks 0, as
  // the blue line below also does.
  rgb[1] = reference.at(x, y, reference.channels - 2 > 0 ? 1 : 0);
  rgb[2] = reference.at(x, y, reference.channels - 1);
}

// Pixels of a colour pyramid's level 0, in the width x height corner, that
// are not the reference's colour at full alpha.
int colourMismatches(const Picture& reference, PyramidDescriptor* colour, int32 width, int32 height) {
  int mismatches = 0;
  for (int32 y = 0; y < height; ++y)
    for (int32 x = 0; x < width; ++x) {
      int32 rgb[3], c[4];
      referenceRgb(reference, x, y, rgb);
      get_pyramid_sample_point4call(x, y, colour, 0, &c[0], &c[1], &c[2], &c[3]);
      // A pixel counts once however many of its channels differ, so the result is a number of
      // pixels.
      mismatches += c[0] != rgb[0] || c[1] != rgb[1] || c[2] != rgb[2] || c[3] != 255;
    }
  return mismatches;
}

// Pixels of a grey pyramid's level 0, in the width x height corner, that are
// not the reference's luma (a grey reference's own value).
int greyMismatches(const Picture& reference, PyramidDescriptor* grey, int32 width, int32 height) {
  int mismatches = 0;
  for (int32 y = 0; y < height; ++y)
    for (int32 x = 0; x < width; ++x) {
      int32 rgb[3];
      referenceRgb(reference, x, y, rgb);
      // The weights add up to 255, not 256, and the shift cuts off the fraction: pure red gives 77
      // * 255 = 19635, and 19635 >> 8 is 76. A grey reference skips the weighting, since its value
      // is taken over unchanged.
      int32 expected = reference.channels == 1 ? rgb[0] : (77 * rgb[0] + 150 * rgb[1] + 28 * rgb[2]) >> 8;
      mismatches += get_pyramid_sample_point1(x, y, grey, 0) != expected;
    }
  return mismatches;
}

TEST_F(JpegDecoding, EqualsDjpegOnCjpegFixturesIntoBothPyramidKinds) {
  Picture source = TestPicture(61, 47);
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    Picture reference;
    std::vector<uint8_t> jpeg = fixture(f, &reference, source);
    ASSERT_FALSE(jpeg.empty());
    PyramidDescriptor* colour = newPyramid(61, 47, kPyrColor32bit);
    PyramidDescriptor* grey = newPyramid(61, 47, kPyrGray8bit);
    ASSERT_EQ(DecompressJPEG(colour, jpeg.data(), int32(jpeg.size())), kJpegDone);
    ASSERT_EQ(DecompressJPEG(grey, jpeg.data(), int32(jpeg.size())), kJpegDone);
    // Equality is exact, with no tolerance, so the decoder has to match djpeg in its inverse
    // transform, chroma upsampling and colour conversion.
    EXPECT_EQ(colourMismatches(reference, colour, 61, 47) + greyMismatches(reference, grey, 61, 47), 0);
  }
}

TEST_F(JpegDecoding, PureWhiteIntoGreyGives254) {
  Picture white{16, 16, 3, std::vector<uint8_t>(768, 255)};
  Picture reference;
  // A colour fixture is needed, because a grey one would not go through the weighting. White gives
  // 255 * 255 = 65025, and 65025 >> 8 is 254.
  std::vector<uint8_t> jpeg = fixture(kFixtures[2], &reference, white);
  PyramidDescriptor* grey = newPyramid(16, 16, kPyrGray8bit);
  ASSERT_EQ(DecompressJPEG(grey, jpeg.data(), int32(jpeg.size())), kJpegDone);
  EXPECT_EQ(get_pyramid_sample_point1(5, 5, grey, 0), 254);
}

TEST_F(JpegDecoding, TruncatedDataFailsKeepingTheRowsDecoded) {
  Picture source = TestPicture(64, 64), reference;
  std::vector<uint8_t> jpeg = fixture(kFixtures[2], &reference, source);
  jpeg.resize(jpeg.size() / 2);
  PyramidDescriptor* colour = newPyramid(64, 64, kPyrColor32bit);
  EXPECT_EQ(DecompressJPEG(colour, jpeg.data(), int32(jpeg.size())), kJpegLibraryFailed);
  int32 c[4];
  // Row 0 is decoded long before the data runs out at half the file, so it must hold djpeg's
  // colour although the call reports failure.
  get_pyramid_sample_point4call(3, 0, colour, 0, &c[0], &c[1], &c[2], &c[3]);
  EXPECT_EQ(c[0], reference.at(3, 0, 0));
  EXPECT_EQ(c[3], 255);
}

// A picture larger than the target keeps the part inside level 0, from the
// top-left corner, as djpeg decodes the whole picture there; nothing is
// written outside it. Odd sizes put the crop inside an MCU, so the decoder's
// block-aligned columns and the upsampled chroma at the crop's edge count.
TEST_F(JpegDecoding, PicturesLargerThanTheTargetKeepThePartInsideLevel0) {
  Picture source = TestPicture(203, 151);
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    Picture reference;
    std::vector<uint8_t> jpeg = fixture(f, &reference, source);
    // The two targets cut differently: the colour one keeps 77 of 203 columns and 45 of 151 rows,
    // the grey one 130 columns and all rows but the last. Neither width is a multiple of 8, so
    // both crops end inside a block.
    PyramidDescriptor* colour = newPyramid(77, 45, kPyrColor32bit);
    PyramidDescriptor* grey = newPyramid(130, 150, kPyrGray8bit);
    ASSERT_EQ(DecompressJPEG(colour, jpeg.data(), int32(jpeg.size())), kJpegDone);
    ASSERT_EQ(DecompressJPEG(grey, jpeg.data(), int32(jpeg.size())), kJpegDone);
    EXPECT_EQ(colourMismatches(reference, colour, 77, 45) + greyMismatches(reference, grey, 130, 150), 0);
  }
}

// A foreign stream declaring 65000 x 65000 in its frame header over a few
// bytes of data: the decode is bounded by the target (128 rows, 128 columns
// cropped), ends when the data does and keeps what it decoded.
TEST_F(JpegDecoding, AGiantDeclaredPictureIsBoundedByTheTarget) {
  Picture reference;
  std::vector<uint8_t> small = fixture(kFixtures[2], &reference, TestPicture(16, 16));
  // Looks for the baseline frame header FF C0. After it come two length bytes and the precision,
  // then the height at i + 5 and the width at i + 7, each high byte first: FD E8 is 253 * 256 +
  // 232 = 65000.
  for (size_t i = 0; i + 8 < small.size(); ++i)
    if (small[i] == 0xFF && small[i + 1] == 0xC0) {
      small[i + 5] = small[i + 7] = 0xFD;
      small[i + 6] = small[i + 8] = 0xE8;
      break;
    }
  // Larger than the 16 x 16 picture really encoded, so the decoder runs out of data before the
  // target is full and must report failure.
  PyramidDescriptor* target = newPyramid(128, 128, kPyrColor32bit);
  EXPECT_EQ(DecompressJPEG(target, small.data(), int32(small.size())), kJpegLibraryFailed);
  EXPECT_EQ(DecompressJPEG(target, small.data(), 0), kJpegLibraryFailed) << "an empty block";
}

}  // namespace
