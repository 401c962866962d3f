/*
 * Runs the plug-in's entry point in a host session with the dialog shown, and returns a copy of
 * the settings left in the host record. The other half starts Python tools through the shell and
 * turns their line-based output into maps, where a tool that could not run looks the same as one
 * that printed nothing.
 */
#include "tests/support/ScriptedDialogRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>

#include "files/StateFileNames.h"
#include "platform/toolbox/StandardAlert.h"
#include "plugin/PluginMain.h"
#include "tests/support/BuiltBundle.h"
#include "tests/support/Python.h"
#include "tests/support/ScopedEnv.h"

void ScriptedDialogTest::SetUp() {
  ToolboxTest::SetUp();
  UseBuiltBundle();
  SetAlertsQuiet(true);
  ClearRecordedAlerts();
}

void ScriptedDialogTest::TearDown() {
  // Undone in the reverse order of SetUp, before the base class takes the toolkit down.
  SetAlertsQuiet(false);
  ToolboxTest::TearDown();
}

TParameters RunWithDialog(const std::string& prefs, HostOptions options) {
  // Declared before the session, so the variable stays set until the session has been destroyed.
  ScopedEnv prefsDir{"KESMARA_PREFS_DIR", prefs.c_str()};
  HostImage document = BlankImage(128, 128, 8, true, false);
  options.playInfo = plugInDialogDisplay;
  HostSession session(&PluginMain, document, options);
  EXPECT_EQ(session.runFilter(true), noErr);
  // The parameters are behind a handle, hence the double dereference; they are copied by value
  // because the session ends with this function.
  TParameters after = *reinterpret_cast<TParameters*>(*session.record().parameters);
  std::remove((prefs + "/" + kCachedSettingsFileName).c_str());
  // The "._" file is the sidecar that may lie beside the settings file; a missing file is no error
  // here.
  std::remove((prefs + "/._" + kCachedSettingsFileName).c_str());
  return after;
}

std::string TestToolPath(const std::string& name) { return std::string(KESMARA_SOURCE_DIR) + "/tests/tools/" + name; }

const std::optional<std::string>& TestPython() {
  // A failed search is kept as well, so it is not repeated.
  static const std::optional<std::string> python = FindPython();
  return python;
}

std::optional<std::string> RunTestTool(const std::string& name, const std::string& arguments) {
  if (!TestPython()) return std::nullopt;
  return RunCommand(ShellQuote(*TestPython()) + " " + ShellQuote(TestToolPath(name)) + " " + arguments);
}

namespace {

std::map<std::string, std::string> fieldsParted(const std::string& text, char separator) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(text);
  // Only the first separator counts: "a b c" parted at a space gives a -> "b c". Lines without one
  // are skipped.
  for (std::string line; std::getline(lines, line);)
    if (size_t at = line.find(separator); at != std::string::npos) fields[line.substr(0, at)] = line.substr(at + 1);
  return fields;
}

}  // namespace

std::map<std::string, std::string> SpaceSeparatedFields(const std::string& text) { return fieldsParted(text, ' '); }

std::map<std::string, std::string> SettingsFileFields(const std::string& path, const std::string& jpeg) {
  std::string arguments = ShellQuote(path);
  if (!jpeg.empty()) arguments += " --jpeg " + ShellQuote(jpeg);
  return fieldsParted(RunTestTool("q1q_fields.py", arguments).value_or(""), '=');
}
