// Whole filter runs through the substitute host with the plug-in's dialog
// driven by a headless script, and the independent Python reader of
// settings files for such tests (SettingsEncoder.h writes them).
#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/TParameters.h"
#include "host/HostSession.h"
#include "tests/support/ToolboxTestSupport.h"

// A headless toolkit with the built bundle, alerts recorded instead of shown.
class ScriptedDialogTest : public ToolboxTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// One run over a 128 x 128 RGB document with the Preferences folder prefs,
// on the script in use (ToolboxTest::UseScript); the settings the host keeps
// afterwards. The cached settings the dialog's
// OK wrote are removed, so every run starts from the factory settings. Needs
// the toolkit running headless (ToolboxTest) and the built bundle.
TParameters RunWithDialog(const std::string& prefs, HostOptions options = {});

// The path of a tool under tests/tools.
std::string TestToolPath(const std::string& name);

// FindPython's answer, looked for once per test program.
const std::optional<std::string>& TestPython();

// Runs a Python tool under tests/tools with its arguments (already quoted);
// its output, or nullopt without python3 or when it fails.
std::optional<std::string> RunTestTool(const std::string& name, const std::string& arguments);

// NAME VALUE lines (the first space parts them) as a map.
std::map<std::string, std::string> SpaceSeparatedFields(const std::string& text);

// A few fields of a version-40 settings file as the independent reader
// (q1q_fields.py) prints them; empty without python3 or for a file it
// refuses. A jpeg path also receives the preview's JPEG bytes.
std::map<std::string, std::string> SettingsFileFields(const std::string& path, const std::string& jpeg = "");
