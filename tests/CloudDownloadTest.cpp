// Downloads over a loopback HTTP server started by each test: the source
// list and a source's picture fetched, converted and cached; failures that
// show their alerts and change nothing (no empty file, no temporary file);
// redirects; bodies that never end or trickle; cancels and the time limit;
// and credentials that go only to the origin they belong to.
#include <gtest/gtest.h>


#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "clouds/CloudCache.h"
#include "clouds/CloudDownload.h"
#include "clouds/CloudServers.h"
#include "clouds/CloudSources.h"
#include "platform/toolbox/StandardAlert.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/urlaccess/URLAccess.h"
#include "tests/support/CloudTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/GifBytes.h"

namespace {

// A ramp of greys from left to right, or from right to left when flipped
// (2 greys: a palette of 6 bytes).
std::string GreyGif(int32 width, int32 height, int greys = 256, bool flipped = false) {
  gdImagePtr image = gdImageCreate(width, height);
  for (int i = 0; i < greys; ++i) {
    int level = i * 255 / (greys - 1);
    gdImageColorAllocate(image, level, level, level);
  }
  for (int32 y = 0; y < height; ++y)
    for (int32 x = 0; x < width; ++x)
      gdImageSetPixel(image, flipped ? width - 1 - x : x, y, (x * (greys - 1)) / width);
  return GifBytesOf(image);
}

class CloudDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.running()) GTEST_SKIP() << "the loopback server (/usr/bin/python3) did not start";
    SetAlertsQuiet(true);
    ClearRecordedAlerts();
    // No one answers a sign-in window here: a refusal stays a refusal.
    std::string error;
    ASSERT_TRUE(ToolboxUseHeadlessScript("", &error)) << error;
    cloud.prefs.write(".netrc", "machine 127.0.0.1 login user password secret\n"
                                "machine localhost login user password secret\n");
  }
  void TearDown() override {
    SetURLTransferTimeLimit(0);
    ToolboxReset();
    SetURLAccessAvailable(true);
    SetAlertsQuiet(false);
  }
  void serve(const std::string& path, const std::string& bytes) {
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) RunCommandQuietly("mkdir -p " + server.files().pathOf(path.substr(0, slash)));
    server.files().write(path, bytes);
  }
  static void RunCommandQuietly(const std::string& command) { ASSERT_EQ(system(command.c_str()), 0); }
  std::vector<std::string> alerts() {
    std::vector<std::string> shown;
    for (const RecordedAlert& a : RecordedAlerts()) shown.push_back(a.message + " / " + a.explanation);
    return shown;
  }
  int16 fetch(const std::string& path, const char* target = "target") {
    FSRef ref;
    GetPrefsTarget(target, &ref);
    return AttemptDownload((server.origin() + path).c_str(), &ref, true, nullptr);
  }
  void GetPrefsTarget(const char* name, FSRef* ref) {
    if (!cloud.prefs.exists(name)) cloud.prefs.write(name, "old");
    *ref = cloud.prefs.refOf(name);
  }
  void expectNoTemporaryFile() {
    for (const std::string& name : cloud.prefs.entries())
      EXPECT_EQ(name.find(".download-"), std::string::npos) << "no temporary file is left";
  }
  // The server's chunked body for path ended with the client hanging up,
  // after fewer bytes than a body that is kept may have.
  void expectCutShort(const std::string& path) {
    std::string end = server.bodyEnd(path);
    std::string key = "body" + path;  // in the XML report: how far each body went
    for (char& c : key) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    RecordProperty(key, end);
    ASSERT_EQ(end.rfind("cut ", 0), 0u) << "the body of " << path << " ended: " << end;
    EXPECT_LT(std::stoll(end.substr(4)), kURLMaximumDownloadBytes) << "bytes sent before the hang-up";
  }

  LoopbackServer server;
  CloudInstance cloud;
  ScopedEnv home{"HOME", cloud.prefs.path().c_str()};
  ScopedEnv standIn{"KESMARA_CLOUD_SERVER", server.origin().c_str()};
};

