// The host's scripting descriptor suites (read and write, version 0).
//
// A descriptor handed to the plug-in is a handle of the host's handle suite
// holding descriptor text (DescriptorText), so the plug-in can dispose of it
// through that suite as the interface expects. The reader answers null for a
// null descriptor, hands out the items in their stored order, and its close
// answers -1715 when a key of the plug-in's key array was not present. The
// writer collects items and, on close, hands back a new descriptor handle.
// A reader's close also notes the items whose value the plug-in never took,
// so that the host can name the keys a played descriptor gave in vain.
// The procedures serve the active instance (ActiveScope).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "host/DescriptorText.h"
#include "host/HostHandleSuite.h"

class HostDescriptorSuites {
 public:
  explicit HostDescriptorSuites(HostHandleSuite& handles);
  ~HostDescriptorSuites();
  HostDescriptorSuites(const HostDescriptorSuites&) = delete;
  HostDescriptorSuites& operator=(const HostDescriptorSuites&) = delete;

  PIDescriptorParameters* parameters() { return &parameters_; }
  // Hands the plug-in a descriptor to play (replacing any held one).
  void setDescriptor(const DescriptorItems& items);
  // Gives back the descriptor the host holds, if any.
  void clearDescriptor();
  // The descriptor the host holds now (after finish: the one the plug-in
  // wrote); an empty list when it holds none. False, with a message, when
  // the handle holds something that is not descriptor text.
  bool descriptor(DescriptorItems* items, std::string* error) const;
  // An item of a read descriptor whose value the plug-in did not take: a
  // key missing from the plug-in's key array is one it does not know; a
  // key in it came as a type the plug-in does not read it as.
  struct PassedOver {
    DescriptorItem item;
    bool keyKnown;
  };
  // What the last closed reader passed over, in the descriptor's order;
  // nothing when the plug-in closed no reader (it read no descriptor).
  const std::optional<std::vector<PassedOver>>& passedOver() const { return passedOver_; }
  // Readers the plug-in opened and has not closed.
  int openReaders() const { return openReaders_; }
  // Tests: the reader's close answers this instead of its own status.
  void setCloseReaderResult(std::optional<OSErr> result) { closeReaderResult_ = result; }

 private:
  struct Reader;
  struct Writer;
  static PIReadDescriptor openReader(PIDescriptorHandle descriptor, DescriptorKeyIDArray keys);
  static OSErr closeReader(PIReadDescriptor token);
  static Boolean getKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32* flags);
  static OSErr getInteger(PIReadDescriptor token, int32* value);
  static OSErr getFloat(PIReadDescriptor token, double* value);
  static OSErr getBoolean(PIReadDescriptor token, Boolean* value);
  static OSErr getEnumerated(PIReadDescriptor token, DescriptorEnumID* value);
  static PIWriteDescriptor openWriter();
  static OSErr closeWriter(PIWriteDescriptor token, PIDescriptorHandle* descriptor);
  static OSErr putInteger(PIWriteDescriptor token, DescriptorKeyID key, int32 value);
  static OSErr putFloat(PIWriteDescriptor token, DescriptorKeyID key, const double* value);
  static OSErr putBoolean(PIWriteDescriptor token, DescriptorKeyID key, Boolean value);
  static OSErr putEnumerated(PIWriteDescriptor token, DescriptorKeyID key, DescType type,
                             DescriptorEnumID value);
  static const DescriptorItem* take(PIReadDescriptor token, DescType wanted);
  static std::vector<PassedOver> notTaken(const Reader& reader);
  static OSErr put(PIWriteDescriptor token, const DescriptorItem& item);

  HostHandleSuite& handles_;
  ReadDescriptorProcs readProcs_{};
  WriteDescriptorProcs writeProcs_{};
  PIDescriptorParameters parameters_{};
  std::optional<OSErr> closeReaderResult_;
  std::optional<std::vector<PassedOver>> passedOver_;
  int openReaders_ = 0;
};
