// The sign-in window as a user meets it through `kesmara render` with a
// dialog script, against a loopback server whose every path wants an
// account: the right name and password download the source, wrong ones end
// in the authentication alert, Cancel keeps the clouds there were, and a
// redirect to another host takes no credentials along. The password shows
// up in nothing the run writes under its HOME, nor in its output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/CloudTestSupport.h"
#include "tests/support/GifBytes.h"
#include "tests/support/Python.h"
#include "tests/support/RecordedSettings.h"

namespace {

constexpr char kBasicValue[] = "Y2lycnVzLXVzZXI6TmltYnVzLTcteHl6enk=";  // base64 of "cirrus-user:Nimbus-7-xyzzy"
constexpr char kRefused[] =
    "Authentication failed. Visit satellite-archive.kesmara.example and request a free password.";

struct SignInOutcome {
  int exitCode;
  std::string output;
};

class CloudSignInProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.running()) GTEST_SKIP() << "the loopback server (/usr/bin/python3) did not start";
    std::filesystem::create_directories(server.files().pathOf("data/east"));
    server.files().write(kSource3Picture, GreyRampGif64());
    std::filesystem::create_directories(home());
  }
  // Runs the program; standInPath follows the server's origin in every
  // download URL.
  SignInOutcome run(const std::string& script, const std::string& standInPath) {
    std::ofstream(work.pathOf("script.txt")) << script;
    std::string command = "HOME=" + ShellQuote(home()) + " KESMARA_PREFS_DIR=" + ShellQuote(home() + "/prefs") +
                          " KESMARA_SCRIPT_LOG=" + ShellQuote(home() + "/scripts.log") +
                          " KESMARA_CLOUD_SERVER=" + ShellQuote(server.origin() + standInPath) + " " +
                          ShellQuote(KESMARA_PROGRAM) + " render --size 96x96 --dialog-script " +
                          ShellQuote(work.pathOf("script.txt")) + " --record " +
                          ShellQuote(work.pathOf("recorded.txt")) + " -o " + ShellQuote(work.pathOf("out.png")) +
                          " 2>&1";
    SignInOutcome outcome{-1, RunCommand(command + "; echo exit=$?").value_or("")};
    size_t at = outcome.output.rfind("exit=");
    if (at != std::string::npos) outcome.exitCode = std::stoi(outcome.output.substr(at + 5));
    return outcome;
  }
  // Opens the cloud window, picks source 3 (item 9) and downloads it.
  static std::string pickSource3() { return "click 17\nclick 9\nclick 1\n"; }
  static std::string signIn(const std::string& password) {
    return "type " + std::string(kSignInUser) + "\nkey tab\ntype " + password + "\n";
  }
  std::string home() const { return work.pathOf("home"); }
  bool cached(int source) const {
    char name[40];
    std::snprintf(name, sizeof name, "/prefs/Kesmara cached clouds %02d", source);
    return std::filesystem::exists(home() + name);
  }
  std::map<std::string, std::string> recorded() { return RecordedKeys(work.pathOf("recorded.txt")); }
  // Neither the password nor the credentials' header value in the output
  // or in any file under HOME.
  void expectNoTrace(const SignInOutcome& outcome) {
    EXPECT_EQ(outcome.output.find(kSignInPassword), std::string::npos) << outcome.output;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home())) {
      if (!entry.is_regular_file()) continue;
      ++files;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(bytes.find(kSignInPassword), std::string::npos) << entry.path();
      EXPECT_EQ(bytes.find(kBasicValue), std::string::npos) << entry.path();
    }
    EXPECT_GT(files, 0) << "the run wrote its Preferences files under HOME";
  }

  LoopbackServer server{std::string(kSignInUser) + ":" + kSignInPassword};
  ScratchFolder work;
};

TEST_F(CloudSignInProgram, TheRightNameAndPasswordDownloadTheSource) {
  std::string picture = work.pathOf("signin.png");
  SignInOutcome outcome = run(pickSource3() + signIn(kSignInPassword) + "screenshot " + picture + "\nkey return\nkey return\n",
                        "/private");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  auto keys = recorded();
  EXPECT_EQ(keys["0020"], " boolean true") << "real clouds on";
  EXPECT_EQ(keys["0047"], " integer 3");
  EXPECT_TRUE(cached(3));
  std::vector<std::string> log = server.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "401 /private/data/east/latest_eastirhem.gif -");
  EXPECT_EQ(log.back(), "200 /private/data/east/latest_eastirhem.gif Basic " + std::string(kBasicValue));
  EXPECT_TRUE(std::filesystem::exists(picture));
  expectNoTrace(outcome);
}

TEST_F(CloudSignInProgram, AWrongPasswordEndsInTheAuthenticationAlert) {
  SignInOutcome outcome = run(pickSource3() + signIn("Cumulus-9-abcd") + "key return\nkey return\nkey return\n", "/private");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find(kRefused), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find("Cumulus-9-abcd"), std::string::npos) << outcome.output;
  EXPECT_EQ(recorded()["0020"], " boolean false");
  EXPECT_FALSE(cached(3));
  expectNoTrace(outcome);
}

TEST_F(CloudSignInProgram, CancelKeepsTheCloudsThereWere) {
  SignInOutcome first = run(pickSource3() + "key return\n", "");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  ASSERT_TRUE(cached(3));
  // Source 4 (item 10) wants an account; the user cancels the sign-in.
  SignInOutcome second = run("click 17\nclick 10\nclick 1\ntype " + std::string(kSignInUser) + "\nkey escape\nkey return\n",
                       "/private");
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(second.output.find("Authentication failed"), std::string::npos) << second.output;
  EXPECT_EQ(second.output.find("HTTP error"), std::string::npos) << second.output;
  auto keys = recorded();
  EXPECT_EQ(keys["0020"], " boolean true") << "the clouds of source 3 stay on";
  EXPECT_EQ(keys["0047"], " integer 3");
  EXPECT_FALSE(cached(4));
}

TEST_F(CloudSignInProgram, ARedirectToAnotherHostTakesNoCredentialsAlong) {
  SignInOutcome outcome = run(pickSource3() + signIn(kSignInPassword) + "key return\nkey return\nkey return\n",
                        "/private/away/localhost/private");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find(kRefused), std::string::npos) << outcome.output;
  std::vector<std::string> log = server.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "401 /private/data/east/latest_eastirhem.gif -") << "localhost was sent nothing";
  EXPECT_EQ(recorded()["0020"], " boolean false");
  expectNoTrace(outcome);
}

}  // namespace
