// The preview block of settings files on a real data fork: what the writer
// puts there (checked by cutting the JPEG out and decoding it with djpeg),
// and how the readers treat good and hostile blocks. A sentinel word after
// every block shows that the reader left the mark exactly past the block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/FactorySettings.h"
#include "files/FileRefs.h"
#include "files/ForkValues.h"
#include "files/JpegCodec.h"
#include "files/PresetPreview.h"
#include "files/PreviewBlock.h"
#include "files/SettingsFile.h"
#include "files/TaggedJpeg.h"
#include "platform/files/Forks.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/Oracle.h"
#include "tests/support/PlanetRender.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"

namespace {

// The four bytes all differ, so a mark that is one byte off reads another word. The top bit is
// clear, which lets the constant fit a signed int32.
constexpr int32 kSentinel = 0x5A17C0DE;

// Appends the word with its most significant byte first, so 128 becomes 00 00 00 80. The cast to
// uint32 comes before the shift so that negative words keep their bit pattern: -1 becomes FF FF FF
// FF.
void appendWord(std::vector<uint8_t>* bytes, int32 word) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes->push_back(uint8_t(uint32(word) >> shift));
}

// The inverse of appendWord. It checks no bounds, so the caller must know that four bytes exist
// from this offset on.
int32 wordAt(const std::vector<uint8_t>& bytes, size_t at) {
  return int32((uint32(bytes[at]) << 24) | (uint32(bytes[at + 1]) << 16) | (uint32(bytes[at + 2]) << 8) | bytes[at + 3]);
}

class PreviewBlock : public ::testing::Test {
 protected:
  // Gives the scratch file these bytes and opens its data fork.
  int16 openWith(const std::string& name, const std::vector<uint8_t>& bytes, int16 writable) {
    // The file has to exist before refOf is called, since an FSRef can only name an existing file.
    // That is why even the empty files to be written are created here first.
    WriteBytes(folder_.pathOf(name), bytes);
    FSRef ref = folder_.refOf(name);
    int16 refNum = 0;
    FileKind kind = writable ? kFileKindData : kFileKindAny;
    // This is EXPECT because gtest's ASSERT macros need a function that returns void. After a
    // failed open the test is marked as failed but still goes on with the refNum it has.
    EXPECT_EQ(OpenAFileRef(&ref, &refNum, writable, kind), noErr) << name;
    return refNum;
  }
  // Writes the live preview as a block with header; the file's bytes.
  std::vector<uint8_t> writePreviewBlock(int32 width = 128, int32 height = 128) {
    int16 refNum = openWith("written.q1q", {}, 1);
    EXPECT_EQ(Write_a_JPEG_preview(g(), refNum, true, width, height, kPreviewQuality, nullptr, nullptr), noErr);
    EXPECT_EQ(QemCloseFile(refNum), noErr);
    return ReadAllBytes(folder_.pathOf("written.q1q"));
  }
  // Encodes a picture through a pyramid of its own, so the live preview is not touched. The writer
  // is called with false where the block tests pass true, which leaves out the four header words:
  // the result is a bare JPEG stream for which a test can build any header it likes.
  std::vector<uint8_t> jpegOf(const Picture& picture) {
    PyramidDescriptor p{};
    InitPyramidProcs(&p, g());
    EXPECT_TRUE(TryToAllocatePyramid_new(&p, picture.width, picture.height, kPyrColor32bit, kPyrEdgeClamp));
    WriteRGB(&p, picture);
    int16 refNum = openWith("picture.jpg", {}, 1);
    EXPECT_EQ(WritePyrToJFIF(&p, refNum, false, kPreviewQuality, 0, nullptr, nullptr, nullptr), noErr);
    QemCloseFile(refNum);
    DisposePyramidData(&p);
    return ReadAllBytes(folder_.pathOf("picture.jpg"));
  }
  // What one call of a reader left behind: its result code, its loaded flag and the position of
  // the mark.
  struct ReadOutcome {
    int32 result;
    uint8 loaded;
    bool sentinelNext;  // the word after the block was read next
  };
  // Runs one of the two readers over the block with the sentinel right behind it. The block is
  // copied first, so callers can use theirs again.
  ReadOutcome read(const std::vector<uint8_t>& block, bool legacy) {
    std::vector<uint8_t> file = block;
    appendWord(&file, kSentinel);
    int16 refNum = openWith("read.q1q", file, 0);
    // The flag starts at 0, so a reader that returns without setting it counts as not having
    // loaded anything.
    ReadOutcome outcome{};
    outcome.result = legacy ? Read_an_uncompressed_preview(g(), refNum, &outcome.loaded, 0)
                            : Read_a_JPEG_preview(g(), refNum, &outcome.loaded, 1);
    int32 next = 0;
    // A reader that stops short finds bytes of the block here, and one that goes too far meets the
    // end of the file. Both the read and the value must be right.
    outcome.sentinelNext = NewRdSInt32(&next, refNum) == noErr && next == kSentinel;
    QemCloseFile(refNum);
    return outcome;
  }
  Globals* g() { return instance_.g(); }
  Picture preview() { return ReadRGB(&g()->previewPyramid); }

