/*
 * Shades a render's rows on the host's thread, or on workers that fill a ring of slots with bands
 * of rows, and hands them over one by one. StartShading builds the pipeline, and ShadeAndDeliver
 * then shades the row itself or waits until the slot of its band is ready. The mutex guards the
 * slot states and the band counters, and changed_ wakes both sides: workers when a slot comes
 * free, the host when a band is done. A row asked for out of order restarts the work at that row.
 */
#include "render/ShadingPipeline.h"

#include <algorithm>
#include <limits>
#include <new>

#include "core/Storage.h"
#include "platform/services/ThreadLimit.h"
#include "render/PixelCoverage.h"

namespace {

constexpr int32 kMostBandRows = 32;
constexpr int32 kFewestBandRows = 4;
constexpr int32 kBandsPerThread = 4;  // enough bands that no thread waits long for the last
constexpr int32 kSlotsPerThread = 2;  // bands shaded ahead of the host, per thread

ShadingBand bandOver(Globals* globals, const twirlies* record, LineBufferColumns columns) {
  return ShadingBand{globals, record, columns, std::numeric_limits<float>::quiet_NaN(), {}};
}

LineBufferColumns columnsOf(std::vector<LineBufferColumn>* cells) {
  return {reinterpret_cast<uint8*>(cells->data()), sizeof(LineBufferColumn)};
}

void clearCells(const LineBufferColumns& columns, int32 width) {
  // Pixels -1 to width need width + 2 cells, the size launch gives each worker's set.
  for (int32 x = -1; x <= width; ++x)
    *ColumnOfPixel(columns, x) = LineBufferColumn{kNoNeighbourValue, kNoNeighbourValue, {0.0f, 0.0f}};
}

// The cell of pixel c holds what the latest row above that reached pixel
// c + 1 on the planet carried there: the nearest planet pixel at or left of
// c in that row, or nothing (-2).
void fillCellsFromRowsAbove(ShadingBand* band, int32 firstRow) {
  const twirlies& v = *band->v;
  std::vector<int32> open;
  for (int32 c = -1; c + 1 < v.rowWidth; ++c) open.push_back(c);
  RowConstants constants;
  // Walks upwards from the nearest row, so the first row that reaches a pixel settles its cell. On
  // a flat map one row settles them all.
  for (int32 row = firstRow - 1; row >= 0 && !open.empty(); --row) {
    // On the sphere, a pixel off the disk in a row at or above the centre
    // is off it in every row above too: its cell keeps -2.
    bool offStaysOff = !v.flatMap && int64_t(row) <= int64_t(v.centerY);
    bool constantsSet = false;
    size_t kept = 0;
    for (int32 c : open) {
      if (!PixelOnPlanet(v, c + 1, row)) {
        if (!offStaysOff) open[kept++] = c;
        continue;
      }
      int32 source = c;
      while (source >= 0 && !PixelOnPlanet(v, source, row)) --source;
      if (source < 0) continue;  // the row starts at pixel c + 1: the cell keeps -2
      // Row constants are set up once per row, and only when a cell needs them.
      if (!constantsSet) SetUpRow(band->globals, v, row, &constants), constantsSet = true;
      LineBufferColumn* cell = ColumnOfPixel(band->columns, c);
      NeighbourValuesOf(band, constants, source, row, &cell->prevHeight, &cell->prevIceField);
    }
    open.resize(kept);
  }
}

}  // namespace

int32 ShadingThreadCount() { return int32(ThreadLimit(kMostShadingThreads)); }

void SeedBandCells(ShadingBand* band, int32 firstRow) {
  const twirlies& v = *band->v;
  clearCells(band->columns, v.rowWidth);
  if (firstRow <= 0) return;
  // The hypsometric map also carries contour lines from the row above,
  // whose cells need the heights of the row above that.
  bool contours = v.switches.mode == layerHypsometric;
  // For firstRow 8 the cells are first filled as rows 0 to 6 leave them, then row 7 is carried
  // through to add its contour lines.
  fillCellsFromRowsAbove(band, contours ? firstRow - 1 : firstRow);
  if (contours) CarryRowIntoCells(band, firstRow - 1);
}

ShadingPipeline::ShadingPipeline(Globals* globals, const twirlies& record, int32 threads)
    : globals_(globals),
      record_(record),
      height_(std::max(globals->areaHeight, 0)),
      single_(bandOver(globals, &record_, LineBufferColumnsOf(globals))) {
  // Workers start only here, once all members they use have been constructed.
  if (threads > 1) launch(0, threads);
}

ShadingPipeline::~ShadingPipeline() { halt(); }

void ShadingPipeline::launch(int32 firstRow, int32 threads) {
  firstRow_ = firstRow;
  int32 rows = height_ - firstRow;
  // With 8 threads, 2000 rows give 2000 / 32 = 62, cut to 32 rows a band and 63 bands; 100 rows
  // give 3, raised to 4, and 25 bands.
  bandRows_ = std::clamp(rows / (threads * kBandsPerThread), kFewestBandRows, kMostBandRows);
  bandCount_ = (rows + bandRows_ - 1) / bandRows_;
  threads = std::min(threads, bandCount_);
  // A single band gains nothing from a pool, so workers_ stays empty and the host's thread shades.
  if (threads < 2) return;
  slots_.assign(size_t(std::min(bandCount_, threads * kSlotsPerThread)), Slot{});
  for (Slot& slot : slots_) slot.rows.resize(size_t(bandRows_));
  // Slots and cells get their full size before any thread starts, because workers hold pointers
  // into them.
  columns_.assign(size_t(threads), std::vector<LineBufferColumn>(size_t(record_.rowWidth) + 2));
  nextBand_ = delivered_ = 0;
  stop_ = false;
  for (int32 i = 0; i < threads; ++i) {
    try {
      workers_.emplace_back(&ShadingPipeline::work, this, &columns_[size_t(i)]);
    } catch (const std::system_error&) {
      break;  // shade with the threads there are
    }
  }
}

