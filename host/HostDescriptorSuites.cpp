/*
 * Lets the plug-in read and write scripting descriptors, which are kept as descriptor text in a
 * host handle. To read, openReader parses the text into a Reader, getKey steps from item to item,
 * a typed get takes the value of the item last stepped to, and closeReader reports what was
 * missing or passed over. To write, openWriter makes a Writer, the put calls add items in order,
 * and closeWriter turns them into a new handle. Opening a reader and closing either kind go
 * through ActiveInstance, so a suite must be active then.
 */
#include "host/HostDescriptorSuites.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/ActiveInstance.h"

namespace {
constexpr OSErr errAECoercionFail = -1700;
}

struct HostDescriptorSuites::Reader {
  DescriptorItems items;
  std::vector<DescriptorKeyID> wantedKeys;  // the plug-in's key array
  std::vector<bool> taken;                  // per item: the plug-in took its value
  size_t next = 0;                          // index of the next item getKey hands out
};

struct HostDescriptorSuites::Writer {
  DescriptorItems items;
};

HostDescriptorSuites::HostDescriptorSuites(HostHandleSuite& handles) : handles_(handles) {
  readProcs_.readDescriptorProcsVersion = kCurrentReadDescriptorProcsVersion;
  readProcs_.numReadDescriptorProcs = kCurrentReadDescriptorProcsCount;
  readProcs_.openReadDescriptorProc = &openReader;
  readProcs_.closeReadDescriptorProc = &closeReader;
  readProcs_.getKeyProc = &getKey;
  readProcs_.getIntegerProc = &getInteger;
  readProcs_.getFloatProc = &getFloat;
  readProcs_.getBooleanProc = &getBoolean;
  readProcs_.getEnumeratedProc = &getEnumerated;
  writeProcs_.writeDescriptorProcsVersion = kCurrentWriteDescriptorProcsVersion;
  writeProcs_.numWriteDescriptorProcs = kCurrentWriteDescriptorProcsCount;
  writeProcs_.openWriteDescriptorProc = &openWriter;
  writeProcs_.closeWriteDescriptorProc = &closeWriter;
  writeProcs_.putIntegerProc = &putInteger;
  writeProcs_.putFloatProc = &putFloat;
  writeProcs_.putBooleanProc = &putBoolean;
  writeProcs_.putEnumeratedProc = &putEnumerated;
  parameters_.descriptorParametersVersion = kCurrentDescriptorParametersVersion;
  // These pointers lead into this object, so parameters_ is of use only while the object lives and
  // stays at its address.
  parameters_.readDescriptorProcs = &readProcs_;
  parameters_.writeDescriptorProcs = &writeProcs_;
}

// The handle goes back to handles_, so the handle suite must outlive this object.
HostDescriptorSuites::~HostDescriptorSuites() { clearDescriptor(); }

void HostDescriptorSuites::clearDescriptor() {
  if (parameters_.descriptor) handles_.dispose(reinterpret_cast<Handle>(parameters_.descriptor));
  parameters_.descriptor = nullptr;
}

void HostDescriptorSuites::setDescriptor(const DescriptorItems& items) {
  // The old handle is disposed of before the new one is stored, or nothing would hold it any more.
  clearDescriptor();
  Handle h = handles_.newHandleWith(FormatDescriptorText(items));
  parameters_.descriptor = reinterpret_cast<PIDescriptorHandle>(h);
}

bool HostDescriptorSuites::descriptor(DescriptorItems* items, std::string* error) const {
  items->clear();
  auto h = reinterpret_cast<Handle>(parameters_.descriptor);
  // No descriptor at all is a valid state and gives an empty list, not an error.
  if (!h) return true;
  std::string text(*h, size_t(handles_.size(h)));
  if (ParseDescriptorText(text, items, error)) return true;
  *error = "the plug-in's descriptor is not readable: " + *error;
  return false;
}

