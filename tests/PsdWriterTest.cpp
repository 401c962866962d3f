// The layered Photoshop export: what standard readers (psd-tools,
// ImageMagick's identify, exiftool) and an independent section walker
// written from the format's public description find in our files at 8, 16
// and 32 bits; the pinned reference files; and that a cancel, a refused
// size or a failed write leaves the old file as it was.
// Set KESMARA_TEST_SAVE_DIR to get every layer of the reference files as PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Storage.h"
#include "files/FileRefs.h"
#include "files/FinderInfo.h"
#include "files/PsdLayerSections.h"
#include "files/PsdStream.h"
#include "files/PsdWriter.h"
#include "platform/cf/CFAbsoluteTime.h"
#include "platform/files/FileManager.h"
#include "platform/quickdraw/QDRandom.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/StandardAlert.h"
#include "platform/toolbox/Toolbox.h"
#include "plugin/LayeredExport.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"
#include "render/DialogPreview.h"
#include "tests/support/ExportInstance.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Oracle.h"
#include "tests/support/Python.h"
#include "tests/support/SanitizedSubset.h"
#include "tests/support/ScratchFolder.h"

namespace {

// The pinned hashes and the poll numbers in kCancelCases hold for this size alone; a change here
// means working out both again.
constexpr int32 kWidth = 96;
constexpr int32 kHeight = 64;
// Core Foundation counts seconds from 2001-01-01 00:00 UTC: 9496 days of 86400 seconds make
// 820454400.
constexpr CFAbsoluteTime kFixedNow = 820454400.0;  // 2027-01-01 00:00 UTC
constexpr int32 kFixedRandomSeed = 2027;
constexpr char kOldContents[] = "the old file, which a failed export must leave alone";
constexpr OSType kOldType = FourCC("OLD ");

// In the order the readers list the layers; the tests compare entry i with layer i, so the order
// counts as much as the spelling. The last one, the mural, is also what the merged image shows.
const char* const kLayerNames[] = {"lit map",    "map color",  "land color", "land bump", "bump w/o ocean", "ocean mask",
                                   "air color",  "cloud mask", "cloud bump", "cities",    "mural"};

// The host's abort callback: answers true on its cancelAt-th call (0: never).
int gAbortCalls = 0;
int gCancelAt = 0;
// The count goes up before the comparison, so the first call is number 1 and a gCancelAt of 0
// matches none. The test is for equality, so a call after the cancel would answer false and push
// gAbortCalls past gCancelAt, which the cancel test would notice.
Boolean countingAbort() { return ++gAbortCalls == gCancelAt; }

// A command that cannot be run gives the empty string, the same as an empty file, so a caller that
// relies on the size has to check that it is not zero.
std::string fileBytes(const std::string& path) {
  std::optional<std::string> bytes = RunCommand("cat " + ShellQuote(path));
  return bytes.value_or("");
}

// Each byte is xored in before the multiplication, which wraps modulo 2^64. The loop variable is
// unsigned so that bytes from 0x80 up are not sign-extended into the upper bits of the hash. Empty
// input gives the starting value.
uint64_t fnv1a(const std::string& bytes) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001B3ull;
  return hash;
}

