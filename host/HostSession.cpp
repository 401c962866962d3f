/*
 * Drives the plug-in entry by selector calls over one shared FilterRecord and answers the
 * rectangles the plug-in leaves in it. Samples flow from the document, or the snapshot a run takes
 * of it, into the request buffers; the output buffer flows back at the next serving or at the end
 * of the run. The callbacks find their session through ActiveInstance, so they depend on callRaw
 * having made it active. Advance-state serves requests by the same path as the continue loop, only
 * from inside a plug-in call.
 */
#include "host/HostSession.h"

#include "platform/toolbox/EventLoop.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/ActiveInstance.h"
#include "host/Interrupt.h"
#include "host/RequestData.h"
#include "host/PixelMapDrawing.h"
#include "platform/toolbox/Drag.h"
#include "platform/toolbox/EventLoop.h"

namespace {

constexpr int32 kMaxSpace = 1 << 30;
// 1.0 in 16.16 fixed point.
constexpr Fixed kUnitRate = 0x10000;
constexpr int kProgressBarWidth = 40;

bool rectEmpty(const Rect& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

int16 filterCaseOf(bool alpha, bool selection) {
  if (alpha) return selection ? filterCaseEditTransparencyWithSelection : filterCaseEditTransparencyNoSelection;
  return selection ? filterCaseFlatImageWithSelection : filterCaseFlatImageNoSelection;
}

// The products are taken in 64 bits so that large counts do not overflow, and done is capped at
// total. With done 3 of 8, 15 of the 40 cells are filled and the figure is 37%. A total of zero or
// less draws an empty bar.
void drawProgressBar(int32 done, int32 total) {
  int filled = total > 0 ? int(int64_t(std::min(done, total)) * kProgressBarWidth / total) : 0;
  int percent = total > 0 ? int(int64_t(std::min(done, total)) * 100 / total) : 0;
  std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
               kProgressBarWidth - filled, "", percent);
  std::fflush(stderr);
}

}  // namespace

HostSession::HostSession(PluginEntryProc entry, HostImage& document, HostOptions options)
    : entry_(entry), document_(document), options_(std::move(options)), descriptors_(handles_) {
  // abortCallback calls this without testing it, and calling an empty std::function throws.
  if (!options_.abortAnswer) options_.abortAnswer = InterruptRequested;
  setUpRecord();
}

HostSession::~HostSession() {
  // The bar is redrawn after a carriage return and never ends its own line, so the line is ended
  // here.
  if (progressDrawn_) std::fputc('\n', stderr);
}

void HostSession::setUpRecord() {
  FilterRecord& r = record_;
  r.abortProc = &abortCallback;
  r.progressProc = &progressCallback;
  r.advanceState = options_.offerAdvanceState ? &advanceStateCallback : nullptr;
  r.displayPixels = options_.offerDisplayPixels ? &displayPixelsCallback : nullptr;
  r.imageMode = options_.imageMode.value_or(ImageModeOf(document_));
  r.depth = document_.depth;
  r.planes = int16(document_.planes());
  // Rect runs top, left, bottom, right, hence height before width.
  r.filterRect = options_.filterRect.value_or(Rect{0, 0, int16(document_.height), int16(document_.width)});
  bool selection = options_.selection.has_value();
  r.filterCase = filterCaseOf(document_.alpha, selection);
  int16 colourPlanes = int16(document_.colourPlanes());
  // With alpha the colour planes count as layer planes, without it as non-layer planes. RGB with
  // alpha gives 3 layer planes, 1 transparency mask and 0 non-layer planes, matching the 4 in
  // planes.
  r.inLayerPlanes = r.outLayerPlanes = document_.alpha ? colourPlanes : int16(0);
  r.inNonLayerPlanes = r.outNonLayerPlanes = document_.alpha ? int16(0) : colourPlanes;
  r.inTransparencyMask = r.outTransparencyMask = document_.alpha ? 1 : 0;
  r.hostSig = options_.hostSig;
  r.samplingSupport = options_.samplingSupport ? 1 : 0;
  platformData_.canvas = options_.canvas;
  r.platformData = &platformData_;
  r.maxSpace = kMaxSpace;
  r.bufferProcs = options_.offerBufferSuite ? buffers_.procs() : nullptr;
  r.handleProcs = options_.offerHandleSuite ? handles_.procs() : nullptr;
  r.haveMask = selection ? 1 : 0;
  r.inputRate = r.maskRate = kUnitRate;
  if (options_.offerDescriptors) {
    r.descriptorParameters = descriptors_.parameters();
    r.descriptorParameters->playInfo = options_.playInfo;
    if (options_.playDescriptor) descriptors_.setDescriptor(*options_.playDescriptor);
  }
  if (!options_.iccProfile.empty()) {
    std::string_view bytes(reinterpret_cast<const char*>(options_.iccProfile.data()), options_.iccProfile.size());
    iccHandle_ = handles_.newHandleWith(bytes);
    r.iCCprofileData = iccHandle_;
    r.iCCprofileSize = int32(options_.iccProfile.size());
  }
  r.canUseICCProfiles = 1;
}

