// The host's ICC profile as exported pictures embed it: only when the host
// hands a profile and says it can use profiles. The bytes stay the host's.
#pragma once

#include "platform/psapi/PIFilter.h"

struct HostProfileBytes {
  const uint8* data;  // null when there is none to embed
  uint32 size;
};

inline HostProfileBytes HostIccProfile(const FilterRecord* record) {
  if (!record || !record->canUseICCProfiles || record->iCCprofileSize <= 0 || !record->iCCprofileData ||
      !*record->iCCprofileData)
    return {nullptr, 0};
  return {reinterpret_cast<const uint8*>(*record->iCCprofileData), uint32(record->iCCprofileSize)};
}