void ShadingPipeline::halt() {
  {
    // Setting the flag under the lock keeps a worker that has just tested its condition from
    // missing the wake-up.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  // Workers must be joined before the slots and cells they write to are cleared.
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  slots_.clear();
  columns_.clear();
}

void ShadingPipeline::work(std::vector<LineBufferColumn>* columns) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] {
      // A band may be taken only when its slot is free: with 16 slots, band 16 reuses slot 0 and
      // waits until band 0 has been handed over.
      return stop_ || nextBand_ >= bandCount_ || nextBand_ < delivered_ + int32(slots_.size());
    });
    if (stop_ || nextBand_ >= bandCount_) return;
    int32 band = nextBand_++;
    Slot* slot = &slots_[size_t(band) % slots_.size()];
    slot->band = band;
    slot->state = SlotState::shading;
    // Shading runs unlocked, since the slot belongs to this worker until its state changes.
    lock.unlock();
    bool shaded = shadeBand(band, slot, columns);
    lock.lock();
    slot->state = shaded ? SlotState::ready : SlotState::failed;
    changed_.notify_all();
  }
}

bool ShadingPipeline::shadeBand(int32 band, Slot* slot, std::vector<LineBufferColumn>* columns) {
  try {
    ShadingBand scratch = bandOver(globals_, &record_, columnsOf(columns));
    int32 first = bandStart(band);
    int32 last = std::min(first + bandRows_, height_);
    SeedBandCells(&scratch, first);
    for (int32 row = first; row < last; ++row) {
      // Checked between rows, so halt does not wait for a whole band.
      if (stop_) return false;
      ShadeRow(&scratch, row, &slot->rows[size_t(row - first)]);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void ShadingPipeline::ShadeAndDeliver(int32 row) {
  if (row < 0 || row >= height_) return;
  bool inOrder = row == nextRow_;
  nextRow_ = row + 1;
  if (workers_.empty()) {
    // The line buffer's cells hold the values for nextRow_, so any other row needs them filled
    // afresh.
    if (!inOrder) SeedBandCells(&single_, row);
    deliverSingle(row);
    return;
  }
  if (!inOrder) {
    int32 threads = int32(workers_.size());
    halt();
    // Bands are counted from the new row. Near the end too few rows may remain for two bands: at
    // row 97 of 100 no worker starts, and the host's thread takes over.
    launch(row, threads);
    if (workers_.empty()) {
      SeedBandCells(&single_, row);
      deliverSingle(row);
      return;
    }
  }
  deliverFromBand(row);
}

void ShadingPipeline::deliverSingle(int32 row) {
  try {
    ShadeRow(&single_, row, &singleRow_);
  } catch (const std::bad_alloc&) {
    globals_->result = memFullErr;
    return;
  }
  DeliverShadedRow(globals_, record_, row, &singleRow_);
}

void ShadingPipeline::deliverFromBand(int32 row) {
  // With bands of 32 rows from row 0, row 70 is in band 2, at index 6 of its slot.
  int32 band = (row - firstRow_) / bandRows_;
  Slot* slot = &slots_[size_t(band) % slots_.size()];
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] {
      return slot->band == band && (slot->state == SlotState::ready || slot->state == SlotState::failed);
    });
  }
  if (slot->state == SlotState::failed) {
    globals_->result = memFullErr;
    return;
  }
  // The rows are read without the lock: no worker reuses this slot until delivered_ passes its
  // band.
  DeliverShadedRow(globals_, record_, row, &slot->rows[size_t(row - bandStart(band))]);
  bool lastOfBand = row + 1 == std::min(bandStart(band) + bandRows_, height_);
  if (!lastOfBand) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slot->state = SlotState::empty;
    slot->band = -1;
    delivered_ = band + 1;
  }
  changed_.notify_all();
  // Only the host's thread changes delivered_, so it can be read here unlocked. Halting now frees
  // the threads and buffers as soon as the last row is out.
  if (delivered_ == bandCount_) halt();
}

void StartShading(Globals* globals) {
  // Ends the earlier workers before the new record is set up, and frees the pipeline whose pointer
  // is replaced below.
  StopShading(globals);
  twirlies record{};
  DoRowZeroSetup(globals, &record);
  int32 threads = ShadingThreadCount();
  try {
    globals->storage->shading = new ShadingPipeline(globals, record, threads);
  } catch (const std::bad_alloc&) {
    globals->storage->shading = nullptr;
  }
}

void StopShading(Globals* globals) {
  if (!globals->storage) return;
  // The destructor joins the workers, so this can wait for the rows they are shading.
  delete globals->storage->shading;
  globals->storage->shading = nullptr;
}