// The parameter is the document's depth in bits. The fixture pins what would make two exports of
// the same settings differ, the clock and the QuickDraw generator, and gives each test a scratch
// folder with helpers to export into it and to check that a failed export left no trace.
class PsdExport : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    CFAbsoluteTimeFixForTesting(kFixedNow);
    SetQDGlobalsRandomSeed(kFixedRandomSeed);  // the city lights' flicker
    // The two counters are process-wide and keep their values from the test before.
    gAbortCalls = 0;
    gCancelAt = 0;
    SetAlertsQuiet(true);
    // Recorded alerts are process-wide too; the oversized document's test expects to find exactly
    // one.
    ClearRecordedAlerts();
  }
  // The clock is let go again so that other tests in this process do not run at the pinned time.
  void TearDown() override { CFAbsoluteTimeFixForTesting(std::nullopt); }

  // An existing target holding the old contents, with its own Finder type.
  FSRef oldTarget(const std::string& name) {
    // The file is written first because the reference is taken to an existing file.
    folder_.write(name, kOldContents);
    FSRef ref = folder_.refOf(name);
    FileInfo info{};
    // The Finder information is read before it is written back, so that the type changes and the
    // other fields stay as they were.
    nuGetFileInfo(&ref, &info);
    info.fileType = kOldType;
    nuSetFileInfo(&ref, &info);
    return ref;
  }

  // The abort callback is set on each call because the tests make a new ExportInstance for each
  // export. The result code and *cancelled are separate answers, and the tests check both.
  int16 exportTo(ExportInstance& instance, const FSRef& target, uint8* cancelled) {
    instance.record.abortProc = countingAbort;
    return WriteImageFile(&instance.globals, &target, cancelled, kFileKindPSD);
  }

  // Exports a fresh 96 x 64 instance of the depth, with city lights on, to name; the path.
  std::string exportFresh(int depth, const std::string& name) {
    ExportInstance instance(kWidth, kHeight, depth);
    instance.settings().cityDensity = 60;
    FSRef target = oldTarget(name);
    // Starts at 1 so that the check below proves the export clears it. The checks are EXPECTs
    // because gtest's ASSERTs cannot be used in a function that returns a value; the path comes
    // back even after a failure.
    uint8 cancelled = 1;
    EXPECT_EQ(exportTo(instance, target, &cancelled), noErr);
    EXPECT_EQ(cancelled, 0);
    return folder_.pathOf(name);
  }

  // What a tools script answers about a fresh export; nullopt with *why when it cannot be asked.
  std::optional<nlohmann::json> exportAndAsk(int depth, const std::string& script, const std::string& modules,
                                             std::string* why) {
    // The modules argument names the Python module the script needs, and is empty for a script
    // that needs none. Callers skip their test on nullopt, so a machine without the tools does not
    // fail.
    std::string path = exportFresh(depth, "asked.psd");
    return AskOracle(script, {{"path", path}}, modules, why);
  }

  OSType typeOf(const std::string& name) {
    FSRef ref = folder_.refOf(name);
    FileInfo info{};
    EXPECT_EQ(nuGetFileInfo(&ref, &info), noErr);
    return info.fileType;
  }

  // The target holds its old contents and type, and no temporary file is left.
  void expectOldFileLeft(const std::string& name) {
    // The contents, the type and the folder listing are checked together. The "._" entry is the
    // sidecar that holds the Finder type oldTarget set. Any other entry counts as left behind, so
    // a test that makes further files in the folder must delete them before calling this.
    EXPECT_EQ(folder_.read(name), kOldContents);
    EXPECT_EQ(typeOf(name), kOldType) << "no type or creator applied";
    for (const std::string& entry : folder_.entries())
      EXPECT_TRUE(entry == name || entry == "._" + name) << "left behind: " << entry;
  }

  ScratchFolder folder_;
};

// Test names end in depth8, depth16 or depth32 instead of a bare index; gtest wants these suffixes
// unique and made of letters, digits and underscores.
std::string depthName(const ::testing::TestParamInfo<int>& info) { return "depth" + std::to_string(info.param); }