void HostSession::callRaw(int16 selector, int16* result) {
  // The callbacks reach their objects through ActiveInstance, so all four scopes must stand before
  // the entry is called.
  ActiveScope<HostSession> session(this);
  ActiveScope<HostBufferSuite> bufferSuite(&buffers_);
  ActiveScope<HostHandleSuite> handleSuite(&handles_);
  ActiveScope<HostDescriptorSuites> descriptorSuites(&descriptors_);
  entry_(selector, &record_, &data_, result);
}

int16 HostSession::call(int16 selector) {
  int16 result = 0;
  callRaw(selector, &result);
  return result;
}

int16 HostSession::runFilter(bool showDialog) {
  // Taken before the dialog call, because serving requests there can already write output into the
  // document. Input is read from this copy, and a run that fails after start is put back from it.
  source_ = document_;
  int16 result = showDialog ? call(filterSelectorParameters) : int16(0);
  if (result == noErr) result = call(filterSelectorPrepare);
  if (result != noErr) return result;
  result = call(filterSelectorStart);
  // The plug-in ends the loop by leaving all three rectangles empty; if start asks for nothing,
  // continue is never called.
  while (result == noErr && requestsPending()) {
    serveRequests();
    result = call(filterSelectorContinue);
  }
  // Serving writes back only the previous output, so the last buffer is still due here. This must
  // precede dropRequestData, which empties that buffer, and the restore below, which has to
  // overwrite whatever was written.
  commitOutput();
  // Like an image editor, keep nothing a cancelled or failed run wrote: the
  // dialog's previews were written back as the proxy was served.
  if (result != noErr) document_ = *source_;
  // Finish therefore sees null data pointers, and the cleared key makes the next run gather its
  // data afresh.
  dropRequestData();
  source_.reset();
  if (result == noErr) result = call(filterSelectorFinish);
  // The plug-in reports progress only now and then: show the finished bar.
  if (result == noErr && progressDrawn_) drawProgressBar(1, 1);
  return result;
}

void HostSession::releaseHostHandles() {
  if (record_.parameters) handles_.dispose(record_.parameters);
  // Nulled so that the record names no freed handle and a second release does nothing.
  record_.parameters = nullptr;
  descriptors_.clearDescriptor();
  if (iccHandle_) handles_.dispose(iccHandle_);
  iccHandle_ = record_.iCCprofileData = nullptr;
}

bool HostSession::requestsPending() const {
  return !rectEmpty(record_.inRect) || !rectEmpty(record_.outRect) || !rectEmpty(record_.maskRect);
}

// Everything the plug-in asked for, flattened so that two requests compare
// equal exactly when the host would serve the same data.
std::vector<int32> HostSession::currentRequest() const {
  const FilterRecord& r = record_;
  return {r.inRect.top,     r.inRect.left,     r.inRect.bottom,    r.inRect.right,      r.outRect.top,
          r.outRect.left,   r.outRect.bottom,  r.outRect.right,    r.maskRect.top,      r.maskRect.left,
          r.maskRect.bottom, r.maskRect.right, r.inLoPlane,        r.inHiPlane,         r.outLoPlane,
          r.outHiPlane,     r.inputRate,       r.maskRate,         r.inputPadding,      r.outputPadding,
          r.maskPadding};
}