  PreviewInstance instance_;
  ScratchFolder folder_;
  char* profileMaster_ = nullptr;  // the master pointer of the host's profile handle
};

// A planet rendered through the host becomes the preview, the block holds
// it as a JPEG that djpeg decodes, and reading the block back fills a blank
// live preview with it.
TEST_F(PreviewBlock, APlanetThumbnailRoundTripsThroughTheBlock) {
  UseBuiltBundle();
  int16 rendered = -1;
  PlanetRequest request;
  request.width = 200;
  request.height = 160;
  HostImage planet = RenderPlanet(request, &rendered);
  ASSERT_EQ(rendered, 0);
  // The filter record only points at the planet's samples, so the image has to stay alive until
  // Build_preview has run.
  FilterRecord& r = instance_.hand.record;
  r.outData = planet.samples.data();
  r.outRowBytes = int32(planet.rowBytes());
  r.planes = int16(planet.planes());
  r.depth = planet.depth;
  r.imageMode = plugInModeRGBColor;
  // A Rect is ordered top, left, bottom, right, so the height comes before the width: a planet of
  // 200 x 160 gives {0, 0, 160, 200}.
  r.outRect = Rect{0, 0, int16(planet.height), int16(planet.width)};
  Build_preview(g());
  Picture planetPreview = preview();
  int32 centre = planetPreview.at(64, 64, 0) + planetPreview.at(64, 64, 1) + planetPreview.at(64, 64, 2);
  int32 corner = planetPreview.at(1, 1, 0) + planetPreview.at(1, 1, 1) + planetPreview.at(1, 1, 2);
  // Both values are sums over three channels, so the margin of 60 means an average of 20 levels
  // per channel.
  EXPECT_GT(centre, corner + 60) << "the lit planet is brighter than the sky around it";

  std::vector<uint8_t> file = writePreviewBlock();
  // The header is four words: kind, width, height and byte count. The reads at offsets 0 to 12
  // below rely on these 16 bytes.
  ASSERT_GE(file.size(), 16u);
  EXPECT_EQ(wordAt(file, 0), 1);
  EXPECT_EQ(wordAt(file, 4), 128);
  EXPECT_EQ(wordAt(file, 8), 128);
  EXPECT_EQ(size_t(wordAt(file, 12)), file.size() - 16) << "the count covers the rest of the file";
  WriteBytes(folder_.pathOf("cut.jpg"), std::vector<uint8_t>(file.begin() + 16, file.end()));
  auto cut = RunTool("djpeg", "-ppm -outfile " + ShellQuote(folder_.pathOf("cut.ppm")) + " " +
                                  ShellQuote(folder_.pathOf("cut.jpg")));
  ASSERT_TRUE(cut) << "djpeg (libjpeg-turbo-progs) is needed";
  auto decoded = ReadPnm(folder_.pathOf("cut.ppm"));
  ASSERT_TRUE(decoded);
  EXPECT_GT(Psnr(*decoded, planetPreview), 32.0) << "quality 80 keeps the planet recognisable";

  // Blanking the live preview first means that the likeness measured at the end can only come from
  // the block.
  Build_blank_preview(g());
  ReadOutcome outcome = read(file, false);
  EXPECT_EQ(outcome.result, noErr);
  EXPECT_EQ(outcome.loaded, 1);
  EXPECT_TRUE(outcome.sentinelNext);
  EXPECT_EQ(g()->previewWidth, 128);
  EXPECT_EQ(g()->previewHeight, 128);
  EXPECT_GT(Psnr(preview(), planetPreview), 32.0);
}

