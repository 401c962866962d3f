// Sign-in for the cloud downloads, in the test's own process: the password
// field of the toolkit, the sign-in window answered by a headless script,
// and downloads from a loopback server whose /private/ paths want an
// account. Credentials go to the origin that asked only, are kept for the
// run once they worked, and end up in no file; the rule of which requests
// may carry them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clouds/CloudDownload.h"
#include "clouds/CloudServers.h"
#include "host/ImageFiles.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/SignInWindow.h"
#include "platform/toolbox/StandardAlert.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"
#include "platform/urlaccess/CredentialScope.h"
#include "platform/urlaccess/URLAccess.h"
#include "tests/support/CloudTestSupport.h"

namespace {

// base64 of "cirrus-user:Nimbus-7-xyzzy" and of "cirrus-user:wrong-pass-99".
constexpr char kRightBasic[] = "Basic Y2lycnVzLXVzZXI6TmltYnVzLTcteHl6enk=";
constexpr char kWrongBasic[] = "Basic Y2lycnVzLXVzZXI6d3JvbmctcGFzcy05OQ==";

// One script answers one window: the name, Tab to reach the password, then Return to accept. Two
// of them joined together answer two windows in turn.
std::string SignInScript(const std::string& name, const std::string& password) {
  return "type " + name + "\nkey tab\ntype " + password + "\nkey return\n";
}

// A script that does not parse is reported here, but ASSERT_TRUE returns from this helper only, so
// the calling test still goes on.
void UseScript(const std::string& script) {
  std::string error;
  ASSERT_TRUE(ToolboxUseHeadlessScript(script, &error)) << error;
}

// --- The password field --------------------------------------------------

TEST(PasswordField, AnswersBulletsUnlessAskedForItsClearText) {
  IBNibRef nib = nullptr;
  // The two fields differ in nothing but id, place and the password flag, so a difference in what
  // they answer comes from that flag. The ids are what the ControlID values below look up.
  ASSERT_EQ(CreateNibReferenceFromText(R"({"windows": {"w": {"class": 4, "size": [200, 80], "controls": [
      {"kind": "edit", "id": 1, "frame": [10, 10, 180, 22], "password": true},
      {"kind": "edit", "id": 2, "frame": [10, 40, 180, 22]}]}}})",
                                       &nib),
            noErr);
  WindowRef window = nullptr;
  ASSERT_EQ(CreateWindowFromNib(nib, CFSTR("w"), &window), noErr);
  DisposeNibReference(nib);
  ControlRef password = nullptr, plain = nullptr;
  ControlID first{FourCC("MVPP"), 1}, second{FourCC("MVPP"), 2};
  GetControlByID(window, &first, &password);
  GetControlByID(window, &second, &plain);
  // The text is three bytes, since z is no hex digit and ends the escape. In Mac Roman é is the
  // single byte 0x8E and the bullet 0xA5, so a character and a byte count alike here.
  ASSERT_EQ(SetControlData(password, 0, kControlEditTextPasswordTag, 3, "a\x8Ez"), noErr);  // 0x8E: é
  ASSERT_EQ(SetControlData(plain, 0, kControlEditTextTextTag, 3, "abc"), noErr);

  struct Case {
    ControlRef field;
    OSType tag;
    std::string expected;  // empty: the tag is refused
    const char* why;
  };
  const Case cases[] = {
      {password, kControlEditTextTextTag, "\xA5\xA5\xA5", "the shown text is one bullet a character"},
      {password, kControlEditTextPasswordTag, "a\x8Ez", "'pass' answers the clear text"},
      {plain, kControlEditTextTextTag, "abc", "an ordinary field shows what it holds"},
      {plain, kControlEditTextPasswordTag, "", "only a password field has a clear text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    char text[16] = {};
    size_t size = 0;
    // The status decides which check applies, and size, not a closing zero, bounds the text that
    // is compared.
    OSStatus status = GetControlData(c.field, 0, c.tag, sizeof text, text, &size);
    if (c.expected.empty()) {
      EXPECT_EQ(status, errDataNotSupported);
    } else {
      EXPECT_EQ(status, noErr);
      EXPECT_EQ(std::string(text, size), c.expected);
    }
  }
  // The CFString form has to hide the text as well. It gives the same three bullets, now as
  // U+2022, and the caller releases the string.
  CFStringRef shown = nullptr;
  ASSERT_EQ(GetControlData(password, 0, kControlEditTextCFStringTag, sizeof shown, &shown, nullptr), noErr);
  EXPECT_EQ(CFStringUTF8(shown), "\u2022\u2022\u2022");
  CFRelease(shown);
  DisposeWindow(window);
}