// ---- Reading ---------------------------------------------------------------

PIReadDescriptor HostDescriptorSuites::openReader(PIDescriptorHandle descriptor, DescriptorKeyIDArray keys) {
  HostDescriptorSuites* suites = ActiveInstance<HostDescriptorSuites>::current;
  auto h = reinterpret_cast<Handle>(descriptor);
  if (!h) return nullptr;
  auto reader = std::make_unique<Reader>();
  // The text is copied and parsed in full here, so later reads do not depend on the handle.
  std::string text(*h, size_t(suites->handles_.size(h)));
  std::string error;
  if (!ParseDescriptorText(text, &reader->items, &error)) return nullptr;
  // The key array ends at a zero key; a null array means that no key is wanted.
  for (const DescriptorKeyID* key = keys; key && *key; ++key) reader->wantedKeys.push_back(*key);
  reader->taken.assign(reader->items.size(), false);
  ++suites->openReaders_;
  // Ownership passes to the plug-in with the token, and closeReader takes it back. A reader counts
  // as open only from here, after the text has parsed.
  return reinterpret_cast<PIReadDescriptor>(reader.release());
}

OSErr HostDescriptorSuites::closeReader(PIReadDescriptor token) {
  // Taking the token into a unique_ptr frees the Reader on every return below, so the token is
  // dead after this call.
  std::unique_ptr<Reader> reader(reinterpret_cast<Reader*>(token));
  HostDescriptorSuites* suites = ActiveInstance<HostDescriptorSuites>::current;
  if (reader) --suites->openReaders_;
  if (reader) suites->passedOver_ = notTaken(*reader);
  // A preset result replaces the real one only after the count and passedOver_ are updated, so
  // both stay right when a result is forced.
  if (suites->closeReaderResult_) return *suites->closeReaderResult_;
  if (!reader) return noErr;
  auto present = [&reader](DescriptorKeyID key) {
    return std::any_of(reader->items.begin(), reader->items.end(),
                       [key](const DescriptorItem& item) { return item.key == key; });
  };
  // A wanted key is present when an item carries it, whether or not its value was taken. With
  // wanted keys A and B and an item for A alone, the result is errMissingParameter; with no wanted
  // keys it is noErr.
  bool complete = std::all_of(reader->wantedKeys.begin(), reader->wantedKeys.end(), present);
  return complete ? noErr : errMissingParameter;
}

std::vector<HostDescriptorSuites::PassedOver> HostDescriptorSuites::notTaken(const Reader& reader) {
  std::vector<PassedOver> passed;
  for (size_t i = 0; i < reader.items.size(); ++i) {
    if (reader.taken[i]) continue;
    DescriptorKeyID key = reader.items[i].key;
    // Tells two cases apart: a key the plug-in asked for but whose value it did not take, and a
    // key it did not ask for.
    bool known = std::find(reader.wantedKeys.begin(), reader.wantedKeys.end(), key) != reader.wantedKeys.end();
    passed.push_back(PassedOver{reader.items[i], known});
  }
  return passed;
}

Boolean HostDescriptorSuites::getKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type,
                                     int32* flags) {
  auto* reader = reinterpret_cast<Reader*>(token);
  if (!reader || reader->next >= reader->items.size()) return false;
  // Items come in the order of the text, including those outside the wanted keys. next now points
  // one past the item handed out, which is why take looks at next - 1.
  const DescriptorItem& item = reader->items[reader->next++];
  *key = item.key;
  *type = item.type;
  if (flags) *flags = 0;
  return true;
}