TEST_P(PsdExport, TheSectionWalkerAgreesWithEveryLength) {
  int depth = GetParam();
  std::string why;
  std::optional<nlohmann::json> walk = exportAndAsk(depth, "psd_sections.py", "", &why);
  // No answer at all skips the test; an answer that reports an error means the walker could not
  // follow the file, and fails it.
  if (!walk) GTEST_SKIP() << why;
  ASSERT_FALSE(walk->contains("error")) << (*walk)["error"];
  const nlohmann::json& h = (*walk)["header"];
  EXPECT_EQ(h["channels"], depth == 16 ? 4 : 3) << "16-bit documents carry an opaque fourth plane";
  EXPECT_EQ(h["width"], kWidth);
  EXPECT_EQ(h["height"], kHeight);
  EXPECT_EQ(h["depth"], depth);
  EXPECT_EQ(h["mode"], 3);
  EXPECT_EQ((*walk)["sections"][0]["length"], depth == 32 ? 74 : 0) << "only 32-bit files have colour mode data";
  EXPECT_EQ((*walk)["layer_block"], depth == 8 ? "classic" : depth == 16 ? "Lr16" : "Lr32");
  std::vector<std::string> tagged = (*walk)["tagged"];
  std::vector<std::string> expectedTagged = depth == 8    ? std::vector<std::string>{}
                                            : depth == 16 ? std::vector<std::string>{"Mt16", "Lr16"}
                                                          : std::vector<std::string>{"Mt32", "Lr32", "LMsk", "Pat3"};
  EXPECT_EQ(tagged, expectedTagged);
  std::vector<int> ids;
  for (const nlohmann::json& r : (*walk)["resources"]) ids.push_back(r[0]);
  // The order is checked as well as the set: the two extra resources of a 32-bit file stand before
  // the closing 1024 and 1026, which gives twelve entries there and ten at the other depths.
  std::vector<int> expectedIds = {1001, 1005, 1011, 1016, 1035, 1039, 1028, 1058};
  if (depth == 32) expectedIds.insert(expectedIds.end(), {1069, 1072});
  expectedIds.insert(expectedIds.end(), {1024, 1026});
  EXPECT_EQ(ids, expectedIds);
  ASSERT_EQ((*walk)["layers"].size(), 11u);
  for (size_t i = 0; i < 11; ++i) {
    const nlohmann::json& layer = (*walk)["layers"][i];
    EXPECT_EQ(layer["name"], kLayerNames[i]);
    // The rectangle is top, left, bottom, right, so the height comes before the width, the reverse
    // of the sizes psd-tools reports.
    EXPECT_EQ(layer["rect"], nlohmann::json({0, 0, kHeight, kWidth}));
    // Pairs of channel id and byte length, with -1 for transparency. The length is the
    // uncompressed plane plus its 2-byte compression word: 6146 at 8 bits, 12290 at 16 and 24578
    // at 32. The inner braces start with numbers, so nlohmann::json builds arrays from them, not
    // objects.
    EXPECT_EQ(layer["channels"], nlohmann::json({{-1, kWidth * kHeight * depth / 8 + 2},
                                                 {0, kWidth * kHeight * depth / 8 + 2},
                                                 {1, kWidth * kHeight * depth / 8 + 2},
                                                 {2, kWidth * kHeight * depth / 8 + 2}}));
    EXPECT_EQ(layer["flags"], depth == 32 ? 8 : 40);
  }
  EXPECT_EQ((*walk)["merged_mismatches"], 0) << "the merged image is the mural over the checkerboard";
}

TEST_P(PsdExport, PsdToolsFindsElevenNamedLayersAndTheMergedImage) {
  int depth = GetParam();
  std::string why;
  std::optional<nlohmann::json> psd = exportAndAsk(depth, "psd_layers.py", "psd_tools", &why);
  if (!psd) GTEST_SKIP() << why;
  EXPECT_EQ((*psd)["size"], nlohmann::json({kWidth, kHeight}));
  EXPECT_EQ((*psd)["depth"], depth);
  ASSERT_EQ((*psd)["layers"].size(), 11u);
  for (size_t i = 0; i < 11; ++i) {
    EXPECT_EQ((*psd)["layers"][i]["name"], kLayerNames[i]);
    EXPECT_EQ((*psd)["layers"][i]["size"], nlohmann::json({kWidth, kHeight}));
    EXPECT_EQ((*psd)["layers"][i]["channels"], 4) << "colour and transparency";
  }
  EXPECT_EQ((*psd)["merged"], nlohmann::json({kWidth, kHeight}));
  EXPECT_NE(std::find((*psd)["resource_ids"].begin(), (*psd)["resource_ids"].end(), 1039),
            (*psd)["resource_ids"].end());
}

