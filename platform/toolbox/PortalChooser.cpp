#include "platform/toolbox/PortalChooser.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/files/FileUris.h"
#include "platform/services/SdBusLibrary.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/InputDispatch.h"
#include "platform/toolbox/TerminalText.h"
#include "platform/toolbox/Toolbox.h"

namespace {

constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kChooserInterface[] = "org.freedesktop.portal.FileChooser";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
constexpr char kBusService[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
// The bus's error for a name that nobody owns.
constexpr char kNoOwnerError[] = "org.freedesktop.DBus.Error.NameHasNoOwner";
// The bus's word that the portal's name changed hands (its owner left).
constexpr char kPortalOwnerRule[] =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.freedesktop.portal.Desktop'";
// How long the portal may take to put its window up (it may be started for
// the call); the user's answer itself may take as long as the user likes.
constexpr uint64_t kCallTimeoutMicroseconds = 30'000'000;
// How often the bus is looked at while the toolkit runs.
constexpr EventTime kBusPollInterval = 0.03;
// The portal's response code for the user's choice; 1 (Cancel) and 2 (the
// chooser ended another way: Escape, its close box) both choose nothing.
constexpr uint32_t kResponseChosen = 0;

const SdBusLibrary& bus() { return *SdBusEntries(); }

enum class CallState { waiting, answered, failed };

// How many calls a question makes on the bus at most: the portal's unique
// name asked for, and when nobody owns its name, the portal started and its
// name asked for again; then the question itself.
constexpr size_t kBusCalls = 4;

struct PortalCall {
  sd_bus* connection = nullptr;
  const ChooserRequest* request = nullptr;
  std::string parentWindow;
  std::string token;
  std::string handle;  // the request object the answer comes from
  // The unique name of the portal, learnt from the bus before the question
  // is sent to it: the only sender whose answer counts, however early it
  // comes (the Request API lets the answer come before the call's reply).
  std::string portal;
  CallState state = CallState::waiting;
  bool startAsked = false;  // the bus was asked to start the portal
  bool chosen = false;     // the user chose an item
  std::string uri;         // the first item of the answer
  bool impostorSeen = false;
  sd_bus_slot* calls[kBusCalls] = {};  // the calls under way or done, released at the end
  size_t callCount = 0;
};

// The call cannot be answered by the portal: the toolkit's own chooser asks.
void fail(PortalCall* call, const std::string& why) {
  std::fprintf(stderr, "Kesmara: the desktop's file chooser %s; using Kesmara's own\n", why.c_str());
  call->state = CallState::failed;
}

// The bus's error in a reply, as the user is told it.
std::string errorText(const sd_bus_error* error) {
  return PrintableText(error->message ? error->message : error->name);
}

int onCallReply(sd_bus_message* reply, void* userData, sd_bus_error*) {
  auto* call = static_cast<PortalCall*>(userData);
  const char* path = nullptr;
  const char* sender = bus().message_get_sender(reply);
  if (call->state != CallState::waiting) return 0;
  if (const sd_bus_error* error = bus().message_get_error(reply)) {
    fail(call, "does not answer (" + errorText(error) + ")");
  } else if (bus().message_read(reply, "o", &path) < 0 || !path || path != call->handle) {
    // A portal too old to take the request's token: its answer could come
    // before the subscription to it.
    fail(call, "does not take the request's token");
  } else if (!sender || call->portal != sender) {
    fail(call, "answers from a name that is not its own");
  }
  return 0;
}

// Reads a list of strings, keeping the first in *first (when it is empty)
// and passing over the rest one by one: one pass over the list, however
// long (the bus bounds a message at 128 MiB).
bool readFirstOfList(sd_bus_message* message, std::string* first) {
  if (bus().message_enter_container(message, 'v', "as") < 0 || bus().message_enter_container(message, 'a', "s") < 0)
    return false;
  const char* item = nullptr;
  int read = bus().message_read_basic(message, 's', &item);
  if (read > 0 && item && first->empty()) *first = item;
  while (read > 0) read = bus().message_read_basic(message, 's', &item);
  return read == 0 && bus().message_exit_container(message) >= 0 && bus().message_exit_container(message) >= 0;
}

// Reads the first of the response's "uris" (every question here takes one
// item), skipping every other entry.
bool readFirstUri(sd_bus_message* message, std::string* uri) {
  if (bus().message_enter_container(message, 'a', "{sv}") < 0) return false;
  int entered;
  while ((entered = bus().message_enter_container(message, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if (bus().message_read(message, "s", &key) < 0 || !key) return false;
    if (std::strcmp(key, "uris") == 0 ? !readFirstOfList(message, uri) : bus().message_skip(message, "v") < 0)
      return false;
    if (bus().message_exit_container(message) < 0) return false;
  }
  return entered == 0 && bus().message_exit_container(message) >= 0;
}

// Whether a Response comes from the portal the question went to; any other
// client on the bus can send one to this connection. The portal's name is
// known before the question is sent, so its answer counts even when it
// comes before the call's reply.
bool fromThePortal(sd_bus_message* message, PortalCall* call) {
  const char* sender = bus().message_get_sender(message);
  if (!call->portal.empty() && sender && call->portal == sender) return true;
  if (!call->impostorSeen)
    std::fprintf(stderr, "Kesmara: ignored an answer to the file chooser from %s, which is not the desktop's portal\n",
                 PrintableText(sender ? sender : "an unnamed sender").c_str());
  call->impostorSeen = true;
  return false;
}

int onResponse(sd_bus_message* message, void* userData, sd_bus_error*) {
  auto* call = static_cast<PortalCall*>(userData);
  if (call->state != CallState::waiting || !fromThePortal(message, call)) return 0;
  uint32_t response = 0;
  if (bus().message_read(message, "u", &response) < 0 || !readFirstUri(message, &call->uri)) {
    fail(call, "gave an answer that cannot be read");
    return 0;
  }
  call->chosen = response == kResponseChosen;
  call->state = CallState::answered;
  return 0;
}

// The portal's owner leaving the bus (or handing the name on) ends the wait:
// no answer can come any more.
int onOwnerChanged(sd_bus_message* message, void* userData, sd_bus_error*) {
  auto* call = static_cast<PortalCall*>(userData);
  const char* sender = bus().message_get_sender(message);
  const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
  if (call->state != CallState::waiting || call->portal.empty() || !sender || std::strcmp(sender, kBusService) != 0 ||
      bus().message_read(message, "sss", &name, &oldOwner, &newOwner) < 0)
    return 0;
  if (oldOwner && call->portal == oldOwner) fail(call, "went away without answering");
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

// The pattern with each letter outside brackets matching either case:
// desktop choosers match a glob letter for letter ("*.q1q" misses
// "SUNSET.Q1Q"), where the caller's filter folds case.
std::string anyCaseGlob(const std::string& pattern) {
  std::string glob;
  bool inBrackets = false;
  for (char c : pattern) {
    auto letter = static_cast<unsigned char>(c);
    if (!inBrackets && std::isalpha(letter) && letter < 0x80)
      glob += std::string("[") + char(std::tolower(letter)) + char(std::toupper(letter)) + "]";
    else
      glob += c;
    if (c == '[') inBrackets = true;
    if (c == ']') inBrackets = false;
  }
  return glob;
}

// The one filter of an open or save question: its name shows the caller's
// pattern ("Kesmara settings (*.q1q)"), its glob takes any letter case.
int appendFilter(sd_bus_message* m, const ChooserRequest& request) {
  std::string label = request.namePatternName.empty() ? request.namePattern
                                                      : request.namePatternName + " (" + request.namePattern + ")";
  return bus().message_append(m, "{sv}", "filters", "a(sa(us))", 1, label.c_str(), 1, 0,
                              anyCaseGlob(request.namePattern).c_str());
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
    r = appendFilter(m, request);
  if (r >= 0 && !request.startFolder.empty()) r = appendBytesEntry(m, "current_folder", request.startFolder);
  if (r >= 0) r = bus().message_close_container(m);
  return r;
}

// Sends a call whose reply comes to the handler; the call is released at
// the end of the question.
bool sendBusCall(PortalCall* call, sd_bus_message* m, sd_bus_message_handler_t handler) {
  sd_bus_slot* slot = nullptr;
  if (call->callCount >= kBusCalls ||
      bus().call_async(call->connection, &slot, m, handler, call, kCallTimeoutMicroseconds) < 0)
    return false;
  call->calls[call->callCount++] = slot;
  return true;
}

// Sends OpenFile or SaveFile to the portal by its unique name, so that no
// other owner of the portal's name can take it; the reply comes to
// onCallReply.
bool sendQuestion(PortalCall* call) {
  const ChooserRequest& request = *call->request;
  sd_bus_message* m = nullptr;
  const char* method = request.kind == ChooserKind::saveFile ? "SaveFile" : "OpenFile";
  const std::string& title = request.message.empty() ? request.title : request.message;
  int r = bus().message_new_method_call(call->connection, &m, call->portal.c_str(), kPortalPath, kChooserInterface,
                                        method);
  if (r >= 0) r = bus().message_append(m, "ss", call->parentWindow.c_str(), title.c_str());
  if (r >= 0) r = appendOptions(m, request, call->token);
  bool sent = r >= 0 && sendBusCall(call, m, onCallReply);
  if (m) bus().message_unref(m);
  return sent;
}

// Asks the bus itself about the portal's name: member is StartServiceByName
// (flags 0) or GetNameOwner.
bool askBusAboutPortal(PortalCall* call, const char* member, sd_bus_message_handler_t handler) {
  sd_bus_message* m = nullptr;
  int r = bus().message_new_method_call(call->connection, &m, kBusService, kBusPath, kBusService, member);
  if (r >= 0)
    r = std::strcmp(member, "StartServiceByName") == 0 ? bus().message_append(m, "su", kPortalService, 0u)
                                                        : bus().message_append(m, "s", kPortalService);
  bool sent = r >= 0 && sendBusCall(call, m, handler);
  if (m) bus().message_unref(m);
  return sent;
}

int onPortalStarted(sd_bus_message* reply, void* userData, sd_bus_error*);

bool nobodyOwnsTheName(const sd_bus_error* error) {
  return error->name && std::strcmp(error->name, kNoOwnerError) == 0;
}

// The bus answered who owns the portal's name. The question goes to that
// unique name; when nobody owns it the bus is asked once to start the
// portal (a portal that runs without an activation file, started by the
// session or by hand, owns its name and is never started again).
int onPortalOwner(sd_bus_message* reply, void* userData, sd_bus_error*) {
  auto* call = static_cast<PortalCall*>(userData);
  const char* owner = nullptr;
  if (call->state != CallState::waiting) return 0;
  if (const sd_bus_error* error = bus().message_get_error(reply)) {
    if (!call->startAsked && nobodyOwnsTheName(error)) {
      call->startAsked = true;
      if (!askBusAboutPortal(call, "StartServiceByName", onPortalStarted)) fail(call, "cannot be asked");
    } else {
      fail(call, "does not answer (" + errorText(error) + ")");
    }
  } else if (bus().message_read(reply, "s", &owner) < 0 || !owner || owner[0] != ':') {
    fail(call, "answers from no name of its own");
  } else {
    call->portal = owner;
    if (!sendQuestion(call)) fail(call, "cannot be asked");
  }
  return 0;
}

// The bus started the portal: its unique name is asked for again.
int onPortalStarted(sd_bus_message* reply, void* userData, sd_bus_error*) {
  auto* call = static_cast<PortalCall*>(userData);
  if (call->state != CallState::waiting) return 0;
  if (const sd_bus_error* error = bus().message_get_error(reply))
    fail(call, "does not answer (" + errorText(error) + ")");
  else if (!askBusAboutPortal(call, "GetNameOwner", onPortalOwner))
    fail(call, "cannot be asked");
  return 0;
}

// Keeps the toolkit's timers and drawing going for a moment; the user's
// input belongs to the portal's window now and is dropped. True when the
// user pressed Escape in a window of the toolkit's own, or clicked the
// Cancel button of the window under the chooser: the question is given up,
// whether or not the portal's window is to be seen. That Escape or click
// ends the question only, as it would end a chooser of the toolkit's own;
// the window under it acts on the next one.
bool keepToolkitRunning() {
  RawInput input;
  if (!TakeInput(GetCurrentEventTime() + kBusPollInterval, false, &input)) return false;
  // A quit closes the window under the chooser as its close box would: that
  // close waits until the chooser has answered.
  if (ToolboxQuitRequested() && input.kind == RawInput::Kind::closeWindow) PutBackInput(input);
  return (input.kind == RawInput::Kind::key && input.key == kEscapeCharCode) || PressEndsOnCancelButton(input);
}

// Asks the portal to take its window down: the question was given up here.
void closeRequest(PortalCall* call) {
  sd_bus_message* m = nullptr;
  if (call->portal.empty() ||
      bus().message_new_method_call(call->connection, &m, call->portal.c_str(), call->handle.c_str(),
                                    kRequestInterface, "Close") < 0)
    return;
  if (bus().send(call->connection, m, nullptr) < 0)
    std::fprintf(stderr, "Kesmara: the desktop's file chooser could not be told to close\n");
  bus().message_unref(m);
}

// Runs the bus and the toolkit until the portal answers or fails. A quit
// request (the desktop's quit, SIGTERM, Ctrl-C) answers as the user's
// Cancel would, so the modal windows under the chooser close in turn; so
// do Escape in a window of the toolkit's own and a click on its Cancel
// button, which also close the portal's window.
void awaitAnswer(sd_bus* connection, PortalCall* call) {
  while (call->state == CallState::waiting) {
    int r;
    while ((r = bus().process(connection, nullptr)) > 0 && call->state == CallState::waiting) {
    }
    if (r < 0) fail(call, "lost its session bus");
    if (call->state != CallState::waiting) return;
    if (ToolboxQuitRequested()) {
      call->state = CallState::answered;
      call->chosen = false;
    } else if (InputEnded()) {
      call->state = CallState::failed;
    } else if (keepToolkitRunning()) {
      call->state = CallState::answered;
      call->chosen = false;
      closeRequest(call);
    }
  }
}

std::string newToken() {
  static int count = 0;
  return "kesmara" + std::to_string(getpid()) + "_" + std::to_string(++count);
}

ChooserAnswer answerOf(const ChooserRequest& request, const PortalCall& call) {
  if (!call.chosen || call.uri.empty()) return ChooserAnswer{};
  std::string path = PathOfFileUri(call.uri);
  std::string refusal = path.empty() ? "not a local file" : ChooserRefusal(request, path);
  if (!refusal.empty()) {
    std::fprintf(stderr, "Kesmara: the file dialog cannot take %s: %s\n", PrintableText(call.uri).c_str(),
                 PrintableText(refusal).c_str());
    return ChooserAnswer{};
  }
  return ChooserAnswer{true, path, request.kind == ChooserKind::saveFile && access(path.c_str(), F_OK) == 0};
}

// Subscribes to the request's Response (on the path its token names, before
// the call, so that no answer comes unseen) and to the portal's leaving.
bool subscribe(sd_bus* connection, PortalCall* call, sd_bus_slot** response, sd_bus_slot** owner) {
  return !call->handle.empty() &&
         bus().match_signal(connection, response, kPortalService, call->handle.c_str(), kRequestInterface,
                            "Response", onResponse, call) >= 0 &&
         bus().add_match(connection, owner, kPortalOwnerRule, onOwnerChanged, call) >= 0;
}

}  // namespace

bool AskPortalChooser(const ChooserRequest& request, const std::string& parentWindow, ChooserAnswer* answer) {
  sd_bus* connection = nullptr;
  if (!SdBusEntries() || bus().open_user(&connection) < 0) return false;
  PortalCall call;
  call.connection = connection;
  call.request = &request;
  call.parentWindow = parentWindow;
  call.token = newToken();
  call.handle = requestPath(connection, call.token);
  sd_bus_slot *response = nullptr, *owner = nullptr;
  // The portal's unique name is learnt (the portal started when nobody owns
  // it) before the question is sent (onPortalOwner, onPortalStarted).
  bool asked = subscribe(connection, &call, &response, &owner) &&
               askBusAboutPortal(&call, "GetNameOwner", onPortalOwner);
  if (asked) awaitAnswer(connection, &call);
  for (size_t i = 0; i < call.callCount; ++i) bus().slot_unref(call.calls[i]);
  for (sd_bus_slot* slot : {owner, response})
    if (slot) bus().slot_unref(slot);
  bus().flush_close_unref(connection);
  if (!asked || call.state != CallState::answered) return false;
  *answer = answerOf(request, call);
  return true;
}
