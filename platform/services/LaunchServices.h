// Launch Services stand-in: opening an address or a file with the desktop's
// opener.
//
// The opener is the program named by $KESMARA_OPENER, else xdg-open; it is
// started with posix_spawnp and an argument vector holding the address or
// the file's absolute path as its one argument (never through a shell), and
// waited for. Results: noErr when the opener ran and exited with 0,
// kLSApplicationNotFoundErr when it could not be started,
// kLSLaunchFailedErr when it failed or died.
#pragma once

#include <string>

#include "platform/cf/CFURL.h"
#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacErrors.h"

constexpr OSStatus kLSApplicationNotFoundErr = -10814;
constexpr OSStatus kLSLaunchFailedErr = -10810;

OSStatus LSOpenCFURLRef(CFURLRef url, CFURLRef* launchedURL);
OSStatus LSOpenFSRef(const FSRef* ref, FSRef* launchedRef);

// Runs program (found on PATH when it has no '/') with the one argument and
// waits for it; the result codes above. Also used to run other configured
// helper programs the same way.
OSStatus RunProgramWithArgument(const std::string& program, const std::string& argument);

// The opener program: $KESMARA_OPENER when set and not empty, else xdg-open.
std::string DesktopOpener();
