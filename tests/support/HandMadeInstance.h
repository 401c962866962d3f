// A Globals made by hand over a host that offers only its buffer suite, and
// a settings record held in place of the host's handle. One instance at a
// time: the host's buffer suite answers through the latest one made.
#pragma once

#include "core/Globals.h"
#include "host/ActiveInstance.h"
#include "host/HostBufferSuite.h"
#include "plugin/WorkMemory.h"

struct HandMadeInstance {
  HandMadeInstance() {
    record.bufferProcs = suite.procs();
    record.parameters = &master;
    globals.filterRecord = &record;
    Nullify_buffers(&globals);
  }
  HandMadeInstance(const HandMadeInstance&) = delete;
  HandMadeInstance& operator=(const HandMadeInstance&) = delete;

  HostBufferSuite suite;
  ActiveScope<HostBufferSuite> active{&suite};
  TParameters parameters{};
  char* master = reinterpret_cast<char*>(&parameters);
  FilterRecord record{};
  Globals globals{};
};