TEST_P(PsdExport, IdentifyReadsTheMergedImageAndElevenLayers) {
  int depth = GetParam();
  std::string path = exportFresh(depth, "identify.psd");
  // The doubled backslash leaves \n for identify itself to expand. Standard error is merged in, so
  // a warning about the file also breaks the comparison below.
  std::optional<std::string> listing = RunCommand("identify -format '%w %h %z\\n' " + ShellQuote(path) + " 2>&1");
  if (!listing) GTEST_SKIP() << "ImageMagick's identify cannot be run";
  std::string expectedLine = std::to_string(kWidth) + " " + std::to_string(kHeight) + " " + std::to_string(depth);
  std::string expected;
  // All twelve lines are alike, as each layer covers the whole canvas; the test thus proves their
  // number, size and depth but not their order.
  for (int i = 0; i < 12; ++i) expected += expectedLine + "\n";
  EXPECT_EQ(*listing, expected) << "the merged image, then the eleven layers";
}

TEST_P(PsdExport, ExiftoolReadsTheIptcExifAndIccResources) {
  int depth = GetParam();
  std::string path = exportFresh(depth, "meta.psd");
  std::optional<std::string> out =
      RunCommand("exiftool -j -G1 -Keywords -Software -ProfileDescription -URL -DateCreated " + ShellQuote(path));
  if (!out) GTEST_SKIP() << "exiftool cannot be run";
  // With -j exiftool prints an array with one object per file, hence the [0]; -G1 puts the group
  // in front of each tag name, which gives the keys used below.
  nlohmann::json tags = nlohmann::json::parse(*out)[0];
  EXPECT_EQ(tags["ICC_Profile:ProfileDescription"], "Kesmara test profile");
  EXPECT_TRUE(tags.contains("IFD0:Software")) << tags.dump();
  EXPECT_TRUE(tags.contains("IPTC:DateCreated")) << tags.dump();
  EXPECT_TRUE(tags.contains("Photoshop:URL")) << tags.dump();
  // Several keywords come as an array and a single one as a plain value; searching the dumped text
  // handles both.
  nlohmann::json keywords = tags["IPTC:Keywords"];
  std::string listed = keywords.dump();
  EXPECT_EQ(listed.find("HDR") != std::string::npos, depth == 32) << listed;
}

// FNV-1a 64 of the whole 96 x 64 reference file of each depth (factory
// settings with city lights, seed 21, the clock at 2027-01-01, the
// QuickDraw generator at 2027, the test profile), pinned
// after looking at every layer and the merged image of each.
struct PinnedFile {
  int depth;
  uint64_t hash;
};

// Whatever reaches the file's bytes moves these hashes: pixels, metadata, the clock or a seed.
// After an intended change, export with KESMARA_TEST_SAVE_DIR set, look at the layers, then take
// the new value from the failure message, which prints it in hex.
const PinnedFile kPinnedFiles[] = {
    {8, 0x54F410EA6BEF7266ull},
    {16, 0x8A360C5B0A7332EDull},
    {32, 0x979756121C7C8609ull},
};

