// The state files in the Preferences folder: first runs in an empty
// folder, the memory-dot map against its byte layout (read with Python's
// struct), memory dots and undo files stored and loaded back with their
// previews, the cached settings with their Finder type, the icon of a
// preset, and writes that fail.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/FactorySettings.h"
#include "core/Storage.h"
#include "files/FileRefs.h"
#include "files/FinderIcon.h"
#include "files/FinderInfo.h"
#include "files/PresetPreview.h"
#include "files/SettingsFile.h"
#include "files/StateFileNames.h"
#include "files/StateFiles.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/Python.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Every test works in its own empty Preferences folder, with the default settings loaded into a
// private instance. The functions under test take their state from g(), so the accessors below
// reach the same settings, flags and preview that those functions read and write.
class StateFiles : public ::testing::Test {
 protected:
  void SetUp() override { GrabDefaultSettings(g()); }

  Globals* g() { return instance_.g(); }
  TParameters& settings() { return instance_.hand.parameters; }
  int32* flags() { return instance_.storage->memdotPersistent; }
  // Paints the live preview with the test pattern.
  void paintPreview() { WriteRGB(&g()->previewPyramid, TestPicture(128, 128)); }
  Picture preview() { return ReadRGB(&g()->previewPyramid); }
  // The map's words as Python's struct reads them.
  std::string mapWords() {
    // Python serves as an independent reader, so an error in byte order cannot cancel out between
    // the program's own writer and reader. The output is the file's length, then its big-endian
    // signed 32-bit words. Without Python the placeholder text makes the comparison fail visibly.
    std::optional<std::string> python = FindPython();
    if (!python) return "(no python3)";
    std::string script = "import struct,sys; b=open(sys.argv[1],'rb').read(); "
                         "print(len(b), *struct.unpack('>%di' % (len(b)//4), b))";
    return RunCommand(ShellQuote(*python) + " -c " + ShellQuote(script) + " " +
                      ShellQuote(prefs_.pathOf(kMemoryDotMapFileName)))
        .value_or("(failed)");
  }

  // Declaration order matters: the folder must exist before its path goes into the environment,
  // and the instance is built after both. Destruction runs the other way, so the folder goes last.
  ScratchFolder prefs_;
  ScopedEnv prefsDir_{"KESMARA_PREFS_DIR", prefs_.path().c_str()};
  PreviewInstance instance_;
};

TEST_F(StateFiles, AFirstRunReadsNothingAndItsShutdownWritesAnEmptyMap) {
  settings().planetSize = 33;
  flags()[4] = 7;  // a flag that the missing map does not touch
  TParameters before = settings();
  Cache2Settings(g());
  ReadInvocationBracketingSettingsFile(g());
  EXPECT_EQ(std::memcmp(&before, &settings(), sizeof before), 0);
  EXPECT_EQ(flags()[4], 7);
  EXPECT_TRUE(prefs_.entries().empty()) << "reading makes nothing";

  // Clears the 7 set above, which would otherwise be written to the map as a set flag.
  std::fill(flags(), flags() + kMemoryDotCount, 0);
  ASSERT_EQ(WriteInvocationBracketingSettingsFile(g()), noErr);
  EXPECT_EQ(prefs_.entries(), std::vector<std::string>{kMemoryDotMapFileName});
  std::string zeros;
  for (int n = 0; n < kMemoryDotCount; ++n) zeros += " 0";
  EXPECT_EQ(mapWords(), "104 40" + zeros + "\n") << "104 bytes: the version 40 and 25 zeros";
}

TEST_F(StateFiles, TheMapLoadsTheFlagsItHolds) {
  // Most significant byte first, as in the map file: 40 becomes 00 00 00 28 and -1 becomes FF FF
  // FF FF.
  auto word = [](int32 value) {
    return std::string{char(uint32(value) >> 24), char(uint32(value) >> 16), char(uint32(value) >> 8), char(value)};
  };
  struct Case {
    std::string bytes;
    std::vector<int32> firstFour;
    const char* why;
  } cases[] = {
      {word(40), {0, 0, 0, 0}, "only the version word: the reads fail and every flag keeps 0"},
      {word(40) + word(1) + word(0) + word(1), {1, 0, 1, 0}, "a short map loads the flags it holds"},
      {word(12345) + word(0) + word(1) + word(7) + word(-1), {0, 1, 1, 1}, "any version; non-zero flags read as 1"},
      {"", {0, 0, 0, 0}, "an empty map loads nothing"},
  };
  for (const Case& c : cases) {
    // Without this, flags loaded by the case before could satisfy this one.
    std::fill(flags(), flags() + kMemoryDotCount, 0);
    prefs_.write(kMemoryDotMapFileName, c.bytes);
    ReadInvocationBracketingSettingsFile(g());
    EXPECT_EQ(std::vector<int32>(flags(), flags() + 4), c.firstFour) << c.why;
    // The remaining 21 of the 25 flags must stay clear, whatever the file held.
    EXPECT_EQ(std::count(flags() + 4, flags() + kMemoryDotCount, 0), kMemoryDotCount - 4) << c.why;
  }
}

