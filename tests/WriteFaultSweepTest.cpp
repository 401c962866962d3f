// Every writer under injected write failures: each write call an update
// makes fails in turn (WriteFaults.h), and each time the writer must answer
// an error and leave the folder consistent: every file whole (the bytes it
// held before, or the bytes a clean update gives it, never a torn mix, never
// a stray temporary), and where an update writes two things that belong
// together, the pair as well. The state files and settings files must leave
// the folder exactly as it was (the cached settings' label goes on before
// its data); a preset's icon may be left written without the Finder flag
// that shows it, never the flag without a whole icon. A failure the writer
// does not answer is allowed only when it left no trace: the folder is then
// exactly what a clean update gives (a Finder label on a temporary file that
// is about to go, for one).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/FactorySettings.h"
#include "files/FileRefs.h"
#include "files/FinderIcon.h"
#include "files/FinderInfo.h"
#include "files/SettingsFile.h"
#include "files/StateFileNames.h"
#include "files/StateFiles.h"
#include "host/ImageFiles.h"
#include "platform/files/WriteFaults.h"
#include "platform/memory/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/SanitizedSubset.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"

namespace {

using Snapshot = std::map<std::string, std::string>;
// What a reported failure may leave, given the folder before and after a
// clean update.
using FailureCheck = std::function<void(const Snapshot& now, const Snapshot& before, const Snapshot& after)>;

class WriteFaultSweep : public ::testing::Test {
 protected:
  void SetUp() override { GrabDefaultSettings(g()); }
  void TearDown() override { FileWritesFailAt(0); }

  Globals* g() { return instance_.g(); }
  TParameters& settings() { return instance_.hand.parameters; }

  Snapshot snapshot() const {
    Snapshot files;
    for (const std::string& name : folder_.entries()) files[name] = folder_.read(name);
    return files;
  }
  void restore(const Snapshot& files) const {
    for (const std::string& name : folder_.entries()) std::filesystem::remove(folder_.pathOf(name));
    for (const auto& [name, bytes] : files) folder_.write(name, bytes);
  }
  // Paints the live preview with a picture that depends on seed.
  void paintPreview(int32 seed) {
    Picture picture = TestPicture(128, 128);
    for (uint8_t& byte : picture.bytes) byte = uint8_t(byte + seed);
    WriteRGB(&g()->previewPyramid, picture);
  }
  FSRef fileRef(const std::string& name) {
    if (!folder_.exists(name)) folder_.write(name, "");
    return folder_.refOf(name);
  }

  // Each file of now is as it was before or as the clean update left it.
  static void expectEveryFileWhole(const Snapshot& now, const Snapshot& before, const Snapshot& after) {
    auto bytesIn = [](const Snapshot& files, const std::string& name) {
      auto found = files.find(name);
      return found == files.end() ? std::string("(absent)") : found->second;
    };
    std::vector<std::string> names;
    for (const Snapshot* files : {&now, &before, &after})
      for (const auto& entry : *files) names.push_back(entry.first);
    for (const std::string& name : names) {
      std::string bytes = bytesIn(now, name);
      EXPECT_TRUE(bytes == bytesIn(before, name) || bytes == bytesIn(after, name))
          << name << " is neither its previous bytes nor the update's (" << bytes.size() << " bytes)";
    }
  }

  static void expectAsBefore(const Snapshot& now, const Snapshot& before, const Snapshot&) {
    EXPECT_EQ(now, before) << "a reported failure changed the folder";
  }

  // prepare leaves the folder and the instance ready for update, which
  // must succeed when nothing fails; then each of its writes fails in turn,
  // and check judges what each reported failure left.
  void sweep(const std::function<void()>& prepare, const std::function<OSErr()>& update,
             const FailureCheck& check = expectEveryFileWhole) {
    prepare();
    const Snapshot before = snapshot();
    const long firstCall = FileWriteCalls();
    ASSERT_EQ(update(), noErr);
    const long writes = FileWriteCalls() - firstCall;
    const Snapshot after = snapshot();
    ASSERT_GT(writes, 0) << "the update made no write call";
    ASSERT_NE(before, after) << "the update changed nothing, so the sweep could not tell";
    int reported = 0;
    for (int nth = 1; nth <= writes; ++nth) {
      if (!RunsCase(size_t(nth - 1), size_t(writes), 3)) continue;
      SCOPED_TRACE("write call " + std::to_string(nth) + " of " + std::to_string(writes) + " fails");
      restore(before);
      FileWritesFailAt(nth);
      OSErr err = update();
      FileWritesFailAt(0);
      if (err != noErr) {
        ++reported;
        check(snapshot(), before, after);
      } else {
        EXPECT_EQ(snapshot(), after) << "an unreported failure left a trace";
      }
    }
    EXPECT_GT(reported, 0);
  }

