#include "platform/toolbox/PortalChooser.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/files/FileUris.h"
#include "platform/services/SdBusLibrary.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/TerminalText.h"
#include "platform/toolbox/Toolbox.h"

namespace {

constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kChooserInterface[] = "org.freedesktop.portal.FileChooser";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
// How long the portal may take to put its window up (it may be started for
// the call); the user's answer itself may take as long as the user likes.
constexpr uint64_t kCallTimeoutMicroseconds = 30'000'000;
// How often the bus is looked at while the toolkit runs.
constexpr EventTime kBusPollInterval = 0.03;
// The portal's response codes: the user's answer, a cancel, anything else.
constexpr uint32_t kResponseChosen = 0, kResponseCancelled = 1;

const SdBusLibrary& bus() { return *SdBusEntries(); }

struct PortalCall {
  std::string handle;       // the request object the answer comes from
  bool failed = false;      // no portal took the call
  bool responded = false;
  uint32_t response = 2;
  std::vector<std::string> uris;
};

int onCallReply(sd_bus_message* reply, void* userData, sd_bus_error*) {
  auto* call = static_cast<PortalCall*>(userData);
  const char* path = nullptr;
  if (const sd_bus_error* error = bus().message_get_error(reply)) {
    std::fprintf(stderr, "Kesmara: the desktop's file chooser does not answer (%s); using Kesmara's own\n",
                 PrintableText(error->message ? error->message : error->name).c_str());
    call->failed = true;
  } else if (bus().message_read(reply, "o", &path) < 0 || !path || path != call->handle) {
    // A portal too old to take the request's token: its answer cannot be
    // told from another's.
    call->failed = true;
  }
  return 0;
}

// Reads the "uris" of the response's results, skipping every other entry.
bool readUris(sd_bus_message* message, std::vector<std::string>* uris) {
  if (bus().message_enter_container(message, 'a', "{sv}") < 0) return false;
  int entered;
  while ((entered = bus().message_enter_container(message, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if (bus().message_read(message, "s", &key) < 0 || !key) return false;
    if (std::string(key) == "uris") {
      char** list = nullptr;
      if (bus().message_enter_container(message, 'v', "as") < 0 || bus().message_read_strv(message, &list) < 0)
        return false;
      for (char** item = list; item && *item; ++item) {
        uris->push_back(*item);
        std::free(*item);
      }
      std::free(list);
      if (bus().message_exit_container(message) < 0) return false;
    } else if (bus().message_skip(message, "v") < 0) {
      return false;
    }
    if (bus().message_exit_container(message) < 0) return false;
  }
  return entered == 0 && bus().message_exit_container(message) >= 0;
}

int onResponse(sd_bus_message* message, void* userData, sd_bus_error*) {
  auto* call = static_cast<PortalCall*>(userData);
  uint32_t response = 2;
  call->responded = true;
  if (bus().message_read(message, "u", &response) < 0 || !readUris(message, &call->uris)) return 0;
  call->response = response;
  return 0;
}

// The request object the portal makes for a call with this token.
std::string requestPath(sd_bus* connection, const std::string& token) {
  const char* unique = nullptr;
  if (bus().get_unique_name(connection, &unique) < 0 || !unique || unique[0] != ':') return "";
  std::string sender(unique + 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

int appendBytesEntry(sd_bus_message* m, const char* key, const std::string& text) {
  int r = bus().message_open_container(m, 'e', "sv");
  if (r >= 0) r = bus().message_append(m, "s", key);
  if (r >= 0) r = bus().message_open_container(m, 'v', "ay");
  if (r >= 0) r = bus().message_append_array(m, 'y', text.c_str(), text.size() + 1);
  if (r >= 0) r = bus().message_close_container(m);
  if (r >= 0) r = bus().message_close_container(m);
  return r;
}

// The call's options: the token, modality, the kind's own entries.
int appendOptions(sd_bus_message* m, const ChooserRequest& request, const std::string& token) {
  int r = bus().message_open_container(m, 'a', "{sv}");
  if (r >= 0) r = bus().message_append(m, "{sv}", "handle_token", "s", token.c_str());
  if (r >= 0) r = bus().message_append(m, "{sv}", "modal", "b", 1);
  if (r >= 0 && request.kind == ChooserKind::chooseFolder) r = bus().message_append(m, "{sv}", "directory", "b", 1);
  if (r >= 0 && request.kind == ChooserKind::saveFile)
    r = bus().message_append(m, "{sv}", "current_name", "s", request.defaultName.c_str());
  if (r >= 0 && request.kind != ChooserKind::chooseFolder && !request.namePattern.empty())
    r = bus().message_append(m, "{sv}", "filters", "a(sa(us))", 1, request.namePattern.c_str(), 1, 0,
                             request.namePattern.c_str());
  if (r >= 0 && !request.startFolder.empty()) r = appendBytesEntry(m, "current_folder", request.startFolder);
  if (r >= 0) r = bus().message_close_container(m);
  return r;
}

// Sends OpenFile or SaveFile; the reply comes to onCallReply.
bool sendCall(sd_bus* connection, const ChooserRequest& request, const std::string& parentWindow,
              const std::string& token, PortalCall* call, sd_bus_slot** slot) {
  sd_bus_message* m = nullptr;
  const char* method = request.kind == ChooserKind::saveFile ? "SaveFile" : "OpenFile";
  const std::string& title = request.message.empty() ? request.title : request.message;
  int r = bus().message_new_method_call(connection, &m, kPortalService, kPortalPath, kChooserInterface, method);
  if (r >= 0) r = bus().message_append(m, "ss", parentWindow.c_str(), title.c_str());
  if (r >= 0) r = appendOptions(m, request, token);
  if (r >= 0) r = bus().call_async(connection, slot, m, onCallReply, call, kCallTimeoutMicroseconds);
  if (m) bus().message_unref(m);
  return r >= 0;
}

// Keeps the toolkit's timers and drawing going for a moment; the user's
// input belongs to the portal's window now and is dropped.
void keepToolkitRunning() {
  RawInput input;
  if (!TakeInput(GetCurrentEventTime() + kBusPollInterval, false, &input)) return;
  // A quit closes the window under the chooser as its close box would: that
  // close waits until the chooser has answered.
  if (ToolboxQuitRequested() && input.kind == RawInput::Kind::closeWindow) PutBackInput(input);
}

// Runs the bus and the toolkit until the portal answers or fails. A quit
// request (the desktop's quit, SIGTERM, Ctrl-C) answers as the user's
// Cancel would, so the modal windows under the chooser close in turn.
void awaitAnswer(sd_bus* connection, PortalCall* call) {
  while (!call->failed && !call->responded) {
    int r;
    while ((r = bus().process(connection, nullptr)) > 0 && !call->failed && !call->responded) {
    }
    if (r < 0) call->failed = true;
    if (call->failed || call->responded) return;
    if (ToolboxQuitRequested()) {
      call->responded = true;
      call->response = kResponseCancelled;
    } else if (InputEnded()) {
      call->failed = true;
    } else {
      keepToolkitRunning();
    }
  }
}

std::string newToken() {
  static int count = 0;
  return "kesmara" + std::to_string(getpid()) + "_" + std::to_string(++count);
}

ChooserAnswer answerOf(const ChooserRequest& request, const PortalCall& call) {
  if (call.response != kResponseChosen || call.uris.empty()) return ChooserAnswer{};
  std::string path = PathOfFileUri(call.uris.front());
  std::string refusal = path.empty() ? "not a local file" : ChooserRefusal(request, path);
  if (!refusal.empty()) {
    std::fprintf(stderr, "Kesmara: the file dialog cannot take %s: %s\n", PrintableText(call.uris.front()).c_str(),
                 PrintableText(refusal).c_str());
    return ChooserAnswer{};
  }
  return ChooserAnswer{true, path, request.kind == ChooserKind::saveFile && access(path.c_str(), F_OK) == 0};
}

}  // namespace

bool AskPortalChooser(const ChooserRequest& request, const std::string& parentWindow, ChooserAnswer* answer) {
  sd_bus* connection = nullptr;
  if (!SdBusEntries() || bus().open_user(&connection) < 0) return false;
  PortalCall call;
  std::string token = newToken();
  call.handle = requestPath(connection, token);
  sd_bus_slot *response = nullptr, *reply = nullptr;
  bool asked = !call.handle.empty() &&
               bus().match_signal(connection, &response, kPortalService, call.handle.c_str(), kRequestInterface,
                                  "Response", onResponse, &call) >= 0 &&
               sendCall(connection, request, parentWindow, token, &call, &reply);
  if (asked) awaitAnswer(connection, &call);
  if (reply) bus().slot_unref(reply);
  if (response) bus().slot_unref(response);
  bus().flush_close_unref(connection);
  // A portal that could not show a chooser answers neither choice nor cancel.
  if (!asked || call.failed || (call.response != kResponseChosen && call.response != kResponseCancelled)) return false;
  *answer = answerOf(request, call);
  return true;
}