// The item getKey handed out last, when it has the wanted type; its value
// is then taken.
const DescriptorItem* HostDescriptorSuites::take(PIReadDescriptor token, DescType wanted) {
  auto* reader = reinterpret_cast<Reader*>(token);
  // Before the first getKey there is no current item, and next - 1 would wrap round.
  if (!reader || reader->next == 0) return nullptr;
  const DescriptorItem* item = &reader->items[reader->next - 1];
  // An integer may be read as a float, but not the reverse: an item of integer 5 gives 5.0 through
  // getFloat, while a float 5.0 makes getInteger fail. A refused read does not mark the item or
  // move on, so the plug-in can try another type.
  bool coercible = item->type == wanted || (wanted == typeFloat && item->type == typeInteger);
  if (!coercible) return nullptr;
  reader->taken[reader->next - 1] = true;
  return item;
}

OSErr HostDescriptorSuites::getInteger(PIReadDescriptor token, int32* value) {
  const DescriptorItem* item = take(token, typeInteger);
  if (!item) return errAECoercionFail;
  *value = item->integer;
  return noErr;
}

OSErr HostDescriptorSuites::getFloat(PIReadDescriptor token, double* value) {
  const DescriptorItem* item = take(token, typeFloat);
  if (!item) return errAECoercionFail;
  *value = item->type == typeInteger ? double(item->integer) : item->real;
  return noErr;
}

OSErr HostDescriptorSuites::getBoolean(PIReadDescriptor token, Boolean* value) {
  const DescriptorItem* item = take(token, typeBoolean);
  if (!item) return errAECoercionFail;
  *value = item->flag ? 1 : 0;
  return noErr;
}

OSErr HostDescriptorSuites::getEnumerated(PIReadDescriptor token, DescriptorEnumID* value) {
  const DescriptorItem* item = take(token, typeEnumerated);
  // Only the value is handed back; the item's enumType is not compared with anything.
  if (!item) return errAECoercionFail;
  *value = item->enumValue;
  return noErr;
}

// ---- Writing ---------------------------------------------------------------

PIWriteDescriptor HostDescriptorSuites::openWriter() { return reinterpret_cast<PIWriteDescriptor>(new Writer); }

OSErr HostDescriptorSuites::closeWriter(PIWriteDescriptor token, PIDescriptorHandle* descriptor) {
  // The Writer is freed here even when no handle can be made, so the plug-in cannot close the same
  // token again.
  std::unique_ptr<Writer> writer(reinterpret_cast<Writer*>(token));
  if (!writer) return paramErr;
  HostDescriptorSuites* suites = ActiveInstance<HostDescriptorSuites>::current;
  Handle h = suites->handles_.newHandleWith(FormatDescriptorText(writer->items));
  *descriptor = reinterpret_cast<PIDescriptorHandle>(h);
  return h ? noErr : memFullErr;
}

OSErr HostDescriptorSuites::put(PIWriteDescriptor token, const DescriptorItem& item) {
  auto* writer = reinterpret_cast<Writer*>(token);
  if (!writer) return paramErr;
  // Nothing looks for a key already put, so a key written twice appears twice in the text.
  writer->items.push_back(item);
  return noErr;
}

OSErr HostDescriptorSuites::putInteger(PIWriteDescriptor token, DescriptorKeyID key, int32 value) {
  return put(token, DescriptorItem{.key = key, .type = typeInteger, .integer = value});
}

OSErr HostDescriptorSuites::putFloat(PIWriteDescriptor token, DescriptorKeyID key, const double* value) {
  // The float comes by pointer and is read at once, so it must not be null but need not outlive
  // the call.
  return put(token, DescriptorItem{.key = key, .type = typeFloat, .real = *value});
}

OSErr HostDescriptorSuites::putBoolean(PIWriteDescriptor token, DescriptorKeyID key, Boolean value) {
  return put(token, DescriptorItem{.key = key, .type = typeBoolean, .flag = value != 0});
}

OSErr HostDescriptorSuites::putEnumerated(PIWriteDescriptor token, DescriptorKeyID key, DescType type,
                                          DescriptorEnumID value) {
  return put(token, DescriptorItem{.key = key, .type = typeEnumerated, .enumType = type, .enumValue = value});
}
