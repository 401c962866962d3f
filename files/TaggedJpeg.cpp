#include "files/TaggedJpeg.h"

#include "files/FileRefs.h"
#include "files/IptcExif.h"
#include "files/PreviewBlock.h"

namespace {

// The host's ICC profile when it offers one and says it can use profiles.
void hostProfile(const PyramidDescriptor* pyramid, uint32* size, const uint8** data) {
  const FilterRecord* record = pyramid && pyramid->globals ? pyramid->globals->filterRecord : nullptr;
  *size = 0;
  *data = nullptr;
  if (!record || !record->canUseICCProfiles || record->iCCprofileSize <= 0 || !record->iCCprofileData ||
      !*record->iCCprofileData)
    return;
  *size = uint32(record->iCCprofileSize);
  *data = reinterpret_cast<const uint8*>(*record->iCCprofileData);
}

}  // namespace

int32 TagAndWritePyr(const PyramidDescriptor* pyramid, int16 refNum, int32 task, Boolean closeAfter) {
  TIPTCThing iptc;
  InitIPTC(&iptc);
  AddTaskSpecificKeywords(&iptc, 0, task);
  TEXIFThing exif;
  InitEXIF(&exif);
  build_EXIF_resource(&exif, true, false);
  uint32 iccSize = 0;
  const uint8* iccData = nullptr;
  hostProfile(pyramid, &iccSize, &iccData);
  int32 result = WritePyrToJFIF(pyramid, refNum, false, kPreviewQuality, iccSize, iccData, &iptc, &exif);
  dispose_IPTC_resource_memory(&iptc, 0);
  dispose_EXIF_resource_memory(&exif, 0);
  if (!closeAfter) return result;
  OSErr truncated = TruncateFile(refNum);
  OSErr closed = QemCloseFile(refNum);
  return result ? result : truncated ? truncated : closed;
}