TEST_P(PsdExport, TheReferenceFilesStayAsLookedAt) {
  int depth = GetParam();
  std::string path = exportFresh(depth, "reference.psd");
  // Saving comes before the comparison, so the pictures are there to look at when the hash has
  // changed. At 8 bits the folder receives psd8.psd and the layers in psd8/.
  if (const char* saveDir = std::getenv("KESMARA_TEST_SAVE_DIR"); saveDir && *saveDir) {
    std::string folder = std::string(saveDir) + "/psd" + std::to_string(depth);
    RunCommand("mkdir -p " + ShellQuote(folder) + " && cp " + ShellQuote(path) + " " + ShellQuote(folder + ".psd"));
    std::string why;
    // The answer is ignored: without psd_tools the layer pictures are missing, but the .psd copy
    // is kept and the test goes on.
    AskOracle("psd_layers.py", {{"path", path}, {"png_dir", folder}}, "psd_tools", &why);
  }
  uint64_t hash = fnv1a(fileBytes(path));
  for (const PinnedFile& pinned : kPinnedFiles) {
    if (pinned.depth != depth) continue;
    EXPECT_EQ(hash, pinned.hash) << std::hex << hash;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, PsdExport, ::testing::Values(8, 16, 32), depthName);

// A suite of its own, so the failure cases can mix tests run at the three depths (TEST_P) with
// tests run once (TEST_F) on the same helpers.
class PsdExportFailures : public PsdExport {};

// The place of a depth among the three the failure cases run at.
size_t depthIndex(int depth) { return depth == 8 ? 0 : depth == 16 ? 1 : 2; }

// The host is asked on every 32nd abort poll. A 96 x 64 layer polls 112
// times: once after each row inside the row step, and again on the 48 rows
// that are not a multiple of 4; the eleven layers ask the host 38 times.
struct CancelCase {
  int hostAsk;
  const char* why;
};

const CancelCase kCancelCases[] = {
    {1, "poll 32, the row step's own poll on row 18 of the first layer"},
    {3, "poll 96, the row loop's extra poll on row 54 of the first layer"},
    {19, "poll 608, the row step's poll in the sixth layer"},
    {38, "poll 1216, the extra poll in the last layer"},
};

TEST_P(PsdExportFailures, ACancelAtEachPollSiteLeavesTheOldFile) {
  for (const CancelCase& c : kCancelCases) {
    // The case's index comes from its address in the table, so c must stay a reference; a copy
    // would have an unrelated address.
    if (!RunsPairing(size_t(&c - kCancelCases), depthIndex(GetParam()), 3)) continue;
    SCOPED_TRACE(c.why);
    ExportInstance instance(kWidth, kHeight, GetParam());
    FSRef target = oldTarget("cancelled.psd");
    // SetUp ran once for the whole loop, so the counters are set afresh for each case.
    gAbortCalls = 0;
    gCancelAt = c.hostAsk;
    uint8 cancelled = 0;
    EXPECT_EQ(exportTo(instance, target, &cancelled), userCanceledErr);
    EXPECT_EQ(cancelled, 1) << "the cancel is kept, whichever poll saw it";
    EXPECT_EQ(gAbortCalls, c.hostAsk) << "nothing is rendered or asked after the cancel";
    EXPECT_EQ(instance.globals.result, resultOK) << "the cancel ends the export, not the run";
    expectOldFileLeft("cancelled.psd");
  }
}

// A host whose abort poll only lets the dialog's events through, as the
// plug-in's host does while its progress window is up.
Boolean eventPassingAbort() {
  // The answer is always false, so a cancel seen by the export can come from the window's events
  // alone and not from the host.
  ++gAbortCalls;
  RunCurrentEventLoop(kEventDurationNoWait);
  return false;
}

// The user presses the progress window's Cancel (Escape) during the export:
// the export stops, the old file stays, and the window is gone afterwards.
TEST_P(PsdExportFailures, TheProgressWindowsCancelEndsTheExport) {
  std::string error;
  ASSERT_TRUE(ToolboxUseHeadlessScript("key escape\n", &error)) << error;
  ExportInstance instance(kWidth, kHeight, GetParam());
  FSRef target = oldTarget("cancelled.psd");
  // exportTo is not used here because it would install countingAbort, which never runs the event
  // loop and so would not deliver the Escape.
  instance.record.abortProc = eventPassingAbort;
  uint8 cancelled = 0;
  EXPECT_EQ(WriteImageFile(&instance.globals, &target, &cancelled, kFileKindPSD), userCanceledErr);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(gAbortCalls, 1) << "the first poll takes the Cancel; nothing is asked after it";
  EXPECT_EQ(instance.globals.progressWindow, nullptr);
  expectOldFileLeft("cancelled.psd");
  ToolboxReset();
  EXPECT_EQ(ToolboxLiveCounts().windows, 0);
}

TEST_P(PsdExportFailures, AWriteFailureAnywhereLeavesTheOldFileAndIsReported) {
  int depth = GetParam();
  // A complete export first, to learn the size from which the last two limits are counted back.
  size_t fileSize = fileBytes(exportFresh(depth, "whole.psd")).size();
  ASSERT_GT(fileSize, 0u);
  FSRef whole = folder_.refOf("whole.psd");
  // Deleted at once, since expectOldFileLeft would report it as left behind.
  ASSERT_EQ(FSDeleteObject(&whole), noErr);
  // The bytes of one channel: 6144 at 8 bits. In the limits below, 21 planes are the four channels
  // of five layers and one more, which lands in the sixth layer.
  size_t plane = size_t(kWidth) * kHeight * size_t(depth / 8);
  // File sizes at which writing stops: in the header, the colour mode data,
  // the resources, the layer records, the first, sixth and last layer's
  // channels, and the merged image's last bytes.
  const size_t limits[] = {10, 30, 400, 2000, 3000 + plane, 3000 + 21 * plane, fileSize - 4 * plane, fileSize - 1};
  for (const size_t& limit : limits) {
    if (!RunsPairing(size_t(&limit - limits), depthIndex(depth), 3)) continue;
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    ExportInstance instance(kWidth, kHeight, depth);
    FSRef target = oldTarget("failed.psd");
    uint8 cancelled = 0;
    int16 result;
    {
      // The limit starts after oldTarget has written its file, whose 52 bytes would not fit under
      // the limits of 10 and 30, and ends with this block, before the checks and the next case's
      // files.
      FileSizeLimit guard(limit);
      result = exportTo(instance, target, &cancelled);
    }
    EXPECT_EQ(result, dskFulErr) << "the first write error is the answer";
    EXPECT_EQ(cancelled, 0);
    expectOldFileLeft("failed.psd");
  }
}

TEST_P(PsdExportFailures, AnExportPutsBackTheStateItChanged) {
  ExportInstance instance(kWidth, kHeight, GetParam());
  // A reference to the live settings, so the checks after the export read what it left there.
  TParameters& p = instance.settings();
  p.renderMode = renderDialogPreview;
  p.layerMode = 2;
  p.panX = 17;
  p.panY = 5;
  // The dialog's proxy at factor 3 from a host that samples: 27 x 18 pixels.
  instance.record.advanceState = [] { return OSErr(noErr); };
  instance.record.displayPixels = [](const PSPixelMap*, const VRect*, int32, int32, void*) { return OSErr(noErr); };
  instance.record.samplingSupport = 1;
  // Rect is top, left, bottom, right: 27 wide and 18 high. A third of 96 x 64 would be 32 x 21, so
  // it is this rectangle that sets the proxy's size.
  instance.globals.biggestProxyRect = Rect{0, 0, 18, 27};
  SetUpFilterRecordForProxy(&instance.globals, 3);
  ASSERT_EQ(instance.globals.result, noErr);
  // Copies, because the export changes the record's rectangles while it runs.
  const Rect proxyIn = instance.record.inRect, proxyOut = instance.record.outRect;
  PyramidDescriptor* target = instance.storage->targetPyramid;
  FSRef file = oldTarget("state.psd");
  uint8 cancelled = 0;
  ASSERT_EQ(exportTo(instance, file, &cancelled), noErr);
  EXPECT_EQ(p.renderMode, renderDialogPreview);
  EXPECT_EQ(p.layerMode, 2);
  // Not set by this test directly: the 3 comes from SetUpFilterRecordForProxy.
  EXPECT_EQ(p.zoomFactor, 3);
  EXPECT_EQ(p.panX, 17);
  EXPECT_EQ(p.panY, 5);
  auto same = [](const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
  };
  EXPECT_TRUE(same(instance.record.inRect, proxyIn));
  EXPECT_TRUE(same(instance.record.maskRect, proxyIn));
  EXPECT_TRUE(same(instance.record.outRect, proxyOut));
  EXPECT_TRUE(same(proxyOut, Rect{0, 0, 18, 27}));
  EXPECT_EQ(instance.globals.areaWidth, 27);
  EXPECT_EQ(instance.globals.areaHeight, 18);
  EXPECT_EQ(instance.storage->targetPyramid, target);
  EXPECT_EQ(instance.storage->exportPyramid.tileTable, nullptr) << "the export pyramid is freed";
  // The pass count is not put back; it stays at the export's eleven, one for each layer.
  EXPECT_EQ(instance.globals.passCount, 11);
  EXPECT_EQ(typeOf("state.psd"), FourCC("8BPS")) << "a finished file gets its type";
}

INSTANTIATE_TEST_SUITE_P(Depths, PsdExportFailures, ::testing::Values(8, 16, 32), depthName);

// Runs once, outside the depth instantiation, so it has no parameter and must not call GetParam.
// The file is made so that a reference to it can be taken, then removed to leave that reference
// without a file. It is written directly and not by oldTarget, so no sidecar exists that would
// spoil the check for an empty folder.
TEST_F(PsdExportFailures, AFailedOpenWritesNothingAndLabelsNothing) {
  ExportInstance instance(kWidth, kHeight, 8);
  folder_.write("gone.psd", "");
  FSRef gone = folder_.refOf("gone.psd");
  ASSERT_EQ(std::remove(folder_.pathOf("gone.psd").c_str()), 0);
  uint8 cancelled = 0;
  EXPECT_EQ(exportTo(instance, gone, &cancelled), fnfErr);
  EXPECT_TRUE(folder_.entries().empty()) << "no file, icon or sidecar was made";
}

// Sizes around the largest documents whose layer section fits the 4-byte
// lengths (2^31 - 1 bytes: eleven layers of four channels).
struct SizeCase {
  int32 side;
  int32 bytesPerChannel;
  bool fits;
};

// The pixels take 44 x side x side x bytes. At 1 byte, 6900 gives 2094840000, below 2147483647,
// and 7000 gives 2156000000, above it. The last case needs arithmetic wider than 32 bits: its
// 188967026864 would wrap to -11534160 and seem to fit.
const SizeCase kSizeCases[] = {
    {6900, 1, true},  {7000, 1, false}, {4900, 2, true},  {4950, 2, false},
    {3450, 4, true},  {3500, 4, false}, {32767, 4, false},
};

TEST_F(PsdExportFailures, TheSizeGuardKnowsWhatFits) {
  // Lends its globals to the guard; the sizes under test are passed in doc, so no image that large
  // is allocated.
  ExportInstance instance(8, 8, 8);
  for (const SizeCase& c : kSizeCases) {
    PSDdoc doc{4, 11, c.side, c.side, 0, c.bytesPerChannel};
    EXPECT_EQ(PsdDocumentFits(doc, &instance.globals), c.fits) << c.side << " at " << c.bytesPerChannel;
  }
}

TEST_F(PsdExportFailures, AnOversizedDocumentIsRefusedBeforeRendering) {
  // The smallest 32-bit size in the table above that does not fit.
  ExportInstance instance(3500, 3500, 32);
  FSRef target = oldTarget("huge.psd");
  uint8 cancelled = 0;
  EXPECT_EQ(exportTo(instance, target, &cancelled), kPsdDocumentTooLargeErr);
  EXPECT_EQ(gAbortCalls, 0) << "nothing was rendered";
  EXPECT_EQ(instance.storage->exportPyramid.tileTable, nullptr) << "no pyramid was taken";
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].message, kPsdTooLargeMessage);
  expectOldFileLeft("huge.psd");
}

