/*
 * Prepares a run of the dialog and judges how it ended. DialogRunSettings plants a map with
 * version 99 in the scratch folder before the start, and ExpectTheRunEndsAsCancelWithTheMapWritten
 * looks in the same folder for version 40 afterwards. The changed version word proves that the
 * program wrote the file, since the kept dot is the same in both.
 */
#include "tests/support/DialogOnDisplay.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>

#include "files/StateFileNames.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

std::vector<std::string> DialogRunSettings(const std::string& display, const ScratchFolder& folder) {
  std::filesystem::create_directory(folder.pathOf("prefs"));
  std::filesystem::create_directory(folder.pathOf("tmp"));
  folder.write("prefs/" + std::string(kMemoryDotMapFileName), MapWithDotTwoKept(99));
  return {"DISPLAY=" + display,
          "WAYLAND_DISPLAY=",
          "ASAN_OPTIONS=" + AsanOptionsWith("detect_leaks=0:verify_asan_link_order=0"),
          "KESMARA_PREFS_DIR=" + folder.pathOf("prefs"),
          "TMPDIR=" + folder.pathOf("tmp")};
}

std::string WaitForTheDialogLines(const std::string& display) {
  // 600 tries with a pause of 0.1 s make up the 60 s; the time the searches take comes on top.
  return "export DISPLAY=" + display +
         "\nfor i in $(seq 600); do\n"
         "  wid=$(xdotool search --onlyvisible --name '^Kesmara$' 2>/dev/null | head -n 1)\n"
         "  [ -n \"$wid\" ] && break; sleep 0.1\n"
         "done\n"
         "[ -n \"$wid\" ] || exit 1\n";
}

std::string ExpectTheRunEndsAsCancelWithTheMapWritten(pid_t pid, const ScratchFolder& folder) {
  int status = WaitForKesmara(pid, 20);
  std::string messages = folder.read("messages.txt");
  EXPECT_TRUE(status != -1 && WIFEXITED(status)) << "still running 20 s later, or killed\n" << messages;
  // Without a normal exit there is no exit code to read, and the files would only add follow-on
  // failures.
  if (status == -1 || !WIFEXITED(status)) return messages;
  EXPECT_EQ(WEXITSTATUS(status), 1) << "ended as Cancel\n" << messages;
  EXPECT_EQ(folder.read("prefs/" + std::string(kMemoryDotMapFileName)), MapWithDotTwoKept(40))
      << "the map was not written\n" << messages;
  EXPECT_FALSE(folder.exists("out.png")) << messages;
  EXPECT_TRUE(FolderEntries(folder.pathOf("tmp")).empty()) << "the private folder was left\n" << messages;
  for (const char* fault : {"XIO:", "AddressSanitizer", "runtime error"})
    EXPECT_EQ(messages.find(fault), std::string::npos) << messages;
  return messages;
}

std::string MapWithDotTwoKept(int32_t version) {
  std::string bytes;
  // Appends big-endian, so 99 becomes 00 00 00 63. The map is 26 words, 104 bytes, with dot 2 in
  // bytes 12 to 15.
  auto word = [&bytes](int32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += char((uint32_t(value) >> shift) & 0xFF);
  };
  word(version);
  for (int dot = 0; dot < 25; ++dot) word(dot == 2 ? 1 : 0);
  return bytes;
}