TEST_F(StateFiles, TheMapRoundTripsEveryFlag) {
  // Sets flags 0, 3, 6 and so on up to 24, nine in all; the uneven pattern would show a shift by
  // one word.
  for (int n = 0; n < kMemoryDotCount; ++n) flags()[n] = n % 3 == 0;
  // A longer old map, all flags clear as this run read them, leaves no tail.
  prefs_.write(kMemoryDotMapFileName, std::string(300, '\0'));
  ASSERT_EQ(WriteInvocationBracketingSettingsFile(g()), noErr);
  EXPECT_EQ(mapWords(), "104 40 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1\n");
  std::vector<int32> written(flags(), flags() + kMemoryDotCount);
  // Wiped so that the flags compared below can only have come from the file.
  std::fill(flags(), flags() + kMemoryDotCount, 0);
  ReadInvocationBracketingSettingsFile(g());
  EXPECT_EQ(std::vector<int32>(flags(), flags() + kMemoryDotCount), written);
}

TEST_F(StateFiles, AStoredMemoryDotLoadsBackWithItsPreview) {
  settings().planetSize = 61;
  settings().randomSeed = 4242;
  paintPreview();
  Picture stored = preview();
  ASSERT_EQ(SaveToMemoryDot(g(), 7), noErr);
  EXPECT_TRUE(prefs_.exists("Kesmara memory dot 7.q1q"));

  settings().planetSize = 5;
  settings().randomSeed = 1;
  // Together with the changed settings this removes every trace of the stored state from memory; a
  // load that skipped the preview would leave it blank and fail the comparison.
  Build_blank_preview(g());
  ASSERT_EQ(LoadFromMemoryDot(g(), 7), noErr);
  EXPECT_EQ(settings().planetSize, 61);
  EXPECT_EQ(settings().randomSeed, 4242);
  EXPECT_GT(Psnr(preview(), stored), 30.0) << "the preview comes back through its JPEG";

  // A failed load must be harmless: the settings and the preview shown are compared byte for byte
  // with these copies.
  TParameters before = settings();
  Picture shown = preview();
  EXPECT_EQ(LoadFromMemoryDot(g(), 8), fnfErr) << "dot 8 was never stored";
  EXPECT_EQ(std::memcmp(&before, &settings(), sizeof before), 0);
  EXPECT_EQ(preview().bytes, shown.bytes);
  // The nearest numbers outside the valid dots, 0 to 24.
  for (int32 n : {-1, 25}) {
    EXPECT_EQ(SaveToMemoryDot(g(), n), paramErr) << n;
    EXPECT_EQ(LoadFromMemoryDot(g(), n), paramErr) << n;
  }
}

TEST_F(StateFiles, MemoryDotReferencesAreMadeOnlyForWriting) {
  FSRef ref;
  EXPECT_EQ(GetMemoryDotsFileRef(&ref, 3, 0), fnfErr);
  EXPECT_TRUE(prefs_.entries().empty());
  // The last argument decides: with 0 only an existing file is found, with 1 a missing one is
  // created, so the same lookup with 0 succeeds afterwards.
  ASSERT_EQ(GetMemoryDotsFileRef(&ref, 3, 1), noErr);
  EXPECT_EQ(std::string(ref.path), prefs_.pathOf("Kesmara memory dot 3.q1q"));
  EXPECT_EQ(GetMemoryDotsFileRef(&ref, 3, 0), noErr);
  EXPECT_EQ(GetMemoryDotsFileRef(&ref, 25, 1), paramErr);
}

TEST_F(StateFiles, TheCachedSettingsCarryTheirTypeAndLoadBack) {
  settings().seaLevel = 44;
  ASSERT_EQ(Settings2Cache(g()), noErr);
  FSRef ref = prefs_.refOf(kCachedSettingsFileName);
  FileInfo info{};
  ASSERT_EQ(nuGetFileInfo(&ref, &info), noErr);
  EXPECT_EQ(info.fileType, 0x29E4B75Du);
  EXPECT_EQ(info.fileCreator, FourCC("pref"));
  // Any other value will do; it makes 44 obtainable only from the cache file.
  settings().seaLevel = 2;
  Cache2Settings(g());
  EXPECT_EQ(settings().seaLevel, 44);
}

TEST_F(StateFiles, UndoFilesHoldOneSnapshotPerSlot) {
  settings().craterCount = 11;
  ASSERT_EQ(WriteUndoFile(g(), 0), noErr);
  settings().craterCount = 22;
  ASSERT_EQ(WriteUndoFile(g(), 1), noErr);
  EXPECT_TRUE(prefs_.exists("Kesmara undo 0"));
  EXPECT_TRUE(prefs_.exists("Kesmara undo 1"));
  // Slot 0 is read after slot 1 was written, which shows that the second snapshot did not replace
  // the first.
  ASSERT_EQ(ReadUndoFile(g(), 0), noErr);
  EXPECT_EQ(settings().craterCount, 11);
  ASSERT_EQ(ReadUndoFile(g(), 1), noErr);
  EXPECT_EQ(settings().craterCount, 22);
  // Only slots 0 and 1 exist.
  EXPECT_EQ(WriteUndoFile(g(), 2), paramErr);
}

