// Test support for the real clouds: an instance with a private Preferences
// folder and a bound cloud map, and a loopback HTTP server
// (tests/tools/cloud_server.py) started and stopped by the test.
#pragma once

#include <string>
#include <vector>

#include "core/Storage.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"

struct CloudInstance {
  CloudInstance();
  ~CloudInstance();
  Globals* g() { return preview.g(); }
  Storage& s() { return *preview.storage; }
  TParameters& settings() { return preview.hand.parameters; }

  ScratchFolder prefs;
  ScopedEnv prefsDir{"KESMARA_PREFS_DIR", prefs.path().c_str()};
  PreviewInstance preview;
};

// The account the tests' sign-in servers take.
constexpr char kSignInUser[] = "cirrus-user";
constexpr char kSignInPassword[] = "Nimbus-7-xyzzy";

// Where the third cloud source (the eastern hemisphere) keeps its picture on
// a server.
constexpr char kSource3Picture[] = "data/east/latest_eastirhem.gif";

class LoopbackServer {
 public:
  // Serves the files of a folder of its own (files()); running() tells
  // whether it started. /private/ paths want credentials "NAME:PASSWORD".
  explicit LoopbackServer(const std::string& credentials = "user:secret");
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  std::string origin(const std::string& host = "127.0.0.1") const;
  const ScratchFolder& files() const { return files_; }
  // "STATUS PATH AUTHORIZATION" of every answered request, in order.
  std::vector<std::string> log() const;
  // How the server's chunked body for path ended: "cut BYTES" when the
  // client hung up, "whole BYTES" when all of it went; waited for at most
  // seconds (the server notes a hang-up at its next write), empty if none.
  std::string bodyEnd(const std::string& path, int seconds = 30) const;

 private:
  ScratchFolder files_;
  ScratchFolder logFolder_;
  int pid_ = -1;
  int port_ = 0;
};

// Level 0 of the cloud map as bytes, row by row.
std::vector<uint8_t> CloudLevel0(Globals* globals);
