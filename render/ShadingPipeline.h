// The shading of one render's rows, on one core or on several.
//
// Made on row 0 (StartShading) and ended by StopShading, by the next
// render's preparation or by the release of the work memory. With one
// thread every row is shaded on the host's thread in the line buffer's
// cells, as the host asks for it. With more, a pool of threads shades
// bands of consecutive rows ahead of the host, each band in cells of its
// own that it first fills with what the rows above would have left there;
// the host's thread then hands the rows over in order (DeliverShadedRow),
// drawing the city lights' flicker in scan order, so every thread count
// gives the same bytes. Workers read the render's tables and never write
// anything the host's thread reads until a band is handed over under the
// lock. KESMARA_THREADS limits the pool; the default is one thread per core.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "render/LineBuffer.h"
#include "render/RowShading.h"

// Threads to shade with: $KESMARA_THREADS when it is a number from 1 to
// kMostShadingThreads, else one per core.
int32 ShadingThreadCount();
constexpr int32 kMostShadingThreads = 64;

class ShadingPipeline {
 public:
  // After DoRowZeroSetup has filled the record; threads > 1 starts the pool.
  ShadingPipeline(Globals* globals, const twirlies& record, int32 threads);
  ~ShadingPipeline();
  ShadingPipeline(const ShadingPipeline&) = delete;
  ShadingPipeline& operator=(const ShadingPipeline&) = delete;

  // Shades row (when no band has) and stores its pixels; a failure sets
  // Globals.result.
  void ShadeAndDeliver(int32 row);

 private:
  enum class SlotState { empty, shading, ready, failed };
  struct Slot {
    int32 band = -1;
    SlotState state = SlotState::empty;
    std::vector<ShadedRow> rows;
  };

  void launch(int32 firstRow, int32 threads);
  void halt();
  void work(std::vector<LineBufferColumn>* columns);
  bool shadeBand(int32 band, Slot* slot, std::vector<LineBufferColumn>* columns);
  void deliverSingle(int32 row);
  void deliverFromBand(int32 row);
  int32 bandStart(int32 band) const { return firstRow_ + band * bandRows_; }

  Globals* globals_;
  twirlies record_;
  int32 height_;
  int32 nextRow_ = 0;
  // One core: the line buffer's cells and one row.
  ShadingBand single_;
  ShadedRow singleRow_;
  // Several: bands of bandRows_ rows from firstRow_, slots_ of them in flight.
  int32 firstRow_ = 0;
  int32 bandRows_ = 1;
  int32 bandCount_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  int32 nextBand_ = 0;   // the next band a worker takes
  int32 delivered_ = 0;  // bands handed over completely
  std::atomic<bool> stop_{false};
  std::vector<std::vector<LineBufferColumn>> columns_;  // one set per worker
  std::vector<std::thread> workers_;
};

// Ends any shading still running and starts the shading of a new render at row 0.
void StartShading(Globals* globals);
// Stops the workers and frees the shading; safe when there is none.
void StopShading(Globals* globals);

// Fills the band's cells with what rows 0 .. firstRow - 1 leave there, so
// that shading can start at firstRow.
void SeedBandCells(ShadingBand* band, int32 firstRow);