TEST(PsdStrings, LayerNamesArePaddedToFourBytes) {
  struct Case {
    const char* text;
    uint64_t bytes;
  };
  static const std::string tooLong(300, 'x');  // cut at 255 characters
  // A length byte and the text, filled up to a multiple of four: "map color" is 1 + 9 = 10, so 12,
  // and "abcd" is 5, so 8. The cut text gives 1 + 255 = 256. A null pointer counts as an empty
  // name. kPsdMeasure adds up the bytes without writing a file.
  const Case cases[] = {{"lit map", 8}, {"map color", 12}, {"", 4},   {nullptr, 4},
                        {"abc", 4},     {"abcd", 8},       {tooLong.c_str(), 256}};
  for (const Case& c : cases) EXPECT_EQ(WrCstringToPSDFile(c.text, kPsdMeasure), c.bytes) << (c.text ? c.text : "null");
}

}  // namespace

namespace {

// The merged image's planes as written for a 16 x 16 top layer whose
// left half is fully transparent and right half opaque white.
std::string mergedBytes(int32 bytesPerChannel) {
  ExportInstance instance(16, 16, 8 * bytesPerChannel);
  PyramidDescriptor top{};
  InitPyramidProcs(&top, &instance.globals);
  int32 kind = bytesPerChannel == 1 ? kPyrColor32bit : bytesPerChannel == 2 ? kPyrColor64bit : kPyrColor128bit;
  EXPECT_TRUE(TryToAllocatePyramid_new(&top, 16, 16, kind, kPyrEdgeClamp));
  // The transparent colour is white as well, so an 8- or 16-bit grey square in the result can come
  // only from compositing, and the uncomposited float case has a 1.0 to find.
  float white[4] = {1, 1, 1, 1}, clear[4] = {1, 1, 1, 0};
  for (int32 y = 0; y < 16; ++y)
    for (int32 x = 0; x < 16; ++x) set_unitary_color(x, y, &top, 0, x < 8 ? clear : white);
  ScratchFolder folder;
  folder.write("merged", "");
  FSRef ref = folder.refOf("merged");
  int16 refNum = 0;
  EXPECT_EQ(OpenAFileRef(&ref, &refNum, 1, kFileKindData), noErr);
  ByteTatter tatter;
  TatStart(&tatter, refNum);
  PSDdoc doc{4, 11, 16, 16, 0, bytesPerChannel};
  // The section is measured and then written by the same function, and both passes must give the
  // same count.
  uint64_t measured = WrPSD_image_data_section(doc, &top, kPsdMeasure);
  EXPECT_EQ(WrPSD_image_data_section(doc, &top, PsdStream{&tatter}), measured);
  // Finishing the stream and closing the file come before the read, so that the whole section is
  // in the file by then.
  EXPECT_EQ(TatWrFinish(&tatter), noErr);
  QemCloseFile(refNum);
  DisposePyramidData(&top);
  return folder.read("merged");
}

// The cast to uint8 keeps bytes from 0x80 up from being sign-extended over the bits already
// collected. The result holds at most four bytes.
uint32 bigEndianAt(const std::string& b, size_t at, int size) {
  uint32 v = 0;
  for (int i = 0; i < size; ++i) v = (v << 8) | uint8(b[at + size_t(i)]);
  return v;
}

TEST(PsdMergedImage, TransparentPixelsShowTheCheckerboard) {
  // (x, y) -> sample of the first plane, after the 2-byte compression word.
  struct Case {
    int32 bytesPerChannel;
    int32 x, y;
    uint32 expected;
    const char* why;
  };
  // The squares are 8 pixels wide, so (0, 0) and (0, 8) lie on different ones. The 16-bit values
  // are the 8-bit ones times 128, then doubled: 204 gives 26112 and 52224. Full scale, 32768,
  // would double to 65536, one more than 16 bits hold, hence 65535.
  const Case cases[] = {
      {1, 0, 0, 255, "transparent on a light square"},
      {1, 0, 8, 204, "transparent on a grey square"},
      {1, 12, 8, 255, "opaque white"},
      {2, 0, 0, 65280, "32640 on the 0..32768 scale, doubled"},
      {2, 0, 8, 52224, "26112, doubled"},
      {2, 12, 3, 65535, "full scale is written as 65535"},
      {4, 0, 0, 0x3F800000, "floats are not composited: the stored 1.0"},
  };
  for (const Case& c : cases) {
    std::string b = mergedBytes(c.bytesPerChannel);
    // Rows are 16 samples long: (0, 8) at 2 bytes is sample 128, at byte 2 + 256 = 258.
    size_t at = 2 + (size_t(c.y) * 16 + size_t(c.x)) * size_t(c.bytesPerChannel);
    EXPECT_EQ(bigEndianAt(b, at, c.bytesPerChannel), c.expected) << c.why;
  }
  std::string sixteen = mergedBytes(2);
  ASSERT_EQ(sixteen.size(), 2u + 4u * 16 * 16 * 2) << "one compression word, four planes";
  // The planes follow one another, 512 bytes each at 16 bits, so the fourth starts at 2 + 1536. It
  // is opaque throughout, even where the top layer is transparent.
  for (size_t at = 2 + 3 * 512; at < sixteen.size(); at += 2) EXPECT_EQ(bigEndianAt(sixteen, at, 2), 65535u);
  EXPECT_EQ(mergedBytes(1).size(), 2u + 3u * 16 * 16);
  EXPECT_EQ(mergedBytes(4).size(), 2u + 3u * 16 * 16 * 4);
}

}  // namespace
