/*
 * Runs the export from size check to finished file. The metadata blocks are built first because
 * their sizes enter the check, then the pyramid is allocated, and only then is a temporary file
 * opened and filled section by section. Layers are rendered from inside the layer section through
 * ExportRun::render, which also keeps a failure for writeSections to answer. The icon, type and
 * creator are applied last, once the new contents have replaced the old.
 */
#include "files/PsdWriter.h"

#include "core/Storage.h"
#include "files/FileRefs.h"
#include "files/FinderIcon.h"
#include "files/HostIccProfile.h"
#include "files/IptcExif.h"
#include "files/PsdImageResources.h"
#include "files/PsdLayerSections.h"
#include "files/SafeSave.h"
#include "pyramids/PyramidAllocation.h"

namespace {

constexpr OSType kPsdType = FourCC("8BPS");
constexpr OSType kPsdCreator = FourCC("8BIM");

int32 exportPyramidKind(int32 bytesPerChannel) {
  switch (bytesPerChannel) {
    case 2: return kPyrColor64bit;
    case 4: return kPyrColor128bit;
    default: return kPyrColor32bit;
  }
}

// The IPTC and EXIF blocks of the export, built in their PSD forms, freed with the object.
class ExportMetadata {
 public:
  ExportMetadata(const Globals* globals, const PSDdoc& doc) {
    InitIPTC(&iptc_);
    AddTaskSpecificKeywords(&iptc_, doc.bytesPerChannel, 0);
    AddSettingsSpecificKeywords(&iptc_, globals);
    InitEXIF(&exif_);
    int32 iptcSize = build_IPTC_resource(&iptc_, false, false);
    int32 exifSize = build_EXIF_resource(&exif_, false, false);
    HostProfileBytes icc = HostIccProfile(globals->filterRecord);
    // These pointers borrow the buffers of iptc_ and exif_, so they are gathered after the builds
    // and hold only while this object lives. The profile bytes are not freed here.
    blocks_ = {icc.data, icc.size, iptc_.buffer, size_t(iptcSize), exif_.buffer, size_t(exifSize)};
  }
  ~ExportMetadata() {
    dispose_IPTC_resource_memory(&iptc_, 0);
    dispose_EXIF_resource_memory(&exif_, 0);
  }
  // A copy would free the same buffers a second time.
  ExportMetadata(const ExportMetadata&) = delete;
  ExportMetadata& operator=(const ExportMetadata&) = delete;
  const PsdMetadata& blocks() const { return blocks_; }

 private:
  TIPTCThing iptc_;
  TEXIFThing exif_;
  PsdMetadata blocks_{};
};

// The export pyramid for the document's depth, freed with the object.
class ExportPyramid {
 public:
  ExportPyramid(Globals* globals, const PSDdoc& doc) : pyramid_(&globals->storage->exportPyramid) {
    InitPyramidProcs(pyramid_, globals);
    allocated_ = TryToAllocatePyramid_new(pyramid_, doc.width, doc.height, exportPyramidKind(doc.bytesPerChannel),
                                          kPyrEdgeClamp);
  }
  ~ExportPyramid() { DisposePyramidData(pyramid_); }
  ExportPyramid(const ExportPyramid&) = delete;
  ExportPyramid& operator=(const ExportPyramid&) = delete;
  bool allocated() const { return allocated_; }
  PyramidDescriptor* get() const { return pyramid_; }

 private:
  PyramidDescriptor* pyramid_;
  bool allocated_ = false;
};

// Measuring needs neither pyramid nor renderer. Lengths nested in the layer section are smaller
// than its own, so checking the outer one covers them. Eleven layers of 4096 x 4096 with four
// channels take about 1.48 GB at 2 bytes and pass; at 4 bytes they take about 2.95 GB and are
// refused.
bool sectionsFit(const PSDdoc& doc, const PsdMetadata& metadata) {
  PsdLayerSource noLayers{nullptr, {}};
  // Each measure includes the 4-byte length field itself.
  return WrPSD_image_resources_section(doc, metadata, kPsdMeasure) - 4 <= kPsdMaxFieldLength &&
         WrPSD_layer_and_mask_section(doc, noLayers, kPsdMeasure) - 4 <= kPsdMaxFieldLength;
}

struct ExportRun {
  Globals* globals;
  uint8* cancelled;
  const PSDdoc& doc;
  PsdLayerRenderer renderLayer;
  PyramidDescriptor* pyramid;
  const PsdMetadata& metadata;
  OSErr renderFailure = noErr;

  // Renders one layer; false when the export must stop.
  bool render(int32 index) {
    globals->passIndex = index - doc.firstLayer;
    renderLayer(globals, pyramid, index, cancelled);
    // A cancel takes precedence: a result left by a cancelled render is not recorded as a failure.
    if (!*cancelled && globals->result != resultOK) renderFailure = globals->result;
    return !*cancelled && renderFailure == noErr;
  }

  // Every section into the open temporary file; the first failure.
  OSErr writeSections(int16 refNum) {
    ByteTatter tatter;
    TatStart(&tatter, refNum);
    PsdStream out{&tatter};
    WrPSD_file_header_section(doc, out);
    WrPSD_color_mode_data_section(doc, out);
    WrPSD_image_resources_section(doc, metadata, out);
    PsdLayerSource layers{pyramid, [this](int32 index) { return render(index); }};
    WrPSD_layer_and_mask_section(doc, layers, out);
    // Either stop leaves the layer section cut short, so nothing more is written and the error
    // keeps the temporary file from replacing the target.
    if (*cancelled) return userCanceledErr;
    if (renderFailure) return renderFailure;
    // Must follow the layers, since it reads the last one rendered from the pyramid.
    WrPSD_image_data_section(doc, pyramid, out);
    // The counts the sections answered were ignored; a write that failed earlier comes out here.
    if (OSErr err = TatWrFinish(&tatter)) return err;
    return TruncateFile(refNum);
  }
};

// The finished file's custom icon (from the top layer) and its Finder type and creator.
OSErr labelFinishedFile(PyramidDescriptor* topLayer, const FSRef* target) {
  // Both steps run even if the first fails, and the icon's error wins. The document is already in
  // place by now.
  OSErr iconErr = MaybeAddOSXIcon(topLayer, target);
  OSErr typeErr = MacApplyTypeCreator_ref(target, kPsdType, kPsdCreator);
  return iconErr ? iconErr : typeErr;
}

}  // namespace

bool PsdDocumentFits(const PSDdoc& doc, Globals* globals) {
  ExportMetadata metadata(globals, doc);
  return sectionsFit(doc, metadata.blocks());
}

OSErr ReallyWritePSDFile_core(Globals* globals, const FSRef* target, uint8* cancelled, const PSDdoc* doc,
                              PsdLayerRenderer renderLayer) {
  if (globals->result != resultOK) return globals->result;
  ExportMetadata metadata(globals, *doc);
  if (!sectionsFit(*doc, metadata.blocks())) return kPsdDocumentTooLargeErr;
  ExportPyramid pyramid(globals, *doc);
  if (!pyramid.allocated()) return kExportPyramidMemoryErr;
  globals->storage->targetPyramid = pyramid.get();
  ExportRun run{globals, cancelled, *doc, renderLayer, pyramid.get(), metadata.blocks()};
  // Opened as plain data: the old file keeps its Finder information until the new one is complete.
  OSErr err = SaveFileThroughTemporary(target, kFileKindData, [&](int16 refNum) { return run.writeSections(refNum); });
  if (err) return err;
  return labelFinishedFile(pyramid.get(), target);
}