// --- The sign-in window --------------------------------------------------

class SignInWindow : public ::testing::Test {
 protected:
  // gtest calls this after a failed assertion too, so a test that stops early still resets the
  // toolbox.
  void TearDown() override { ToolboxReset(); }
};

TEST_F(SignInWindow, AnswersWhatTheScriptTyped) {
  struct Case {
    const char* script;
    SignInAnswer answer;
    const char* name;
    const char* password;
    const char* why;
  };
  // The last two cases differ in a way the downloads depend on. A script that runs dry while the
  // window is up counts as a cancel, which ends a download quietly, while no input at all means
  // nobody can be asked, and the server's refusal then stands with its alert.
  const Case cases[] = {
      {"type ann\nkey tab\ntype pw\nkey return\n", SignInAnswer::given, "ann", "pw", "Tab moves to the password"},
      {"type ann\nkey tab\ntype pwx\nkey backspace\nkey return\n", SignInAnswer::given, "ann", "pw",
       "backspace takes the last character back"},
      {"type jos\xC3\xA9\nkey tab\ntype \xC3\xBC\nkey return\n", SignInAnswer::given, "jos\xC3\xA9", "\xC3\xBC",
       "text comes out as UTF-8"},
      {"type ann\nkey tab\ntype pw\nkey escape\n", SignInAnswer::cancelled, "", "", "Escape cancels"},
      {"type ann\n", SignInAnswer::cancelled, "", "", "the input ending while the window is up cancels it"},
      {"", SignInAnswer::nobodyToAsk, "", "", "without input to come no window shows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    UseScript(c.script);
    // Both buffers start uninitialised, so the comparisons below also require AskForSignIn to
    // leave a terminated string in each on every outcome. After a cancel both must be empty, even
    // though "ann" and "pw" had been typed.
    char name[kSignInTextBytes], password[kSignInTextBytes];
    EXPECT_EQ(AskForSignIn("archive.example", name, password), c.answer);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(password, c.password);
    EXPECT_EQ(ToolboxLiveCounts().windows, 0) << "the window is gone";
  }
}

// Two passwords of the same length give the same picture: nothing of the
// password but its length reaches the screen.
TEST_F(SignInWindow, ThePictureShowsOnlyBullets) {
  ScratchFolder folder;
  // Takes the picture while the window is still up and then escapes, so only the password differs
  // from one call to the next. An image that fails to load is reported and comes back without
  // usable samples.
  auto picture = [&](const std::string& password, const std::string& file) {
    UseScript("type " + std::string(kSignInUser) + "\nkey tab\ntype " + password + "\nscreenshot " + folder.pathOf(file) +
              "\nkey escape\n");
    char name[kSignInTextBytes], typed[kSignInTextBytes];
    EXPECT_EQ(AskForSignIn("127.0.0.1", name, typed), SignInAnswer::cancelled);
    HostImage image;
    std::string error;
    EXPECT_TRUE(LoadImageFile(folder.pathOf(file), &image, &error)) << error;
    return image.samples;
  };
  std::vector<uint8_t> right = picture(kSignInPassword, "right.png");
  std::vector<uint8_t> other = picture("abcdefghijklmn", "other.png");
  std::vector<uint8_t> shorter = picture("abc", "shorter.png");
  // Guards the premise of the comparison: "abcdefghijklmn" also has 14 characters, so any
  // difference between the two pictures would come from the characters themselves.
  ASSERT_EQ(std::strlen(kSignInPassword), 14u);
  // Two empty pictures would compare equal and prove nothing.
  ASSERT_FALSE(right.empty());
  EXPECT_EQ(right, other);
  // Without this a field that drew nothing at all would pass the equality above.
  EXPECT_NE(right, shorter) << "the bullets are drawn";
}

// --- Downloads that want an account --------------------------------------

class CloudSignIn : public ::testing::Test {
 protected:
  // GTEST_SKIP leaves SetUp at once and the test body is not run, but TearDown still is, so
  // TearDown must cope with a SetUp that stopped at its first line.
  void SetUp() override {
    if (!server.running()) GTEST_SKIP() << "the loopback server (/usr/bin/python3) did not start";
    SetAlertsQuiet(true);
    ClearRecordedAlerts();
    // Sign-ins are kept for the whole process, not for a fixture, so one left by an earlier test
    // would answer the server without a window.
    URLAccessForgetSignIns();
    server.files().write("pic.gif", "picture");
    // With an empty script there is nobody to ask. A test that expects the window sets its own
    // script afterwards.
    UseScript("");
  }
  void TearDown() override {
    URLAccessForgetSignIns();
    SetAlertsQuiet(false);
    ToolboxReset();
  }
  // Puts "old" into a target that does not exist yet, so that a failed download can be shown to
  // have left the file alone. A target from an earlier fetch keeps its contents. The result is 0
  // on success and otherwise the error code.
  int16 fetch(const std::string& url, const char* target = "target") {
    if (!cloud.prefs.exists(target)) cloud.prefs.write(target, "old");
    FSRef ref = cloud.prefs.refOf(target);
    return AttemptDownload(url.c_str(), &ref, true, nullptr);
  }
  int16 fetchPrivate(const char* target = "target") { return fetch(server.origin() + "/private/pic.gif", target); }
  std::vector<std::string> alerts() {
    std::vector<std::string> shown;
    for (const RecordedAlert& a : RecordedAlerts()) shown.push_back(a.message + " / " + a.explanation);
    return shown;
  }
  // Joined with " / " just as alerts() joins message and explanation, so the two lists compare
  // directly. The number is the one a refused fetch returns.
  std::vector<std::string> refusedAlert() {
    return {std::string("Authentication failed. Visit ") + ServerHostName(kSatelliteArchiveServer) +
            " and request a free password. / Error -30776."};
  }
  // No file the run left holds the password or the credentials' header.
  void expectNoSecretInFiles() {
    for (const std::string& name : cloud.prefs.entries()) {
      std::string bytes = cloud.prefs.read(name);
      EXPECT_EQ(bytes.find(kSignInPassword), std::string::npos) << name;
      // Skips the six characters of "Basic " so that the encoded credentials are found even where
      // they stand without the scheme.
      EXPECT_EQ(bytes.find(kRightBasic + 6), std::string::npos) << name;
    }
  }

  // The account is given as name:password, the same text that kRightBasic encodes.
  LoopbackServer server{std::string(kSignInUser) + ":" + kSignInPassword};
  CloudInstance cloud;
  // Must stay below cloud, because its initialiser reads that folder's path and members are built
  // in order of declaration. With HOME there, a .netrc written by a test is the one the download
  // finds, and the user's own plays no part.
  ScopedEnv home{"HOME", cloud.prefs.path().c_str()};
};

TEST_F(CloudSignIn, TheWindowsCredentialsAreTriedOnceAndKeptForTheRun) {
  UseScript(SignInScript(kSignInUser, kSignInPassword));
  EXPECT_EQ(fetchPrivate(), 0);
  EXPECT_EQ(cloud.prefs.read("target"), "picture");
  // The second download asks nobody: the script has ended.
  EXPECT_EQ(fetchPrivate("again"), 0) << "the sign-in is kept for the run";
  URLAccessForgetSignIns();
  EXPECT_EQ(fetchPrivate("after"), -30776) << "the run's end forgets it";
  std::string path = "/private/pic.gif ";
  // The first bare request brings up the window. The retry begins bare again to learn the
  // challenge and then sends Basic, which makes three lines. A kept sign-in saves the opening
  // attempt but not the challenge, which makes two.
  std::vector<std::string> expected = {
      "401 " + path + "-", "401 " + path + "-", "200 " + path + kRightBasic,  // asked, then signed in
      "401 " + path + "-", "200 " + path + kRightBasic,                      // kept
      "401 " + path + "-"};                                                  // forgotten
  EXPECT_EQ(server.log(), expected);
  // Three downloads but one alert, that of the last.
  EXPECT_EQ(alerts(), refusedAlert());
  expectNoSecretInFiles();
}

TEST_F(CloudSignIn, ASecondRefusalShowsTheAuthenticationAlert) {
  // The second, right sign-in waits in the script as a trap: if the window came up twice for one
  // download, that download would succeed instead of returning -30776. The later fetch uses it up.
  UseScript(SignInScript(kSignInUser, "wrong-pass-99") + SignInScript(kSignInUser, kSignInPassword));
  EXPECT_EQ(fetchPrivate(), -30776);
  EXPECT_EQ(cloud.prefs.read("target"), "old");
  EXPECT_EQ(alerts(), refusedAlert());
  std::string path = "/private/pic.gif ";
  EXPECT_EQ(server.log(), (std::vector<std::string>{"401 " + path + "-", "401 " + path + "-",
                                                    "401 " + path + kWrongBasic}))
      << "one retry only";
  // The refused sign-in is not kept: the next download asks again.
  EXPECT_EQ(fetchPrivate(), 0);
}

TEST_F(CloudSignIn, CancelEndsTheDownloadWithoutAnAlert) {
  UseScript("type " + std::string(kSignInUser) + "\nkey escape\n");
  // A cancel has its own code, distinct from the refusal, and that is how it stays without an
  // alert.
  EXPECT_EQ(fetchPrivate(), userCanceledErr);
  EXPECT_EQ(cloud.prefs.read("target"), "old");
  EXPECT_TRUE(alerts().empty());
  // Only the bare request that was refused; after a cancel there is no retry.
  EXPECT_EQ(server.log().size(), 1u);
}

TEST_F(CloudSignIn, ARefusedNetrcEntryGivesWayToTheWindow) {
  // This folder is HOME for the test, and the machine name must match the host in server.origin()
  // for the entry to apply.
  cloud.prefs.write(".netrc", "machine 127.0.0.1 login cirrus-user password wrong-pass-99\n");
  UseScript(SignInScript(kSignInUser, kSignInPassword));
  EXPECT_EQ(fetchPrivate(), 0);
  std::string path = "/private/pic.gif ";
  // The retry goes straight to Basic: the host's challenge is known by then.
  EXPECT_EQ(server.log(), (std::vector<std::string>{"401 " + path + "-", "401 " + path + kWrongBasic,
                                                    "200 " + path + kRightBasic}));
}

TEST_F(CloudSignIn, CredentialsGoOnlyToTheOriginThatAsked) {
  UseScript(SignInScript(kSignInUser, kSignInPassword));
  // Signed in at 127.0.0.1, redirected to localhost: nothing goes along,
  // and nobody is asked for localhost's account.
  EXPECT_EQ(fetch(server.origin() + "/private/away/localhost/private/pic.gif"), -30776);
  // Kept after a download that worked, still only for 127.0.0.1's origin.
  UseScript(SignInScript(kSignInUser, kSignInPassword));
  EXPECT_EQ(fetchPrivate(), 0);
  EXPECT_EQ(fetch(server.origin("localhost") + "/private/pic.gif", "other"), -30776);
  std::vector<std::string> log = server.log();
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[2], "302 /private/away/localhost/private/pic.gif " + std::string(kRightBasic));
  EXPECT_EQ(log[3], "401 /private/pic.gif -") << "localhost got no credentials";
  EXPECT_EQ(log[7], "401 /private/pic.gif -") << "localhost got no credentials";
  // One alert for each refusal at localhost; the download between them adds none.
  EXPECT_EQ(alerts(), (std::vector<std::string>{refusedAlert()[0], refusedAlert()[0]}));
  expectNoSecretInFiles();
}

