/*
 * Writes a shell script that logs beside itself, under its own path plus .log, and makes it
 * executable.
 */
#include "tests/support/ArgumentRecorder.h"

#include <sys/stat.h>

std::string MakeArgumentRecorder(const ScratchFolder& folder) {
  folder.write("recorder.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.log\"; done\n"
                              "printf -- '--\\n' >> \"$0.log\"\n");
  std::string path = folder.pathOf("recorder.sh");
  ::chmod(path.c_str(), 0755);
  return path;
}