TEST_F(PreviewBlock, WriterRecordsAtLeast16AndDegradesToNoPreview) {
  WriteRGB(&g()->previewPyramid, TestPicture(128, 128));
  // A side of 10 is raised to 16 in the header, and the two words below must show the raised value
  // rather than the one asked for.
  std::vector<uint8_t> file = writePreviewBlock(10, 10);
  EXPECT_EQ(wordAt(file, 4), 16);
  EXPECT_EQ(wordAt(file, 8), 16);

  DisposePyramidData(&g()->previewPyramid);
  EXPECT_EQ(writePreviewBlock(), (std::vector<uint8_t>{0, 0, 0, 0})) << "no live preview: the single word 0";

  // A file opened without write permission makes the writer's output fail, while the pyramid
  // written to it is a valid one.
  int16 readOnly = openWith("read-only", {}, 0);
  WriteRGB(&g()->previewPyramid, TestPicture(8, 8));  // nothing: no tiles
  PyramidDescriptor p{};
  InitPyramidProcs(&p, g());
  ASSERT_TRUE(TryToAllocatePyramid_new(&p, 20, 20, kPyrColor32bit, kPyrEdgeClamp));
  EXPECT_NE(WritePyrToJFIF(&p, readOnly, true, 80, 0, nullptr, nullptr, nullptr), noErr)
      << "a failed write is never reported as success";
  QemCloseFile(readOnly);
  // The file is already closed here, so this code and the next must come from the check of the
  // pyramid. A null descriptor and one whose tiles were disposed of give different results.
  EXPECT_EQ(WritePyrToJFIF(nullptr, readOnly, true, 80, 0, nullptr, nullptr, nullptr), kPreviewNoPyramid);
  DisposePyramidData(&p);
  EXPECT_EQ(WritePyrToJFIF(&p, readOnly, true, 80, 0, nullptr, nullptr, nullptr), kPreviewNoTiles);
}

