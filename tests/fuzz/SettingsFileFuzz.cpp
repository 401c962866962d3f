// Settings files of any version, with their JPEG or legacy preview block:
// both reader modes over the same bytes, into an instance with a live
// preview. The reader must stop at the file's end whatever its words say.
#include "core/FactorySettings.h"
#include "files/SettingsFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/JpegTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFiles files;
  static PreviewInstance instance;
  Globals* globals = instance.g();
  GrabDefaultSettings(globals);
  files.write("input.q1q", data, size);
  FSRef ref = files.refOf("input.q1q");
  uint8 loaded = 0;
  ReadSettingsFileSwitchably(globals, &ref, kReadSettingsAndPreview, &loaded);
  ReadSettingsFileSwitchably(globals, &ref, kReadPreviewOnly, &loaded);
  FuzzCheck(globals->previewWidth >= 0 && globals->previewWidth <= 128 && globals->previewHeight >= 0 &&
                globals->previewHeight <= 128,
            "the preview size left the 0..128 range");
  return 0;
}
