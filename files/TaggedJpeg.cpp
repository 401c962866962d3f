/*
 * Builds the IPTC, EXIF and ICC data, hands them to the JPEG writer, then frees the IPTC and EXIF
 * blocks before any closing.
 */
#include "files/TaggedJpeg.h"

#include "files/FileRefs.h"
#include "files/HostIccProfile.h"
#include "files/IptcExif.h"
#include "files/PreviewBlock.h"

int32 TagAndWritePyr(const PyramidDescriptor* pyramid, int16 refNum, int32 task, Boolean closeAfter) {
  TIPTCThing iptc;
  InitIPTC(&iptc);
  AddTaskSpecificKeywords(&iptc, 0, task);
  TEXIFThing exif;
  InitEXIF(&exif);
  build_EXIF_resource(&exif, true, false);
  HostProfileBytes icc = HostIccProfile(pyramid && pyramid->globals ? pyramid->globals->filterRecord : nullptr);
  int32 result = WritePyrToJFIF(pyramid, refNum, false, kPreviewQuality, icc.size, icc.data, &iptc, &exif);
  dispose_IPTC_resource_memory(&iptc, 0);
  dispose_EXIF_resource_memory(&exif, 0);
  if (!closeAfter) return result;
  OSErr truncated = TruncateFile(refNum);
  OSErr closed = QemCloseFile(refNum);
  // Truncating and closing are both tried even after a failed write, and the earliest error is the
  // one answered.
  return result ? result : truncated ? truncated : closed;
}
