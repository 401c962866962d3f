/*
 * Carries settings to and from the host's scripting descriptor through the procedure tables in the
 * filter record. Reading means opening a reader, taking each key and then its value, and closing;
 * writing means opening a writer, putting values and closing. Both closes change the descriptor
 * the host holds: reading uses it up, writing replaces it. The reader and writer calls follow the
 * table pointers untested, so HostDescriptorAvailable must have answered true before them.
 */
#include "core/HostScripting.h"

#include "core/HostSuites.h"
#include "platform/memory/MacMemory.h"

namespace {

// filterRecord must be set. The result may be null, which HostDescriptorAvailable,
// HostHoldsDescriptor and HostPlayDialog test for.
PIDescriptorParameters* descriptorParameters(const Globals* globals) {
  return globals->filterRecord->descriptorParameters;
}

ReadDescriptorProcs* readProcs(const Globals* globals) {
  return descriptorParameters(globals)->readDescriptorProcs;
}

WriteDescriptorProcs* writeProcs(const Globals* globals) {
  return descriptorParameters(globals)->writeDescriptorProcs;
}

// The version must match exactly, while a longer table is accepted. The procedures tested for null
// are the seven that the reading wrappers call, so a wrapper for another one needs its test added
// here.
bool readSuiteComplete(const ReadDescriptorProcs* procs) {
  return procs && procs->readDescriptorProcsVersion == kCurrentReadDescriptorProcsVersion &&
         procs->numReadDescriptorProcs >= kCurrentReadDescriptorProcsCount &&
         procs->openReadDescriptorProc && procs->closeReadDescriptorProc && procs->getKeyProc &&
         procs->getIntegerProc && procs->getFloatProc && procs->getBooleanProc &&
         procs->getEnumeratedProc;
}

// Works like readSuiteComplete, for the six procedures that the writing wrappers call.
bool writeSuiteComplete(const WriteDescriptorProcs* procs) {
  return procs && procs->writeDescriptorProcsVersion == kCurrentWriteDescriptorProcsVersion &&
         procs->numWriteDescriptorProcs >= kCurrentWriteDescriptorProcsCount &&
         procs->openWriteDescriptorProc && procs->closeWriteDescriptorProc &&
         procs->putIntegerProc && procs->putFloatProc && procs->putBooleanProc &&
         procs->putEnumeratedProc;
}

// Descriptors are handles of the host's handle suite when it has one.
void disposeDescriptor(const Globals* globals, PIDescriptorHandle descriptor) {
  auto handle = reinterpret_cast<Handle>(descriptor);
  const HandleProcs* procs = globals->filterRecord->handleProcs;
  // HostNewHandleClear makes its choice with the same test, so handles are made and disposed of on
  // the same side.
  if (HostHandleSuiteUsable(procs))
    procs->disposeProc(handle);
  else
    DisposeHandle(handle);
}

}  // namespace

bool HostDescriptorAvailable(const Globals* globals) {
  const PIDescriptorParameters* parameters = descriptorParameters(globals);
  // The order matters: the version is read only through a non-null pointer, and the suite pointers
  // only once the version matches.
  return parameters &&
         parameters->descriptorParametersVersion == kCurrentDescriptorParametersVersion &&
         readSuiteComplete(parameters->readDescriptorProcs) &&
         writeSuiteComplete(parameters->writeDescriptorProcs);
}

bool HostHoldsDescriptor(const Globals* globals) {
  const PIDescriptorParameters* parameters = descriptorParameters(globals);
  return parameters && parameters->descriptor;
}

bool HostPlayDialog(const Globals* globals) {
  const PIDescriptorParameters* parameters = descriptorParameters(globals);
  // Without descriptor parameters the answer is false, as for a host that asks for no dialog.
  return parameters && parameters->playInfo == plugInDialogDisplay;
}

PIReadDescriptor ZHostOpenReader(Globals* globals, DescriptorKeyIDArray keys) {
  return readProcs(globals)->openReadDescriptorProc(descriptorParameters(globals)->descriptor, keys);
}

OSErr HostCloseReader(Globals* globals, PIReadDescriptor* reader) {
  // The error is only kept for the caller; the descriptor is disposed of even when closing fails.
  OSErr err = readProcs(globals)->closeReadDescriptorProc(*reader);
  *reader = nullptr;
  PIDescriptorParameters* parameters = descriptorParameters(globals);
  if (parameters->descriptor) disposeDescriptor(globals, parameters->descriptor);
  // Without this, HostHoldsDescriptor would still answer true for a disposed handle and
  // HostCloseWriter would dispose of it again.
  parameters->descriptor = nullptr;
  return err;
}

bool HostGetKey(Globals* globals, PIReadDescriptor reader, DescriptorKeyID* key, DescType* type,
                int32* flags) {
  // The key comes first; the HostGet call that suits type then fetches its value from the same
  // reader.
  return readProcs(globals)->getKeyProc(reader, key, type, flags) != 0;
}

OSErr HostGetInt(Globals* globals, PIReadDescriptor reader, int32* value) {
  return readProcs(globals)->getIntegerProc(reader, value);
}

OSErr HostGetFloat(Globals* globals, PIReadDescriptor reader, double* value) {
  return readProcs(globals)->getFloatProc(reader, value);
}

OSErr HostGetBool(Globals* globals, PIReadDescriptor reader, Boolean* value) {
  return readProcs(globals)->getBooleanProc(reader, value);
}

OSErr HostGetEnum(Globals* globals, PIReadDescriptor reader, DescriptorEnumID* value) {
  return readProcs(globals)->getEnumeratedProc(reader, value);
}

PIWriteDescriptor HostOpenWriter(Globals* globals) {
  return writeProcs(globals)->openWriteDescriptorProc();
}

OSErr HostCloseWriter(Globals* globals, PIWriteDescriptor* writer) {
  PIDescriptorParameters* parameters = descriptorParameters(globals);
  // Starts as null so that a close which yields no descriptor leaves the host with null rather
  // than a stray pointer.
  PIDescriptorHandle written = nullptr;
  OSErr err = writeProcs(globals)->closeWriteDescriptorProc(*writer, &written);
  *writer = nullptr;
  // The previous descriptor is released before its field is overwritten, since the handle would
  // otherwise be lost. This happens on an error too.
  if (parameters->descriptor) disposeDescriptor(globals, parameters->descriptor);
  parameters->descriptor = written;
  parameters->recordInfo = plugInDialogDontDisplay;
  return err;
}

OSErr HostPutInt(Globals* globals, PIWriteDescriptor writer, DescriptorKeyID key, int32 value) {
  return writeProcs(globals)->putIntegerProc(writer, key, value);
}

// The suite takes the double by address, unlike the integer, Boolean and enumerated values.
OSErr HostPutFloat(Globals* globals, PIWriteDescriptor writer, DescriptorKeyID key, const double* value) {
  return writeProcs(globals)->putFloatProc(writer, key, value);
}

OSErr HostPutBool(Globals* globals, PIWriteDescriptor writer, DescriptorKeyID key, Boolean value) {
  return writeProcs(globals)->putBooleanProc(writer, key, value);
}

OSErr HostPutEnum(Globals* globals, PIWriteDescriptor writer, DescriptorKeyID key, DescType type,
                  DescriptorEnumID value) {
  return writeProcs(globals)->putEnumeratedProc(writer, key, type, value);
}