TEST_F(StateFiles, APresetsPreviewGoesIntoACanvasAndBecomesItsIcon) {
  paintPreview();
  ASSERT_EQ(SaveToMemoryDot(g(), 1), noErr);
  PyramidDescriptor none{};  // the live preview's absence makes a file without one
  // Swapping lends the painted preview to the local variable while an empty one is saved. The
  // second swap must follow, or the instance would go on without its preview and the painted one
  // would be lost.
  std::swap(none, g()->previewPyramid);
  ASSERT_EQ(SaveToMemoryDot(g(), 2), noErr);
  std::swap(none, g()->previewPyramid);

  FSRef with, without;
  ASSERT_EQ(GetMemoryDotsFileRef(&with, 1, 0), noErr);
  ASSERT_EQ(GetMemoryDotsFileRef(&without, 2, 0), noErr);
  // This pyramid is not part of Globals, so the test itself must prepare it before the load and
  // dispose of it afterwards.
  PyramidDescriptor canvas{};
  InitPyramidProcs(&canvas, g());
  EXPECT_FALSE(LoadPresetPreviewIntoPyr(&without, &canvas, g(), 64));
  // Taken before a blank preview is built, so the comparison shows what the failed load left
  // behind, not what the test drew.
  Picture blank = preview();
  Build_blank_preview(g());
  EXPECT_EQ(blank.bytes, preview().bytes) << "the live preview is left blank";
  ASSERT_TRUE(LoadPresetPreviewIntoPyr(&with, &canvas, g(), 64));
  EXPECT_EQ(canvas.levelWidth[0], 64);
  // The limit is lower than for a plain reload: besides the JPEG loss, a 128-pixel picture reduced
  // to 64 is compared with the pattern drawn directly at 64.
  EXPECT_GT(Psnr(ReadRGB(&canvas), TestPicture(64, 64)), 20.0) << "the stored preview, halved";
  DisposePyramidData(&canvas);

  // Having no preview is not an error. The icon would live in the "._" sidecar, so the absence of
  // that file proves that nothing was attached.
  EXPECT_EQ(ApplyOSXIconToPresetFile(&without, g()), noErr);
  EXPECT_FALSE(prefs_.exists("._Kesmara memory dot 2.q1q")) << "no preview, no icon";
  ASSERT_EQ(ApplyOSXIconToPresetFile(&with, g()), noErr);
  FileInfo info{};
  ASSERT_EQ(nuGetFileInfo(&with, &info), noErr);
  EXPECT_TRUE(info.finderFlags & kHasCustomIcon);
}

// Each writer, its file's name, and a change it would save.
struct Writer {
  const char* name;
  std::string file;
  std::function<OSErr(Globals*)> write;
};

TEST_F(StateFiles, AFailedWriteKeepsThePreviousFileAndAnswersItsError) {
  std::vector<Writer> writers = {
      {"cached settings", kCachedSettingsFileName, Settings2Cache},
      {"memory dot", MemoryDotFileName(3), [](Globals* g) { return SaveToMemoryDot(g, 3); }},
      {"memory-dot map", kMemoryDotMapFileName, WriteInvocationBracketingSettingsFile},
      {"undo file", UndoFileName(1), [](Globals* g) { return WriteUndoFile(g, 1); }},
  };
  paintPreview();
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    {
      // Even the smallest of these files, the map with its 104 bytes, is over 100, so each write
      // must fail. The inner braces end the limit before the next, unrestricted write.
      FileSizeLimit limit(100);
      EXPECT_EQ(writer.write(g()), dskFulErr);
    }
    EXPECT_FALSE(prefs_.exists(writer.file)) << "a failed first save leaves no file";
    ASSERT_EQ(writer.write(g()), noErr);
    std::string previous = prefs_.read(writer.file);
    // One change for each kind of file: the settings for three of the writers and a flag for the
    // map. The new contents would thus differ from the old, and a partial or completed overwrite
    // could not pass as the previous file.
    settings().planetSize += 1;
    flags()[0] = !flags()[0];
    {
      FileSizeLimit limit(100);
      EXPECT_EQ(writer.write(g()), dskFulErr);
    }
    EXPECT_EQ(prefs_.read(writer.file), previous);
  }
  // Checked once after all the writers, over the whole folder, since each has by then failed twice
  // and succeeded once.
  for (const std::string& entry : prefs_.entries())
    EXPECT_EQ(entry.find("being saved"), std::string::npos) << "a temporary file was left: " << entry;
}

}  // namespace
