#include "tests/support/ToolboxTestSupport.h"

#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Nib.h"

const char kTestNib[] = R"({"windows": {"test": {
  "class": 4, "title": "Test", "size": [300, 200], "position": [100, 100],
  "default": "ok", "cancel": "cancel",
  "controls": [
    {"kind": "push", "id": 1, "name": "ok", "title": "OK", "frame": [200, 160, 80, 24], "command": "ok  "},
    {"kind": "push", "id": 2, "name": "cancel", "title": "Cancel", "frame": [110, 160, 80, 24], "command": "not!"},
    {"kind": "check", "id": 3, "title": "Check", "frame": [10, 10, 100, 20], "command": 3},
    {"kind": "slider", "id": 4, "frame": [10, 40, 116, 20], "min": 0, "max": 100, "value": 50, "command": 4},
    {"kind": "edit", "id": 5, "frame": [140, 40, 60, 22], "text": "12", "command": 5},
    {"kind": "radiogroup", "id": 6, "frame": [10, 70, 150, 50], "children": [
      {"kind": "radio", "id": 7, "title": "A", "frame": [0, 0, 100, 20], "value": 1},
      {"kind": "radio", "id": 8, "title": "B", "frame": [0, 25, 100, 20]}]},
    {"kind": "popup", "id": 9, "frame": [170, 70, 120, 22], "menu": ["one", "two", "three"], "value": 1,
     "command": 9},
    {"kind": "static", "id": 10, "frame": [10, 130, 100, 16], "text": "Label"},
    {"kind": "view", "id": 11, "class": "com.example.spy", "frame": [200, 100, 40, 40], "command": 11,
     "params": [{"name": "sXYZ", "type": "XYZt", "doubles": [0.5, -0.5, 0.25]}]}
  ]}}})";

WindowRef OpenTestWindow(const char* nibText, const char* name) {
  IBNibRef nib = nullptr;
  std::string error;
  EXPECT_EQ(CreateNibReferenceFromText(nibText, &nib, &error), noErr) << error;
  WindowRef window = nullptr;
  EXPECT_EQ(CreateWindowFromNib(nib, CFSTR(name), &window), noErr);
  DisposeNibReference(nib);
  return window;
}

ControlRef Item(WindowRef window, int item) {
  ControlID id{FourCC("MVPP"), item};
  ControlRef control = nullptr;
  GetControlByID(window, &id, &control);
  return control;
}

namespace {

OSStatus recordCommand(EventHandlerCallRef, EventRef event, void* userData) {
  auto* recorder = static_cast<CommandRecorder*>(userData);
  HICommandExtended command{};
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
  recorder->commands.push_back(command.commandID);
  if (command.commandID == FourCC("ok  ") || command.commandID == FourCC("not!")) {
    QuitAppModalLoopForWindow(ModalWindow());
    return noErr;
  }
  return eventNotHandledErr;
}

}  // namespace

void CommandRecorder::installOn(WindowRef window) {
  EventTypeSpec process{kEventClassCommand, kEventCommandProcess};
  InstallEventHandler(GetWindowEventTarget(window), recordCommand, 1, &process, this, &handler);
}

void ToolboxTest::UseScript(const std::string& script) {
  std::string error;
  ASSERT_TRUE(ToolboxUseHeadlessScript(script, &error)) << error;
}

void ToolboxTest::TearDown() {
  ToolboxReset();
  ToolboxCounts counts = ToolboxLiveCounts();
  EXPECT_EQ(counts.windows, 0);
  EXPECT_EQ(counts.views, 0);
  EXPECT_EQ(counts.handlers, 0);
  EXPECT_EQ(counts.timers, 0);
  EXPECT_EQ(counts.events, 0);
  EXPECT_EQ(counts.icons, 0) << "an icon still registered or held reaches the next test";
}
