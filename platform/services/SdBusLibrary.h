// The D-Bus client entries of libsystemd (sd-bus), looked up when the
// desktop's services are first asked for something.
//
// Only a dialog on a desktop talks to the session bus (the file chooser
// portal); headless runs and renders never do, so the library is opened
// then, as the screen's own libraries are. SdBusEntries() opens it once and
// looks up the entries by their sd_bus_ names; they are libsystemd's own.
#pragma once

#include <systemd/sd-bus.h>

#define KESMARA_SD_BUS_ENTRIES(X) \
  X(add_match) \
  X(call_async) \
  X(flush_close_unref) \
  X(get_unique_name) \
  X(match_signal) \
  X(message_append) \
  X(message_append_array) \
  X(message_close_container) \
  X(message_enter_container) \
  X(message_exit_container) \
  X(message_get_error) \
  X(message_get_sender) \
  X(message_new_method_call) \
  X(message_open_container) \
  X(message_read) \
  X(message_read_basic) \
  X(message_skip) \
  X(message_unref) \
  X(open_user) \
  X(process) \
  X(send) \
  X(slot_unref)

struct SdBusLibrary {
#define KESMARA_SD_BUS_ENTRY(name) decltype(&sd_bus_##name) name;
  KESMARA_SD_BUS_ENTRIES(KESMARA_SD_BUS_ENTRY)
#undef KESMARA_SD_BUS_ENTRY
};

// The entries, or null when the library cannot be opened or lacks one.
const SdBusLibrary* SdBusEntries();