TEST_F(CloudDownload, TheListRefreshReplacesTheListFile) {
  serve("dl/kesmara-data-v3.dat", "new list bytes");
  cloud.prefs.write(kSourceListFileName, "old list");
  EXPECT_EQ(DownloadURLs(nullptr), 0);
  EXPECT_EQ(cloud.prefs.read(kSourceListFileName), "new list bytes");
  EXPECT_EQ(server.log(), std::vector<std::string>{"200 /dl/kesmara-data-v3.dat -"});
  EXPECT_TRUE(alerts().empty());
}

TEST_F(CloudDownload, AFailedRefreshLeavesTheOldListAsItWas) {
  ASSERT_EQ(WriteKesmaURLs(), noErr);
  std::string before = cloud.prefs.read(kSourceListFileName);
  EXPECT_EQ(DownloadURLs(nullptr), 404);
  EXPECT_EQ(cloud.prefs.read(kSourceListFileName), before);
  EXPECT_EQ(alerts(), std::vector<std::string>{"Cannot find file. / Error 404."});
}

TEST_F(CloudDownload, FailuresShowTheirAlertsAndKeepTheTarget) {
  serve("pic.gif", "picture");
  struct Case {
    const char* path;
    int16 result;
    const char* alert;  // null: none
  };
  std::string refused = std::string("Authentication failed. Visit ") + ServerHostName(kSatelliteArchiveServer) +
                        " and request a free password. / Error -30776.";
  const Case cases[] = {
      {"/nothing.gif", 404, "Cannot find file. / Error 404."},
      {"/broken", 500, "HTTP error. / Error 500."},
      {"/private/missing-account", -30776, refused.c_str()},
      {"/redirect/6/pic.gif", kURLTooManyRedirectsError, "HTTP error. / Error -30781."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ClearRecordedAlerts();
    cloud.prefs.write(".netrc", "");
    EXPECT_EQ(fetch(c.path), c.result);
    EXPECT_EQ(cloud.prefs.read("target"), "old");
    EXPECT_EQ(alerts(), std::vector<std::string>{c.alert});
  }
  expectNoTemporaryFile();
}

// A body that is not kept (an error page, a redirect's, a refusal's) is read
// only a few KB however long it goes on; the answer counts by its status.
// Such bodies were once read at 1.3 GB a second for as long as they came.
TEST_F(CloudDownload, EndlessBodiesOfOtherAnswersAreCutShort) {
  serve("pic.gif", "picture");
  cloud.prefs.write(".netrc", "");
  struct Case {
    const char* path;
    int16 result;
    const char* target;
  };
  const Case cases[] = {
      {"/endless/404/pic.gif", 404, "old"},
      {"/endless/500/pic.gif", 500, "old"},
      {"/endless/302/pic.gif", 0, "picture"},  // the redirect is still followed
      {"/endless/401/pic.gif", -30776, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    cloud.prefs.write("target", "old");
    EXPECT_EQ(fetch(c.path), c.result);
    EXPECT_EQ(cloud.prefs.read("target"), c.target);
    expectCutShort(c.path);
  }
  expectNoTemporaryFile();
}

// The progress procedure is asked in every phase, so a cancel ends a
// redirect whose body trickles in at 2 bytes a second; it sees no bytes
// received before the body of the file itself.
TEST_F(CloudDownload, ACancelEndsATricklingRedirect) {
  serve("pic.gif", "picture");
  FSRef ref;
  GetPrefsTarget("target", &ref);
  struct Calls {
    const LoopbackServer* server;
    int afterTheAnswer = 0;
    int64_t mostReceived = 0;
  } calls{&server};
  // Cancels at the first call once the server has begun its answer.
  auto cancelWhileItTrickles = [](void* refCon, int64_t received, int64_t) {
    auto* seen = static_cast<Calls*>(refCon);
    seen->mostReceived = std::max(seen->mostReceived, received);
    if (seen->server->log().empty()) return false;
    ++seen->afterTheAnswer;
    return true;
  };
  const std::string path = "/trickle/302/20/pic.gif";
  EXPECT_EQ(URLSimpleDownload((server.origin() + path).c_str(), &ref, 0, cancelWhileItTrickles, &calls),
            userCanceledErr);
  EXPECT_EQ(calls.afterTheAnswer, 1);
  EXPECT_EQ(calls.mostReceived, 0);
  EXPECT_EQ(cloud.prefs.read("target"), "old");
  expectCutShort(path);
  EXPECT_EQ(server.log().front(), "302 " + path + " -");
  EXPECT_EQ(server.log().size(), 2u) << "the redirect was not followed";
  expectNoTemporaryFile();
}

// Every request of a download shares one time limit: a body or a redirect
// trickling in faster than the stall limit still ends.
TEST_F(CloudDownload, AWholeDownloadHasATimeLimit) {
  SetURLTransferTimeLimit(2);
  for (const char* path : {"/trickle/200/30/pic.gif", "/redirect/1/trickle/302/30/pic.gif"}) {
    SCOPED_TRACE(path);
    ClearRecordedAlerts();
    EXPECT_EQ(fetch(path), kURLServerBusyError);
    EXPECT_EQ(cloud.prefs.read("target"), "old");
    EXPECT_EQ(alerts(), std::vector<std::string>{"HTTP error. / Error -30775."});
  }
  expectCutShort("/trickle/200/30/pic.gif");
  expectCutShort("/trickle/302/30/pic.gif");
  expectNoTemporaryFile();
}

TEST_F(CloudDownload, WithoutTheServiceTheMissingAlertShows) {
  SetURLAccessAvailable(false);
  EXPECT_EQ(fetch("/pic.gif"), 404);
  EXPECT_EQ(alerts(), std::vector<std::string>{
                          "URL Access is not available on this machine. You need Mac OS 8.6 or later. / Error 0."});
  EXPECT_TRUE(server.log().empty());
}

TEST_F(CloudDownload, ACancelEndsTheTransferWithoutAnAlert) {
  serve("pic.gif", std::string(400, 'x'));
  FSRef ref;
  GetPrefsTarget("target", &ref);
  int calls = 0;
  auto cancelSoon = [](void* count, int64_t received, int64_t) { return ++*static_cast<int*>(count) > 3 && received > 0; };
  EXPECT_EQ(URLSimpleDownload((server.origin() + "/slow/pic.gif").c_str(), &ref, 0, cancelSoon, &calls), userCanceledErr);
  EXPECT_EQ(cloud.prefs.read("target"), "old");
  DownloadError(kDownloadAlertFailed, userCanceledErr);
  EXPECT_TRUE(alerts().empty());
}

TEST_F(CloudDownload, RedirectsAreFollowedAndCredentialsStayWithTheirHost) {
  serve("pic.gif", "picture");
  EXPECT_EQ(fetch("/redirect/2/pic.gif"), 0);
  EXPECT_EQ(cloud.prefs.read("target"), "picture");
  EXPECT_EQ(fetch("/private/pic.gif", "signed"), 0) << "~/.netrc signs in at the host asked";
  EXPECT_EQ(cloud.prefs.read("signed"), "picture");
  EXPECT_EQ(fetch("/away/localhost/private/pic.gif", "elsewhere"), -30776)
      << "credentials do not follow a redirect to another host";
  std::vector<std::string> log = server.log();
  std::vector<std::string> expected = {
      "302 /redirect/2/pic.gif -", "302 /redirect/1/pic.gif -", "302 /redirect/0/pic.gif -", "200 /pic.gif -",
      "401 /private/pic.gif -", "200 /private/pic.gif Basic dXNlcjpzZWNyZXQ=", "302 /away/localhost/private/pic.gif -",
      "401 /private/pic.gif -"};
  EXPECT_EQ(log, expected);
  for (const std::string& name : cloud.prefs.entries()) {
    if (name == ".netrc") continue;
    EXPECT_EQ(cloud.prefs.read(name).find("secret"), std::string::npos) << name;
  }
  for (const std::string& alert : alerts()) EXPECT_EQ(alert.find("secret"), std::string::npos);
}

// ~/.netrc names a host, but its credentials go to the origin asked only:
// not to another port of the same host that a redirect leads to.
TEST_F(CloudDownload, NetrcCredentialsStayWithTheOriginAsked) {
  LoopbackServer otherPort;
  ASSERT_TRUE(otherPort.running());
  otherPort.files().write("pic.gif", "other picture");
  EXPECT_EQ(fetch("/port/" + std::to_string(otherPort.port()) + "/private/pic.gif"), -30776);
  EXPECT_EQ(otherPort.log(), std::vector<std::string>{"401 /private/pic.gif -"}) << "the other port got nothing";
  EXPECT_EQ(cloud.prefs.read("target"), "old");
  // Asked for itself, that port is the origin asked, and ~/.netrc serves it.
  FSRef ref;
  GetPrefsTarget("direct", &ref);
  EXPECT_EQ(AttemptDownload((otherPort.origin() + "/private/pic.gif").c_str(), &ref, true, nullptr), 0);
  EXPECT_EQ(cloud.prefs.read("direct"), "other picture");
  EXPECT_EQ(otherPort.log().back(), "200 /private/pic.gif Basic dXNlcjpzZWNyZXQ=");
}

TEST_F(CloudDownload, ASourceIsDownloadedConvertedAndCached) {
  serve("data/west/latest_westirhem.gif", GreyGif(480, 470));
  EXPECT_EQ(DownloadClouds(0, cloud.g()), 0);
  EXPECT_EQ(server.log(), std::vector<std::string>{"200 /data/west/latest_westirhem.gif -"});
  EXPECT_EQ(cloud.s().realCloudsLoaded, 1);
  EXPECT_EQ(cloud.s().cloudWidth, 480);
  EXPECT_EQ(cloud.settings().cloudSource, 0);
  EXPECT_EQ(cloud.settings().loadedCloudSource, 0);
  EXPECT_TRUE(cloud.prefs.exists("Kesmara clouds.gif"));
  EXPECT_TRUE(cloud.prefs.exists(CloudCacheFileName(0)));

  // A source whose picture is missing keeps what is loaded and its cache.
  cloud.settings().cloudSource = 0;
  EXPECT_EQ(DownloadClouds(1, cloud.g()), 404);
  EXPECT_EQ(cloud.s().realCloudsLoaded, 1);
  EXPECT_EQ(cloud.s().cloudPictureSource, 0);
  EXPECT_EQ(cloud.settings().cloudSource, 0);
  EXPECT_FALSE(cloud.prefs.exists(CloudCacheFileName(1)));

  // The cache serves later without the network.
  EXPECT_TRUE(MaybeDownloadClouds(0, true, cloud.g()));
  EXPECT_EQ(server.log().size(), 2u);
}

// A cache file that cannot be written (the file size limit stops it as a
// full disk would) is told with its error; the previous cache file stays
// whole, and the clouds just downloaded are what a render starts from,
// where a render otherwise reloads the cache.
TEST_F(CloudDownload, CloudsWhoseCacheCannotBeWrittenServeTheRenders) {
  serve("data/west/latest_westirhem.gif", GreyGif(480, 470));
  ASSERT_EQ(DownloadClouds(0, cloud.g()), 0);
  std::vector<uint8_t> older = CloudLevel0(cloud.g());
  std::string olderCache = cloud.prefs.read(CloudCacheFileName(0));
  serve("data/west/latest_westirhem.gif", GreyGif(480, 470, 256, true));
  ClearRecordedAlerts();
  {
    FileSizeLimit full(160 * 1024);  // the picture fits, the 300 KB cache does not
    EXPECT_EQ(DownloadClouds(0, cloud.g()), 0) << "the clouds are loaded";
  }
  EXPECT_EQ(alerts(), std::vector<std::string>{"The downloaded clouds could not be saved in their cache file. They "
                                               "show in this run only. / Error -34."});
  EXPECT_EQ(cloud.prefs.read(CloudCacheFileName(0)), olderCache);
  std::vector<uint8_t> newer = CloudLevel0(cloud.g());
  ASSERT_NE(newer, older);
  EXPECT_EQ(cloud.s().realCloudsLoaded, 1);
  EXPECT_EQ(cloud.settings().loadedCloudSource, 0);

  CachedCloudsForRender(cloud.g(), 0);
  EXPECT_EQ(CloudLevel0(cloud.g()), newer) << "the render keeps the clouds its cache does not hold";
  EXPECT_EQ(cloud.s().realCloudsLoaded, 1);
  CachedCloudsForRender(cloud.g(), 1);
  EXPECT_EQ(cloud.s().realCloudsLoaded, 0) << "another source's render looks for that source's cache";

  // Asked for, the cache gives its own clouds, and renders reload it again.
  Cache2MassagedClouds(cloud.g(), 0);
  EXPECT_EQ(CloudLevel0(cloud.g()), older);
  EXPECT_EQ(cloud.s().cloudsNotCached, 0);
}

// A new cache file that cannot be written is not left behind empty.
TEST_F(CloudDownload, ANewCacheFileThatFailsIsRemoved) {
  serve("data/west/latest_westirhem.gif", GreyGif(480, 470));
  {
    FileSizeLimit full(160 * 1024);
    EXPECT_EQ(DownloadClouds(0, cloud.g()), 0);
  }
  EXPECT_FALSE(cloud.prefs.exists(CloudCacheFileName(0)));
  EXPECT_EQ(cloud.s().cloudsNotCached, 1);
  std::vector<uint8_t> loaded = CloudLevel0(cloud.g());
  CachedCloudsForRender(cloud.g(), 0);
  EXPECT_EQ(cloud.s().realCloudsLoaded, 1);
  EXPECT_EQ(CloudLevel0(cloud.g()), loaded);
}

// The picture file's name follows what the completed URL names: ".gif",
// ".jpg" or ".jpeg" in any letter case; the four JPEG sources of the
// satellite archive (6 to 9) end in "_S1.jpeg".
TEST(CloudPictureFileName, FollowsWhatTheUrlNames) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"http://h/a/latest.gif", "Kesmara clouds.gif"},
      {"http://h/a/LATEST.GIF", "Kesmara clouds.gif"},
      {"http://h/a/picture.jpg", "Kesmara clouds.jpg"},
      {"http://h/a/picture.JPEG", "Kesmara clouds.jpg"},
      {"http://h/a/picture.Jpeg?size=2", "Kesmara clouds.jpg"},
      {"http://h/a/picture.png", "Kesmara clouds"},
      {"http://h/a.gif/picture.jpeg", "Kesmara clouds.gif.jpg"},
      {"", "Kesmara clouds"},
  };
  for (const auto& c : cases) {
    char name[64];
    CloudPictureFileName(c.url, name, sizeof name);
    EXPECT_STREQ(name, c.name) << c.url;
  }
  CloudInstance cloud;
  for (int32 source = 6; source <= 9; ++source) {
    CloudDescriptor d{};
    ASSERT_EQ(GetCloudInfo(source, &d, cloud.g()), kCloudInfoFound);
    char name[64];
    CloudPictureFileName(d.url, name, sizeof name);
    EXPECT_STREQ(name, "Kesmara clouds.jpg") << d.url;
  }
}