// Writes the output the plug-in was given back into the document, then
// delivers the data of the current requests. A request identical to the one
// already served keeps its buffers, so nothing the plug-in wrote is lost.
void HostSession::serveRequests() {
  std::vector<int32> request = currentRequest();
  if (request == servedRequestKey_) return;
  // Must come before the gathering below: that refills outBuffer_, and it reads the document,
  // which should already hold the rows just written.
  commitOutput();
  FilterRecord& r = record_;
  // There is no snapshot when a caller issues selectors itself without runFilter; input then comes
  // from the live document.
  const HostImage& source = source_ ? *source_ : document_;
  r.inRowBytes = GatherRequest(source, r.inRect, r.inLoPlane, r.inHiPlane, r.inputRate, r.inputPadding, &inBuffer_);
  // Gathered from the document rather than the snapshot, so pixels the plug-in leaves untouched
  // are written back with their present values, earlier output included.
  r.outRowBytes = GatherRequest(document_, r.outRect, r.outLoPlane, r.outHiPlane, kUnitRate, r.outputPadding, &outBuffer_);
  r.maskRowBytes = options_.selection
                       ? GatherRequest(*options_.selection, r.maskRect, 0, 0, r.maskRate, r.maskPadding, &maskBuffer_)
                       : 0;
  if (!options_.selection) maskBuffer_.clear();
  // data() of an empty vector need not be null, so null is set explicitly.
  r.inData = inBuffer_.empty() ? nullptr : inBuffer_.data();
  r.outData = outBuffer_.empty() ? nullptr : outBuffer_.data();
  r.maskData = maskBuffer_.empty() ? nullptr : maskBuffer_.data();
  servedOutRects_.push_back(r.outRect);
  servedMaskRects_.push_back(r.maskRect);
  // The plug-in may change the record's rectangle and planes before the write-back, which must use
  // those the buffer was gathered for.
  servedOutRect_ = r.outRect;
  servedOutLo_ = r.outLoPlane;
  servedOutHi_ = r.outHiPlane;
  servedRequestKey_ = request;
}

void HostSession::commitOutput() {
  if (servedOutRect_) ScatterOutput(&document_, *servedOutRect_, servedOutLo_, servedOutHi_, outBuffer_);
  // Forgetting the rectangle makes a second call do nothing, so a buffer is written back once.
  servedOutRect_.reset();
}

void HostSession::dropRequestData() {
  inBuffer_.clear();
  outBuffer_.clear();
  maskBuffer_.clear();
  record_.inData = record_.outData = record_.maskData = nullptr;
  servedRequestKey_.clear();
}

Boolean HostSession::abortCallback() {
  HostSession* session = ActiveInstance<HostSession>::current;
  ++session->abortCalls_;
  // As an image editor does, the poll gives the plug-in's modal window (an
  // export's progress window) its events; a file made for a drag while the
  // hand still holds it lets the drag follow the hand.
  if (ModalWindow()) RunCurrentEventLoop(kEventDurationNoWait);
  DesktopDragFollowsTheHand();
  return session->options_.abortAnswer() ? 1 : 0;
}

void HostSession::progressCallback(int32 done, int32 total) {
  HostSession* session = ActiveInstance<HostSession>::current;
  // Reports are logged even when no bar is drawn.
  session->progressLog_.emplace_back(done, total);
  if (!session->options_.progressBar) return;
  drawProgressBar(done, total);
  session->progressDrawn_ = true;
}

OSErr HostSession::advanceStateCallback() {
  HostSession* session = ActiveInstance<HostSession>::current;
  // An injected failure returns before anything is served, so the buffers and the served key stay
  // as they were.
  if (session->advanceStateFailures_.shouldFail()) return session->advanceStateError_;
  session->servedRequestKey_.clear();  // the plug-in asks for fresh data even for the same rectangles
  // This stores the new key. If the plug-in returns with the same request still in the record, the
  // continue loop finds it already served and keeps the buffers.
  session->serveRequests();
  return noErr;
}

OSErr HostSession::displayPixelsCallback(const PSPixelMap* source, const VRect* srcRect, int32 dstRow,
                                         int32 dstCol, void* platformContext) {
  HostSession* session = ActiveInstance<HostSession>::current;
  if (!source || !srcRect) return paramErr;
  void* canvas = platformContext ? static_cast<PlatformData*>(platformContext)->canvas : nullptr;
  // Logged before drawing, so a call whose drawing fails is recorded too; one with a null source
  // or rectangle is not.
  session->displayCalls_.push_back(
      DisplayCall{source->bounds, *srcRect, dstRow, dstCol, source->imageMode, canvas});
  return DrawPixelMap(*source, *srcRect, dstRow, dstCol);
}