  PreviewInstance instance_;
  ScratchFolder folder_;
  ScopedEnv prefsDir_{"KESMARA_PREFS_DIR", folder_.path().c_str()};
};

// Writers of the Preferences folder's state files: each first saves one set
// of settings, and the update saves another over it.
struct StateWriter {
  const char* name;
  std::function<OSErr(Globals*)> write;
};

// A first save (no file before) and a save over an earlier one.
TEST_F(WriteFaultSweep, StateFiles) {
  const StateWriter writers[] = {
      {"cached settings", Settings2Cache},
      {"memory dot", [](Globals* g) { return SaveToMemoryDot(g, 3); }},
      {"memory-dot map", WriteInvocationBracketingSettingsFile},
      {"undo file", [](Globals* g) { return WriteUndoFile(g, 1); }},
  };
  for (const StateWriter& writer : writers)
    for (bool first : {true, false}) {
      SCOPED_TRACE(std::string(writer.name) + (first ? ", first save" : ", over an earlier save"));
      auto prepare = [&] {
        restore({});
        settings().planetSize = 20;
        instance_.storage->memdotPersistent[2] = 0;
        paintPreview(0);
        if (!first) {
          ASSERT_EQ(writer.write(g()), noErr);
        }
        settings().planetSize = 21;
        instance_.storage->memdotPersistent[2] = 1;
        paintPreview(40);
      };
      sweep(prepare, [&] { return writer.write(g()); }, expectAsBefore);
    }
}

TEST_F(WriteFaultSweep, SettingsFile) {
  auto prepare = [&] {
    settings().planetSize = 30;
    paintPreview(0);
    FSRef ref = fileRef("planet.q1q");
    ASSERT_EQ(WriteSettingsFile(g(), &ref), noErr);
    ASSERT_EQ(MacApplyTypeCreator_ref(&ref, FourCC("Q1Qf"), FourCC("pref")), noErr) << "gives it a sidecar to keep";
    settings().planetSize = 31;
    paintPreview(40);
  };
  sweep(
      prepare,
      [&] {
        FSRef ref = folder_.refOf("planet.q1q");
        return WriteSettingsFile(g(), &ref);
      },
      expectAsBefore);
}

// A preset's icon and the Finder flag that shows it, as the folder holds them.
struct PresetIconState {
  bool shown = false;
  std::string icon;  // the icon family's bytes; empty when there is none
};

class PresetIconSweep : public WriteFaultSweep {
 protected:
  PresetIconState iconState(const Snapshot& files) const {
    restore(files);
    PresetIconState state;
    FSRef ref = folder_.refOf("preset.q1q");
    FileInfo info{};
    if (nuGetFileInfo(&ref, &info) == noErr) state.shown = (info.finderFlags & kHasCustomIcon) != 0;
    ResFileRefNum kept = CurResFile();
    ResFileRefNum fork = FSOpenResFile(&ref, fsRdPerm);
    if (fork < 0) return state;
    UseResFile(fork);
    if (Handle icon = Get1Resource(kCustomIconType, kCustomIconID)) {
      state.icon.assign(*icon, size_t(GetHandleSize(icon)));
      ReleaseResource(icon);
    }
    UseResFile(kept);
    CloseResFile(fork);
    return state;
  }

  // The preset's data is untouched, no stray file is left, and the flag is
  // set only over a whole icon, the previous one or the new one.
  void expectIconPairHolds(const Snapshot& now, const Snapshot& before, const Snapshot& after) const {
    EXPECT_EQ(now.at("preset.q1q"), before.at("preset.q1q")) << "the preset's settings changed";
    for (const auto& entry : now) {
      EXPECT_TRUE(before.count(entry.first) || after.count(entry.first)) << "a stray " << entry.first;
    }
    PresetIconState state = iconState(now), previous = iconState(before), updated = iconState(after);
    if (state.shown) {
      EXPECT_TRUE((previous.shown && state.icon == previous.icon) || state.icon == updated.icon)
          << "the Finder flag shows an icon that is neither whole nor one of the two (" << state.icon.size()
          << " bytes)";
    }
    restore(now);
  }
};

// The preset had the first picture's icon, or none; its data now holds a
// second picture, whose icon the update puts in the sidecar.
TEST_F(PresetIconSweep, PresetIcon) {
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "first icon" : "over an earlier icon");
    auto prepare = [&] {
      restore({});
      paintPreview(0);
      FSRef ref = fileRef("preset.q1q");
      ASSERT_EQ(WriteSettingsFile(g(), &ref), noErr);
      if (!first) {
        ASSERT_EQ(ApplyOSXIconToPresetFile(&ref, g()), noErr);
      }
      paintPreview(90);
      ASSERT_EQ(WriteSettingsFile(g(), &ref), noErr);
    };
    sweep(
        prepare,
        [&] {
          FSRef ref = folder_.refOf("preset.q1q");
          return ApplyOSXIconToPresetFile(&ref, g());
        },
        [this](const Snapshot& now, const Snapshot& before, const Snapshot& after) {
          expectIconPairHolds(now, before, after);
        });
  }
}

TEST_F(WriteFaultSweep, HostImageFiles) {
  for (const char* name : {"document.png", "document.tif"}) {
    SCOPED_TRACE(name);
    std::string path = folder_.pathOf(name), error;
    HostImage first = BlankImage(40, 30, 16, true, true), second = BlankImage(40, 30, 16, true, true);
    for (size_t i = 0; i < second.samples.size(); ++i) second.samples[i] = uint8_t(i * 7);
    auto prepare = [&] {
      restore({});
      ASSERT_TRUE(SaveImageFile(path, first, &error)) << error;
    };
    sweep(prepare, [&] { return SaveImageFile(path, second, &error) ? noErr : ioErr; });
  }
}

}  // namespace