// --- Which requests may carry credentials ------------------------------

// The loopback server speaks plain http only: the rule for https and its
// downgrade is checked here, request by request.
TEST(CredentialScope, OnlyTheAskedOriginAndNeverAfterADowngrade) {
  struct Request {
    const char* origin;
    bool allowed;
  };
  struct Case {
    const char* why;
    const char* asked;
    // Entered in this order into one scope, so an earlier request can change the answer for a
    // later one.
    std::vector<Request> requests;
  };
  const Case cases[] = {
      {"the origin asked", "https://h:443", {{"https://h:443", true}}},
      {"another port, then back", "http://h:80", {{"http://h:8080", false}, {"http://h:80", true}}},
      {"another host", "https://h:443", {{"https://g:443", false}}},
      {"the same port in clear", "https://h:8443", {{"http://h:8443", false}}},
      {"a downgrade taints the rest", "https://h:443",
       {{"https://h:443", true}, {"http://h:80", false}, {"https://h:443", false}}},
      {"a downgrade on another host too", "https://h:443", {{"http://g:80", false}, {"https://h:443", false}}},
      {"no origin", "", {{"", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new scope for each case, because a downgrade is remembered for the scope's whole life.
    CredentialScope scope(c.asked);
    for (const Request& r : c.requests) {
      scope.enter(r.origin);
      EXPECT_EQ(scope.allows(), r.allowed) << r.origin;
    }
  }
}

}  // namespace