// Every hostile or foreign block is read to its end (or, with a corrupt
// count, no further than its header) and leaves the live preview alone.
TEST_F(PreviewBlock, HostileBlocksLeaveThePreviewAndTheMarkRight) {
  std::vector<uint8_t> goodJpeg = jpegOf(TestPicture(128, 128));
  // The count n is passed apart from the data, so a header can state a length that its bytes do
  // not have.
  auto jpegBlock = [](int32 kind, int32 w, int32 h, int32 n, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> block;
    for (int32 word : {kind, w, h, n}) appendWord(&block, word);
    block.insert(block.end(), data.begin(), data.end());
    return block;
  };
  // Half of a valid stream. Its block states the halved length, so the count is honest and the
  // mark can still end up right although decoding fails.
  std::vector<uint8_t> truncated(goodJpeg.begin(), goodJpeg.begin() + long(goodJpeg.size() / 2));
  struct Case {
    const char* why;
    std::vector<uint8_t> block;
    int32 result;
    int32 width, height;
  } cases[] = {
      {"no preview", {0, 0, 0, 0}, noErr, 0, 0},
      {"n = -1 is a corrupt block", jpegBlock(1, 128, 128, -1, {}), kPreviewCorruptBlock, 128, 128},
      {"n = 60000 exceeds the buffer and is skipped", jpegBlock(1, 128, 128, 60000, std::vector<uint8_t>(60000, 7)),
       noErr, 128, 128},
      {"kind 2 is skipped", jpegBlock(2, 128, 128, 1000, std::vector<uint8_t>(1000, 9)), noErr, 128, 128},
      {"a negative kind is skipped", jpegBlock(-4, 64, 64, 12, std::vector<uint8_t>(12, 9)), noErr, 64, 64},
      {"width 300 and height -5 clamp to 128 and 0", jpegBlock(1, 300, -5, int32(goodJpeg.size()), goodJpeg), noErr,
       128, 0},
      {"a truncated JPEG", jpegBlock(1, 128, 128, int32(truncated.size()), truncated), kPreviewDecodeFailed, 128, 128},
  };
  // Reading a preview must not change the settings, so they are copied here and compared once all
  // the cases have run.
  TParameters settingsBefore = instance_.hand.parameters;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Build_blank_preview(g());
    Picture before = preview();
    ReadOutcome outcome = read(c.block, false);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.loaded, 0);
    // For n = -1 no data follows the header, so the sentinel starts at byte 16; moving the mark by
    // the count would step back into the header. For n = 60000 the reader has to pass all 60000
    // bytes although it does not decode them.
    EXPECT_TRUE(outcome.sentinelNext) << "the reader stopped in the wrong place";
    // The header's sides are recorded even when no picture is loaded, after clamping: 300 becomes
    // 128 and -5 becomes 0.
    EXPECT_EQ(g()->previewWidth, c.width);
    EXPECT_EQ(g()->previewHeight, c.height);
    // Psnr is expected to give exactly 99.0 for two equal pictures, so this is a test for no
    // change at all.
    EXPECT_EQ(Psnr(preview(), before), 99.0) << "the live preview changed";
  }
  EXPECT_EQ(std::memcmp(&settingsBefore, &instance_.hand.parameters, sizeof settingsBefore), 0);

  DisposePyramidData(&g()->previewPyramid);
  // The block itself is good here, so only the missing tiles can keep the picture from loading.
  ReadOutcome withoutPreview = read(jpegBlock(1, 128, 128, int32(goodJpeg.size()), goodJpeg), false);
  EXPECT_EQ(withoutPreview.result, noErr);
  EXPECT_EQ(withoutPreview.loaded, 0);
  EXPECT_TRUE(withoutPreview.sentinelNext) << "without a live preview the picture is skipped whole";
}

// A stored picture larger than the block's header says is decoded into the
// 128 x 128 preview, keeping its top-left part (before, it was refused).
TEST_F(PreviewBlock, APictureLargerThanItsHeaderSaysKeepsItsTopLeftPart) {
  Picture big = TestPicture(200, 200), topLeft{128, 128, 3, {}};
  // The samples are appended row by row with the three channels side by side, the order in which
  // Picture keeps its bytes.
  for (int32 y = 0; y < 128; ++y)
    for (int32 x = 0; x < 128; ++x)
      for (int c = 0; c < 3; ++c) topLeft.bytes.push_back(big.at(x, y, c));
  std::vector<uint8_t> jpeg = jpegOf(big), block;
  // The header says 128 x 128 while the JPEG behind it is 200 x 200. Only the byte count is true,
  // and it is what places the mark.
  for (int32 word : {1, 128, 128, int32(jpeg.size())}) appendWord(&block, word);
  block.insert(block.end(), jpeg.begin(), jpeg.end());
  Build_blank_preview(g());
  ReadOutcome outcome = read(block, false);
  EXPECT_EQ(outcome.result, noErr);
  EXPECT_EQ(outcome.loaded, 1);
  EXPECT_TRUE(outcome.sentinelNext) << "the reader stopped in the wrong place";
  // The comparison is with the cropped corner, so a reader that shrank the whole 200 x 200 picture
  // to fit would be measured against different content.
  EXPECT_GT(Psnr(preview(), topLeft), 30.0) << "quality 80 keeps the picture well above 30 dB";
}

