// What the substitute host tells a plug-in about the document, and how it
// serves masks and proxies, seen from a probe entry defined here.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "host/HostSession.h"

namespace {

// The probe entry runs whatever the current test puts here.
std::function<void(int16, FilterRecord*, int16*)> probe;

// The host takes a plain function pointer, which cannot capture anything, so the entry forwards to
// the global probe. A test must set probe before the entry is called: an empty function throws,
// and one left by an earlier test may refer to locals that are gone.
void probeEntry(int16 selector, FilterRecord* record, intptr_t*, int16* result) { probe(selector, record, result); }

// The fields up to selection say how to build the document, and the rest are the values expected
// in the record. The why text labels a failure.
struct DocumentCase {
  const char* why;
  int depth;
  bool colour;
  bool alpha;
  bool selection;
  int16 imageMode;
  int16 filterCase;
  int16 planes;
  int16 layerPlanes;
  int16 transparency;
};

// The planes column counts the colour planes plus one for alpha, so an rgb layer has 3 + 1 = 4.
// The layerPlanes value is compared only for documents with alpha.
const DocumentCase kDocuments[] = {
    {"flat grey", 8, false, false, false, plugInModeGrayScale, filterCaseFlatImageNoSelection, 1, 0, 0},
    {"flat rgb with selection", 8, true, false, true, plugInModeRGBColor, filterCaseFlatImageWithSelection, 3, 0, 0},
    {"rgb layer", 16, true, true, false, plugInModeRGB48, filterCaseEditTransparencyNoSelection, 4, 3, 1},
    {"grey layer with selection", 16, false, true, true, plugInModeGray16, filterCaseEditTransparencyWithSelection,
     2, 1, 1},
    {"float rgb", 32, true, false, false, plugInModeRGB96, filterCaseFlatImageNoSelection, 3, 0, 0},
    {"float grey layer", 32, false, true, false, plugInModeGray32, filterCaseEditTransparencyNoSelection, 2, 1, 1},
};

TEST(HostRecord, DescribesTheDocument) {
  for (const DocumentCase& c : kDocuments) {
    SCOPED_TRACE(c.why);
    HostImage document = BlankImage(6, 4, c.depth, c.colour, c.alpha);
    HostOptions options;
    // The selection is a single 8-bit plane of the document's size, whatever the document's own
    // depth. Left unset, it makes haveMask 0.
    if (c.selection) options.selection = BlankImage(6, 4, 8, false, false);
    options.iccProfile = {1, 2, 3};
    options.hostSig = FourCC("PSP8");
    HostSession session(&probeEntry, document, options);
    probe = [](int16, FilterRecord*, int16* result) { *result = 0; };
    session.call(filterSelectorPrepare);
    const FilterRecord& r = session.record();
    EXPECT_EQ(r.imageMode, c.imageMode);
    EXPECT_EQ(r.depth, c.depth);
    EXPECT_EQ(r.planes, c.planes);
    EXPECT_EQ(r.filterCase, c.filterCase);
    EXPECT_EQ(r.outTransparencyMask, c.transparency);
    if (c.alpha) {
      EXPECT_EQ(r.outLayerPlanes, c.layerPlanes) << "alpha sits at index outLayerPlanes";
    }
    EXPECT_EQ(r.haveMask, c.selection ? 1 : 0);
    EXPECT_EQ(r.hostSig, FourCC("PSP8"));
    EXPECT_EQ(r.iCCprofileSize, 3);
    ASSERT_NE(r.iCCprofileData, nullptr);
    // The profile is held in a handle, so it takes one dereference to reach the bytes; index 2 is
    // the last of the three given above.
    EXPECT_EQ((*r.iCCprofileData)[2], 3);
    // No filterRect was set in the options, so the filter area is the whole image, 4 rows by 6
    // columns.
    EXPECT_EQ(r.filterRect.bottom, 4);
    EXPECT_EQ(r.filterRect.right, 6);
  }
}

TEST(HostRecord, ServesMaskRowsAndHalfSizeProxies) {
  HostImage document = BlankImage(8, 6, 8, false, false);
  // Each sample spells out its own position, so a wrong row or column shows in the result: row 4,
  // column 6 holds 46.
  for (int32 y = 0; y < 6; ++y)
    for (int32 x = 0; x < 8; ++x) *document.sampleAddress(x, y, 0) = uint8_t(10 * y + x);
  HostImage selection = BlankImage(8, 6, 8, false, false);
  // Only row 2 of the selection is filled, with 200 to 207; a mask served from another row would
  // come back as something else.
  for (int32 x = 0; x < 8; ++x) *selection.sampleAddress(x, 2, 0) = uint8_t(200 + x);
  HostOptions options;
  options.selection = selection;
  options.filterRect = Rect{1, 2, 5, 7};
  HostSession session(&probeEntry, document, options);

  std::vector<uint8_t> maskRow, proxy;
  probe = [&](int16 selector, FilterRecord* r, int16* result) {
    *result = 0;
    // The requests are made for the start selector only; for the others the probe just reports
    // success.
    if (selector != filterSelectorStart) return;
    r->maskRect = Rect{2, 2, 3, 7};  // the selection's row 2 across the filter area
    r->inRect = Rect{0, 0, 3, 4};    // the whole document at half size: every second pixel
    r->inLoPlane = r->inHiPlane = 0;
    // The rates are 16.16 fixed-point numbers: 0x20000 is 2.0 and 0x10000 is 1.0. inRect is given
    // in the scaled coordinates, so proxy row 1, column 3 comes from document row 2, column 6 and
    // reads 26.
    r->inputRate = 0x20000;
    r->maskRate = 0x10000;
    r->inputPadding = r->maskPadding = plugInWantsEdgeReplication;
    // A failed assertion here leaves only the lambda. The test itself goes on, and the empty
    // vectors then fail the comparisons below.
    ASSERT_EQ(r->advanceState(), 0);
    // The samples are copied out during the call, as the pointers belong to the host. Columns 2 to
    // 6 make five bytes.
    maskRow.assign(static_cast<uint8_t*>(r->maskData), static_cast<uint8_t*>(r->maskData) + 5);
    for (int32 y = 0; y < 3; ++y) {
      // Rows are stepped by inRowBytes, because the host may lay them out further apart than the
      // four bytes asked for.
      auto* row = static_cast<uint8_t*>(r->inData) + y * r->inRowBytes;
      proxy.insert(proxy.end(), row, row + 4);
    }
    EXPECT_EQ(r->outData, nullptr) << "an empty output request gives no data";
    // Empty rectangles tell the host that no more data is wanted.
    r->inRect = r->maskRect = Rect{};
  };
  ASSERT_EQ(session.runFilter(), 0);
  EXPECT_EQ(maskRow, (std::vector<uint8_t>{202, 203, 204, 205, 206}));
  EXPECT_EQ(proxy, (std::vector<uint8_t>{0, 2, 4, 6, 20, 22, 24, 26, 40, 42, 44, 46}));
}

TEST(HostRecord, ProgressAbortAndDisplayAreCountedAndScriptable) {
  HostImage document = BlankImage(4, 4, 8, true, false);
  HostOptions options;
  int answers = 0;
  // The first question is answered with no and every later one with yes, so the second abortProc
  // call in the probe is the one that must report an abort.
  options.abortAnswer = [&answers] { return ++answers >= 2; };
  int canvas = 0;
  // Only the address matters here: it reaches the probe as platformData, is handed on to
  // displayPixels and must turn up in the recorded call.
  options.canvas = &canvas;
  HostSession session(&probeEntry, document, options);
  bool secondAbort = false;
  probe = [&](int16 selector, FilterRecord* r, int16* result) {
    *result = 0;
    if (selector != filterSelectorStart) return;
    r->progressProc(1, 4);
    r->abortProc();
    secondAbort = r->abortProc() != 0;
    PSPixelMap map{};
    map.version = 1;
    map.bounds = VRect{0, 0, 4, 4};
    map.imageMode = r->imageMode;
    VRect source{0, 0, 2, 2};
    r->displayPixels(&map, &source, 7, 9, r->platformData);
  };
  ASSERT_EQ(session.runFilter(), 0);
  EXPECT_TRUE(secondAbort);
  EXPECT_EQ(session.progressCalls(), 1);
  EXPECT_EQ(session.abortCalls(), 2);
  // The size is asserted, not just expected, because the lines below index the first entry.
  ASSERT_EQ(session.displayCalls().size(), 1u);
  EXPECT_EQ(session.displayCalls()[0].destinationRow, 7);
  EXPECT_EQ(session.displayCalls()[0].destinationColumn, 9);
  EXPECT_EQ(session.displayCalls()[0].canvas, &canvas);
}

TEST(HostRecord, WithheldServicesAreNull) {
  HostImage document = BlankImage(2, 2, 8, true, false);
  HostOptions options;
  options.offerAdvanceState = options.offerDisplayPixels = false;
  options.offerBufferSuite = options.offerHandleSuite = options.offerDescriptors = false;
  // The record is checked as soon as the session is built. The entry is not run, so no probe is
  // set.
  HostSession session(&probeEntry, document, options);
  const FilterRecord& r = session.record();
  EXPECT_EQ(r.advanceState, nullptr);
  EXPECT_EQ(r.displayPixels, nullptr);
  EXPECT_EQ(r.bufferProcs, nullptr);
  EXPECT_EQ(r.handleProcs, nullptr);
  EXPECT_EQ(r.descriptorParameters, nullptr);
}

}  // namespace
