// Ctrl-C during a download, as a user meets it through `kesmara render`
// with a dialog script: the cloud window asks for a source whose server
// answers with a redirect that trickles its body, and SIGINT comes while it
// does. The download ends at once, as after a cancel, leaves no temporary
// file in the Preferences folder, and the program ends by itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/CloudTestSupport.h"
#include "tests/support/GifBytes.h"

namespace {

constexpr int kMostSecondsToWait = 60;  // only against a hang: the run takes a second or two

// Starts the program on script with its Preferences folder in prefs and
// every download sent to standIn; its output goes to outputFile.
pid_t StartProgram(const std::string& script, const std::string& prefs, const std::string& standIn,
                   const std::string& outputFile, const std::string& image) {
  std::vector<std::string> settings = {"HOME=" + prefs, "KESMARA_PREFS_DIR=" + prefs,
                                       "KESMARA_CLOUD_SERVER=" + standIn};
  for (char** variable = environ; *variable; ++variable)
    if (std::strncmp(*variable, "HOME=", 5) != 0 && std::strncmp(*variable, "KESMARA_", 8) != 0)
      settings.push_back(*variable);
  std::vector<char*> environment;
  for (std::string& setting : settings) environment.push_back(setting.data());
  environment.push_back(nullptr);
  const char* arguments[] = {"kesmara", "render", "--size", "96x96", "--dialog-script", script.c_str(),
                             "-o", image.c_str(), nullptr};
  int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 1);
    dup2(out, 2);
    execve(KESMARA_PROGRAM, const_cast<char* const*>(arguments), environment.data());
    _exit(127);
  }
  close(out);
  return pid;
}

// The program's wait status once it ended, or -1 (it is then killed) when
// it had not after kMostSecondsToWait.
int WaitForTheEnd(pid_t pid) {
  int status = 0;
  for (int waited = 0; waited < kMostSecondsToWait * 20; ++waited) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(CloudDownloadProgram, CtrlCEndsADownloadAndLeavesNoTemporaryFile) {
  LoopbackServer server;
  if (!server.running()) GTEST_SKIP() << "the loopback server (/usr/bin/python3) did not start";
  std::filesystem::create_directories(server.files().pathOf("data/east"));
  server.files().write(kSource3Picture, GreyRampGif64());
  ScratchFolder work;
  std::string prefs = work.pathOf("prefs");
  std::filesystem::create_directories(prefs);
  // Opens the cloud window, picks source 3 (item 9) and downloads it.
  std::ofstream(work.pathOf("script.txt")) << "click 17\nclick 9\nclick 1\n";
  const std::string trickle = "/trickle/302/20";
  pid_t pid = StartProgram(work.pathOf("script.txt"), prefs, server.origin() + trickle, work.pathOf("output.txt"),
                           work.pathOf("out.png"));
  ASSERT_GT(pid, 0);
  // SIGINT once the server has begun its answer.
  for (int waited = 0; server.log().empty() && waited < kMostSecondsToWait * 20; ++waited) usleep(50000);
  ASSERT_FALSE(server.log().empty()) << "the download never reached the server";
  kill(pid, SIGINT);
  int status = WaitForTheEnd(pid);
  std::ifstream output(work.pathOf("output.txt"));
  std::string printed((std::istreambuf_iterator<char>(output)), {});
  ASSERT_NE(status, -1) << "the program did not end after Ctrl-C\n" << printed;
  EXPECT_TRUE(WIFEXITED(status)) << "it ended by itself, not by the signal\n" << printed;

  const std::string path = trickle + "/" + kSource3Picture;
  std::string end = server.bodyEnd(path);
  EXPECT_EQ(end.rfind("cut ", 0), 0u) << "the redirect's body ended: " << end;
  EXPECT_EQ(server.log().front(), "302 " + path + " -");
  for (const std::string& line : server.log())
    EXPECT_EQ(line.find("200 "), std::string::npos) << "the redirect was not followed: " << line;
  for (const auto& entry : std::filesystem::directory_iterator(prefs))
    EXPECT_EQ(entry.path().filename().string().find(".download-"), std::string::npos) << entry.path();
  EXPECT_FALSE(std::filesystem::exists(prefs + "/Kesmara clouds.gif")) << "no empty picture file either";
  EXPECT_EQ(printed.find("HTTP error"), std::string::npos) << "a cancel shows no alert\n" << printed;
}

}  // namespace
