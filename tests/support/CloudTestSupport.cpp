/*
 * Runs a Python HTTP server as a child process for cloud tests. The child reports its port through
 * a pipe, which the constructor waits for, and its requests are read back from a log file that
 * log() reads afresh on each call and bodyEnd() polls. CloudLevel0 flattens the finest pyramid
 * level row by row.
 */
#include "tests/support/CloudTestSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"

CloudInstance::CloudInstance() { InitPyramidProcs(CloudPyramid(g()), g()); }

CloudInstance::~CloudInstance() { DisposePyramidData(CloudPyramid(g())); }

LoopbackServer::LoopbackServer(const std::string& credentials) {
  int out[2];
  if (pipe(out) != 0) return;
  std::string script = std::string(KESMARA_SOURCE_DIR) + "/tests/tools/cloud_server.py";
  std::string log = logFolder_.pathOf("requests.log");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl("/usr/bin/python3", "python3", script.c_str(), files_.path().c_str(), log.c_str(), credentials.c_str(),
          nullptr);
    _exit(127);
  }
  // The parent must drop its writing end: otherwise a child that died without printing a port
  // would leave the read below waiting forever.
  close(out[1]);
  FILE* stream = fdopen(out[0], "r");
  if (!stream) return;
  if (pid_ > 0 && std::fscanf(stream, "%d", &port_) != 1) port_ = 0;
  std::fclose(stream);
}

LoopbackServer::~LoopbackServer() {
  // A failed fork leaves -1 here, and kill with -1 would signal every process the user owns.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string LoopbackServer::origin(const std::string& host) const {
  return "http://" + host + ":" + std::to_string(port_);
}

std::vector<std::string> LoopbackServer::log() const {
  std::vector<std::string> lines;
  std::ifstream in(logFolder_.pathOf("requests.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string LoopbackServer::bodyEnd(const std::string& path, int seconds) const {
  const std::string prefix = "body " + path + " ";
  // Twenty looks a second, 50 ms apart: 2 seconds allow 41 looks, and 0 still allows one.
  for (int waited = 0; waited <= seconds * 20; ++waited) {
    for (const std::string& line : log())
      if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    usleep(50000);
  }
  return {};
}

std::vector<uint8_t> CloudLevel0(Globals* globals) {
  const PyramidDescriptor* clouds = CloudPyramid(globals);
  std::vector<uint8_t> bytes;
  if (!clouds->tileTable) return bytes;
  for (int32 y = 0; y < clouds->levelHeight[0]; ++y)
    for (int32 x = 0; x < clouds->levelWidth[0]; ++x)
      bytes.push_back(uint8_t(get_pyramid_sample_point1(x, y, clouds, 0)));
  return bytes;
}
