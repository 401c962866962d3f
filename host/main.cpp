// kesmara: runs the plug-in through the substitute host from the command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <string>
#include <unistd.h>

#include "host/AtomicFile.h"
#include "host/CommandLine.h"
#include "host/DescriptorText.h"
#include "host/HostSession.h"
#include "host/ImageFiles.h"
#include "host/Interrupt.h"
#include "host/PluginModule.h"
#include "host/PrefsFolder.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/TerminalText.h"

namespace {

// The exit codes docs/reference.md lists. One rule decides them: the
// command line's words and every output it names (-o, --record,
// --screenshot) are checked before the render and refused with kExitUsage;
// an input it names that is missing, unreadable, empty, not of its format or
// more than its format or memory can hold, and a file that fails as it is
// written, end with kExitFiles; Cancel, Ctrl-C, SIGTERM and SIGHUP end the
// run with kExitFailedOrCancelled at any moment, reads of inputs included.
enum ExitCode { kExitOK = 0, kExitFailedOrCancelled = 1, kExitUsage = 2, kExitFiles = 3 };

int fail(ExitCode code, const std::string& message) {
  std::fprintf(stderr, "kesmara: %s\n", PrintableText(message).c_str());
  return code;
}

std::string programPath(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(argv0) : self.string();
}

// An input the command line names that cannot be used is a file that could
// not be read, whatever the reason; a read that an interrupt ended ends the
// run as Cancel does.
int inputFailure(InputFault fault, const std::string& message) {
  return fail(fault == InputFault::kInterrupted ? kExitFailedOrCancelled : kExitFiles, message);
}

// Why an output the command line names other than the image cannot be
// written (its folder is missing, or it names a folder), or empty.
std::string sideOutputsProblem(const CommandLine& line) {
  for (const std::optional<std::string>& output : {line.record, line.screenshot})
    if (output)
      if (std::string problem = OutputPathProblem(*output); !problem.empty()) return problem;
  return "";
}

// The document: the input image, or the blank canvas the command line
// describes. kExitOK, or the exit code of an input that cannot be used or
// of a canvas larger than memory can hold: --size is a word of the command
// line, refused before the render as every word is.
int loadDocument(const CommandLine& line, HostImage* document) {
  std::string error;
  InputFault fault = InputFault::kNone;
  if (line.input) return LoadImageFile(*line.input, document, &error, &fault) ? kExitOK : inputFailure(fault, error);
  error = CanvasMemoryProblem(line.width, line.height, line.depth, line.colour, line.alpha);
  if (!error.empty()) return fail(kExitUsage, "--size " + std::to_string(line.width) + "x" +
                                                  std::to_string(line.height) + ": " + error);
  *document = BlankImage(line.width, line.height, line.depth, line.colour, line.alpha);
  return kExitOK;
}

std::string resultText(int16 result) {
  if (result == userCanceledErr) return "the render was cancelled";
  return "the plug-in ended with result " + std::to_string(result);
}

// Far more than any script a hand or a test writes.
constexpr size_t kMostDialogScriptBytes = size_t(1) << 20;

// The toolkit the plug-in shows its windows with is the host's: a dialog
// script makes it headless, and a picture is asked for as the window ends.
// Without a script the toolkit takes the screen when there is a display.
// The script is read as every input is; kExitOK, or the exit code of a
// script that cannot be used.
int chooseDialogInput(const CommandLine& line) {
  if (line.dialogScript) {
    std::string script, error;
    InputFault fault = ReadBoundedInput(*line.dialogScript, "dialog script", FixedInputBound(kMostDialogScriptBytes),
                                        &script, &error);
    if (fault != InputFault::kNone) return inputFailure(fault, error);
    if (!ToolboxUseHeadlessScript(script, &error)) return fail(kExitFiles, *line.dialogScript + ": " + error);
  }
  if (line.screenshot) ToolboxRequestScreenshot(*line.screenshot);
  return kExitOK;
}

// A host goes on with a descriptor the plug-in partly passed over, and says
// which keys it gave in vain.
void warnOfPassedOverKeys(const std::string& playFile,
                          const std::optional<std::vector<HostDescriptorSuites::PassedOver>>& passedOver) {
  std::string file = PrintableText(playFile);
  if (!passedOver) {
    std::fprintf(stderr, "kesmara: warning: %s: the plug-in read no settings from it\n", file.c_str());
    return;
  }
  for (const HostDescriptorSuites::PassedOver& passed : *passedOver) {
    std::string key = PrintableText(FourCCText(passed.item.key));
    if (passed.keyKnown)
      std::fprintf(stderr, "kesmara: warning: %s: the plug-in does not read '%s' as %s; it was passed over\n",
                   file.c_str(), key.c_str(), DescriptorTypeName(passed.item.type));
    else
      std::fprintf(stderr, "kesmara: warning: %s: the plug-in does not know the key '%s'; it was passed over\n",
                   file.c_str(), key.c_str());
  }
}

// The version is the one the about box shows: the text of the about
// window's first item in the bundle's nib.
int printVersion(const std::string& bundle) {
  IBNibRef nib = nullptr;
  std::string resources = bundle + "/Contents/Resources", version;
  OSStatus status = CreateNibReferenceFromFolder(resources, CFSTR("kesma"), &nib);
  if (status == noErr) status = CopyNibItemText(nib, CFSTR("about"), 1, &version);
  DisposeNibReference(nib);
  if (status != noErr) return fail(kExitFiles, "cannot read the version from " + resources + "/kesma.nib");
  std::printf("%s\n", PrintableText(version).c_str());
  return kExitOK;
}

int runAbout(const CommandLine& line, PluginEntryProc entry) {
  if (std::string error = sideOutputsProblem(line); !error.empty()) return fail(kExitUsage, error);
  if (int failed = chooseDialogInput(line); failed != kExitOK) return failed;
  HostImage document = BlankImage(1, 1, 8, true, false);
  HostSession session(entry, document);
  session.call(filterSelectorAbout);
  return kExitOK;
}

int runRender(const CommandLine& line, PluginEntryProc entry) {
  HostImage document;
  std::string error, prefs;
  // The outputs are checked before the canvas is made, and the image again
  // for an input's own depth: no render is done for a file that cannot be
  // written.
  if (!CheckImageOutput(line.output, line.depth, &error)) return fail(kExitUsage, error);
  if (!(error = sideOutputsProblem(line)).empty()) return fail(kExitUsage, error);
  if (int failed = loadDocument(line, &document); failed != kExitOK) return failed;
  InputFault fault = InputFault::kNone;
  if (line.input && !CheckImageOutput(line.output, document.depth, &error)) return fail(kExitUsage, error);
  if (!SetUpPrefsFolder(line.prefs, &prefs, &error)) return fail(kExitFiles, error);
  if (line.preset && !InstallCachedSettings(*line.preset, prefs, &error, &fault)) return inputFailure(fault, error);
  if (int failed = line.dialog ? chooseDialogInput(line) : kExitOK; failed != kExitOK) return failed;

  // The plug-in takes its thread limit from the environment.
  if (line.threads) setenv("KESMARA_THREADS", std::to_string(*line.threads).c_str(), 1);
  HostOptions options;
  ParseFourCC(line.hostSig, &options.hostSig);
  options.playInfo = line.dialog ? plugInDialogDisplay : plugInDialogDontDisplay;
  options.progressBar = isatty(STDERR_FILENO) != 0;
  if (line.play) {
    DescriptorItems items;
    if (!ReadDescriptorFile(*line.play, &items, &error, &fault)) return inputFailure(fault, error);
    options.playDescriptor = items;
  }

  // A quit that came while a large image was made or read ends a run
  // without the dialog here, before the plug-in reads anything: the host
  // would copy the whole image first, for the plug-in to be cancelled at
  // its first row. With the dialog, the dialog ends at once as Cancel.
  if (!line.dialog && InterruptRequested()) return fail(kExitFailedOrCancelled, resultText(userCanceledErr));
  HostSession session(entry, document, options);
  int16 result = session.runFilter(line.dialog);
  if (line.play) warnOfPassedOverKeys(*line.play, session.descriptors().passedOver());
  if (result != noErr) return fail(kExitFailedOrCancelled, resultText(result));
  if (!SaveImageFile(line.output, document, &error)) return fail(kExitFiles, error);
  if (line.record) {
    DescriptorItems recorded;
    if (!session.descriptors().descriptor(&recorded, &error)) return fail(kExitFailedOrCancelled, error);
    if (!WriteDescriptorFile(*line.record, recorded, &error)) return fail(kExitFiles, error);
  }
  return kExitOK;
}

// Large blocks come from the heap and freed memory stays with the process:
// a render frees and takes blocks of the document's size several times
// (copies, pyramids, the encoded file), and each fresh page costs a fault.
// The plug-in's large work blocks are the exception (ZeroedMemory): most
// of them are given back unwritten, and fresh pages cost nothing until used.
void keepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

// The program: kExitOK or the exit code of what ended it.
int run(int argc, char** argv) {
  CommandLine line;
  std::string error;
  if (argc < 2) {
    std::fputs(UsageText(), stderr);
    return kExitUsage;
  }
  if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &line, &error))
    return fail(kExitUsage, error);
  if (line.command == CommandLine::Command::Help) {
    std::fputs(UsageText(), stdout);
    return kExitOK;
  }
  std::string bundle = line.plugin.value_or(DefaultPluginBundle(programPath(argv[0])));
  if (line.command == CommandLine::Command::Version) return printVersion(bundle);
  PluginEntryProc entry = LoadPluginEntry(bundle, &error);
  if (!entry) return fail(kExitFiles, error);
  int exitCode = line.command == CommandLine::Command::About ? runAbout(line, entry) : runRender(line, entry);
  // The toolkit's windows, timers and font caches go before the program ends.
  ToolboxReset();
  return exitCode;
}

}  // namespace

// Every allocation that an input or the canvas sizes is bounded before it
// is made, and the plug-in answers its own failures; an allocation that
// fails all the same ends the run with a message instead of an abort.
int main(int argc, char** argv) {
  // Before anything else: a quit signal that comes at any later moment ends
  // the run as Cancel ends it, never the process by the default action.
  InstallInterruptHandler();
  keepFreedMemory();
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return fail(kExitFailedOrCancelled, "out of memory");
  }
}