// A picture that does not convert is not cached: not even a GIF cut short,
// which libgd decodes as a blank map of the declared size.
TEST_F(CloudDownload, APictureThatDoesNotConvertIsNotCached) {
  std::string whole = GreyGif(48, 40, 2);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"not a picture", "not a picture"},
      {"a GIF cut after 30 bytes (its LZW code size)", whole.substr(0, 30)},
      {"a GIF without its trailer", whole.substr(0, whole.size() - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serve("data/west/latest_westwvhem.gif", c.bytes);
    EXPECT_EQ(DownloadClouds(1, cloud.g()), 25);
    EXPECT_EQ(cloud.s().realCloudsLoaded, 0);
    EXPECT_FALSE(cloud.prefs.exists(CloudCacheFileName(1)));
    EXPECT_NE(cloud.settings().loadedCloudSource, 1);
  }
}

// The download needs its file to exist; a failed one leaves no empty
// picture or list file where there was none.
TEST_F(CloudDownload, AFailedDownloadLeavesNoEmptyFile) {
  EXPECT_EQ(DownloadClouds(1, cloud.g()), 404);
  EXPECT_FALSE(cloud.prefs.exists("Kesmara clouds.gif"));
  EXPECT_EQ(DownloadURLs(nullptr), 404);
  EXPECT_FALSE(cloud.prefs.exists(kSourceListFileName));
  serve("data/west/latest_westwvhem.gif", "older picture");
  ASSERT_EQ(DownloadClouds(1, cloud.g()), 25);
  RunCommandQuietly("rm " + server.files().pathOf("data/west/latest_westwvhem.gif"));
  EXPECT_EQ(DownloadClouds(1, cloud.g()), 404);
  EXPECT_EQ(cloud.prefs.read("Kesmara clouds.gif"), "older picture") << "a picture there was stays";
  expectNoTemporaryFile();
}

}  // namespace
