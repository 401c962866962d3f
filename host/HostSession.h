// The substitute host: drives one plug-in entry over one document.
//
// A session plays the image editor's part. It fills a FilterRecord from the
// document and its options, keeps the plug-in's data slot and parameters
// handle between calls (and between runs), and serves the plug-in's request
// rectangles: input and mask rows at their rates with edge replication,
// output rows pre-filled with the document, written back into the document
// when the plug-in asks for new rows or the run ends. Input is read from the
// document as the run found it, so output written back (a dialog's preview,
// rendered rows) never feeds later input. Display-pixels draws 8-bit grey
// and RGB pixel maps into the current drawing port. Every host service can
// be withheld, and its failures injected, for tests.
//
// The interface's callbacks carry no context, so the session and its suites
// are made active (ActiveScope) for the duration of each plug-in call. One
// session runs at a time; calls are on the caller's thread.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "host/DescriptorText.h"
#include "host/FailureInjector.h"
#include "host/HostBufferSuite.h"
#include "host/HostDescriptorSuites.h"
#include "host/HostHandleSuite.h"
#include "host/HostImage.h"
#include "platform/psapi/PIFilter.h"

struct HostOptions {
  OSType hostSig = FourCC("8BIM");
  bool offerAdvanceState = true;
  bool offerDisplayPixels = true;
  bool offerBufferSuite = true;
  bool offerHandleSuite = true;
  bool offerDescriptors = true;
  bool samplingSupport = true;
  std::optional<Rect> filterRect;             // default: the whole document
  std::optional<int16> imageMode;             // default: the document's own mode
  std::optional<HostImage> selection;         // 8-bit grey, document-sized; none: no selection
  std::vector<uint8_t> iccProfile;            // empty: no profile
  int16 playInfo = plugInDialogDontDisplay;   // plugInDialogDisplay: the plug-in shows its dialog
  std::optional<DescriptorItems> playDescriptor;
  std::function<bool()> abortAnswer;          // default: whether Ctrl-C was pressed
  bool progressBar = false;                   // draw a progress bar on stderr
  void* canvas = nullptr;                     // what platformData names for displayPixels
};

// One displayPixels call as the host received it.
struct DisplayCall {
  VRect bounds;
  VRect sourceRect;
  int32 destinationRow;
  int32 destinationColumn;
  int32 imageMode;
  void* canvas;
};

class HostSession {
 public:
  HostSession(PluginEntryProc entry, HostImage& document, HostOptions options = {});
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // One selector call; *result is left as it was when the plug-in writes none.
  void callRaw(int16 selector, int16* result);
  // One selector call; its result (0 when the plug-in wrote none).
  int16 call(int16 selector);
  // A whole filter run: parameters (when showDialog), prepare, start,
  // continue while rectangles are requested, finish after success.
  int16 runFilter(bool showDialog = false);

  FilterRecord& record() { return record_; }
  intptr_t dataSlot() const { return data_; }
  HostBufferSuite& buffers() { return buffers_; }
  HostHandleSuite& handles() { return handles_; }
  HostDescriptorSuites& descriptors() { return descriptors_; }
  FailureInjector& advanceStateFailures() { return advanceStateFailures_; }
  void setAdvanceStateError(OSErr error) { advanceStateError_ = error; }

  const std::vector<DisplayCall>& displayCalls() const { return displayCalls_; }
  int advanceStateCalls() const { return advanceStateFailures_.calls(); }
  int progressCalls() const { return int(progressLog_.size()); }
  // Every progress report as (done, total), oldest first.
  const std::vector<std::pair<int32, int32>>& progressLog() const { return progressLog_; }
  // The output and mask rectangles of every request served, oldest first.
  const std::vector<Rect>& servedOutRects() const { return servedOutRects_; }
  const std::vector<Rect>& servedMaskRects() const { return servedMaskRects_; }
  int abortCalls() const { return abortCalls_; }
  // Gives back the host's own handles (parameters, descriptor), so that the
  // handle ledger then shows only what the plug-in still holds.
  void releaseHostHandles();

 private:
  void setUpRecord();
  bool requestsPending() const;
  std::vector<int32> currentRequest() const;
  void serveRequests();
  void commitOutput();
  void dropRequestData();
  static Boolean abortCallback();
  static void progressCallback(int32 done, int32 total);
  static OSErr advanceStateCallback();
  static OSErr displayPixelsCallback(const PSPixelMap* source, const VRect* srcRect, int32 dstRow,
                                     int32 dstCol, void* platformContext);

  PluginEntryProc entry_;
  HostImage& document_;
  std::optional<HostImage> source_;  // the document as runFilter found it
  HostOptions options_;
  FilterRecord record_{};
  intptr_t data_ = 0;
  PlatformData platformData_{};
  HostBufferSuite buffers_;
  HostHandleSuite handles_;
  HostDescriptorSuites descriptors_;
  Handle iccHandle_ = nullptr;
  std::vector<uint8_t> inBuffer_, outBuffer_, maskBuffer_;
  std::optional<Rect> servedOutRect_;
  int16 servedOutLo_ = 0, servedOutHi_ = -1;
  std::vector<int32> servedRequestKey_;
  FailureInjector advanceStateFailures_;
  OSErr advanceStateError_ = paramErr;
  std::vector<DisplayCall> displayCalls_;
  std::vector<std::pair<int32, int32>> progressLog_;
  std::vector<Rect> servedOutRects_;
  std::vector<Rect> servedMaskRects_;
  int abortCalls_ = 0;
  bool progressDrawn_ = false;
};