TEST_F(PreviewBlock, LegacyBlocksConsumeExactlyTheirPixels) {
  // The legacy layout is three words (kind, width, height) and then raw RGB bytes. It has no byte
  // count, so the reader must work out the length from the sides: 64 x 32 x 3 = 6144. A null
  // picture gives the header alone.
  auto legacy = [](int32 w, int32 h, const Picture* picture) {
    std::vector<uint8_t> block;
    for (int32 word : {1, w, h}) appendWord(&block, word);
    if (picture) block.insert(block.end(), picture->bytes.begin(), picture->bytes.end());
    return block;
  };
  Picture wide = TestPicture(64, 32), square = TestPicture(64, 64), huge = TestPicture(130, 2);

  ReadOutcome outcome = read(legacy(64, 32, &wide), true);
  EXPECT_EQ(outcome.result, noErr);
  EXPECT_EQ(outcome.loaded, 1);
  EXPECT_TRUE(outcome.sentinelNext) << "6144 pixel bytes, then the next word";
  EXPECT_EQ(g()->previewWidth, 64);
  EXPECT_EQ(g()->previewHeight, 32);

  outcome = read(legacy(64, 64, &square), true);
  EXPECT_TRUE(outcome.sentinelNext);
  EXPECT_NEAR(preview().at(127, 127, 0), square.at(63, 63, 0), 6) << "64 x 64 is scaled into 128 x 128";
  EXPECT_NEAR(preview().at(0, 0, 2), square.at(0, 0, 2), 6);

  // The stored rows hold 130 x 3 = 390 bytes, 780 for both. A reader that used the clamped width
  // of 128 would take only 768 and leave the mark 12 bytes short of the sentinel.
  outcome = read(legacy(130, 2, &huge), true);
  EXPECT_TRUE(outcome.sentinelNext) << "a row wider than 128 is read whole";
  EXPECT_EQ(g()->previewWidth, 128);

  Build_blank_preview(g());
  Picture before = preview();
  // Negative sides, and sides whose product overflows before a sign check
  // would see it, end the block at its header.
  struct Corrupt {
    // Checking the sign of the product is not enough: -1 x INT32_MIN is positive in wide
    // arithmetic although both sides are negative. INT32_MAX x 1 has valid signs, but at three
    // bytes a pixel it needs 6442450941 bytes, more than an int32 can count.
    int32 w, h;
  } corrupt[] = {{300, -5}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {-1, INT32_MIN}, {INT32_MAX, 1}};
  for (const Corrupt& c : corrupt) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    // With no pixels in the block the sentinel directly follows the 12 header bytes, so any
    // attempt to skip pixels would miss it.
    outcome = read(legacy(c.w, c.h, nullptr), true);
    EXPECT_EQ(outcome.result, kPreviewCorruptBlock);
    EXPECT_TRUE(outcome.sentinelNext);
    EXPECT_EQ(outcome.loaded, 0);
  }

  std::vector<uint8_t> cut = legacy(64, 64, &square);
  // The block is 12 + 64 x 64 x 3 = 12300 bytes long, so 12200 remain and the last 100 pixel bytes
  // are missing.
  cut.resize(cut.size() - 100);  // the file ends inside the pixels
  // The helper read() is not used here because it would append the sentinel, whose four bytes
  // would be taken for pixels.
  int16 refNum = openWith("cut.q1q", cut, 0);
  uint8 loaded = 0;
  EXPECT_EQ(Read_an_uncompressed_preview(g(), refNum, &loaded, 0), eofErr);
  QemCloseFile(refNum);
  EXPECT_EQ(loaded, 0);
  // Most of the pixels were there to read, yet none may reach the live preview. The snapshot from
  // before the corrupt cases still serves, as those loaded nothing either.
  EXPECT_EQ(Psnr(preview(), before), 99.0);

  DisposePyramidData(&g()->previewPyramid);
  outcome = read(legacy(64, 32, &wide), true);
  EXPECT_TRUE(outcome.sentinelNext) << "without a live preview the pixels are skipped, all 6144 of them";
  EXPECT_EQ(outcome.loaded, 0);
  // Kind 0 is a block of a single word in the legacy format too, with no sides after it.
  EXPECT_EQ(read({0, 0, 0, 0}, true).sentinelNext, true);
}

TEST_F(PreviewBlock, TaggedFileCarriesTheHostProfileAndClosesCut) {
  std::vector<uint8_t> profile(3000, 0x33);
  // A Handle is the address of a master pointer, which in turn points at the data. The fixture's
  // member plays the master pointer, and the length is given separately in iCCprofileSize.
  Handle handle = reinterpret_cast<Handle>(&profileMaster_);
  profileMaster_ = reinterpret_cast<char*>(profile.data());
  instance_.hand.record.iCCprofileData = handle;
  instance_.hand.record.iCCprofileSize = int32(profile.size());
  instance_.hand.record.canUseICCProfiles = 1;
  WriteRGB(&g()->previewPyramid, TestPicture(128, 128));
  // The old content is far longer than the new picture, so a writer that only overwrote the start
  // would leave a tail of x bytes.
  int16 refNum = openWith("thumb.jpg", std::vector<uint8_t>(100000, 'x'), 1);  // an older, longer file
  EXPECT_EQ(TagAndWritePyr(&g()->previewPyramid, refNum, 5, true), noErr);
  std::string why;
  auto markers = AskOracle("jpeg_markers.py", {{"path", folder_.pathOf("thumb.jpg")}}, "", &why);
  ASSERT_TRUE(markers) << why;
  // One chunk, number 1 of 1, with all 3000 bytes: a profile this small fits into a single JPEG
  // marker segment and need not be split.
  EXPECT_EQ((*markers)["icc_chunks"], nlohmann::json::parse("[[1, 1, 3000]]"));
  auto tags = RunTool("exiftool", "-j -Software -Keywords -Comment " +
                                      ShellQuote(folder_.pathOf("thumb.jpg")));
  ASSERT_TRUE(tags) << "exiftool is needed";
  auto json = nlohmann::json::parse(*tags)[0];
  EXPECT_EQ(json["Software"], "Kesmara");
  EXPECT_EQ(json["Keywords"], "Kesmara");
  EXPECT_TRUE(json.contains("Comment"));
  std::vector<uint8_t> bytes = ReadAllBytes(folder_.pathOf("thumb.jpg"));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_LT(bytes.size(), 100000u) << "the old tail was cut";
  // FF D9 is the JPEG end-of-image marker. Finding it in the last two bytes shows that the file
  // ends exactly with the picture.
  EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
  EXPECT_EQ(bytes.back(), 0xD9);
}

// A whole settings file carries the live preview after its words, and
// reading the file back loads it into a blank live preview with the
// settings.
TEST_F(PreviewBlock, SettingsFilesCarryTheLivePreview) {
  GrabDefaultSettings(g());
  Picture picture = TestPicture(128, 128);
  WriteRGB(&g()->previewPyramid, picture);
  // The count is 17 when the file is written and 3 before it is read, so finding 17 again proves
  // that the value came from the file.
  ParametersOf(g())->craterCount = 17;
  WriteBytes(folder_.pathOf("with preview.q1q"), {});
  FSRef ref = folder_.refOf("with preview.q1q");
  ASSERT_EQ(WriteSettingsFile(g(), &ref), noErr);
  std::vector<uint8_t> file = ReadAllBytes(folder_.pathOf("with preview.q1q"));
  // The settings take 284 bytes, or 71 words of four bytes, and the preview block starts right
  // behind them. A change to the number of words written must be matched here.
  constexpr size_t kWordsBytes = 284;
  ASSERT_GT(file.size(), kWordsBytes + 16);
  EXPECT_EQ(wordAt(file, kWordsBytes), 1) << "a JPEG block follows the words";

  // Both the picture and the crater count are overwritten before reading, so neither check below
  // can pass on what was left in memory.
  Build_blank_preview(g());
  ParametersOf(g())->craterCount = 3;
  uint8 loaded = 0;
  EXPECT_EQ(ReadSettingsFileSwitchably(g(), &ref, kReadSettingsAndPreview, &loaded), noErr);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(ParametersOf(g())->craterCount, 17);
  EXPECT_GT(Psnr(preview(), picture), 30.0);
}

}  // namespace
