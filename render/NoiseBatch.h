// noise3 at several points at once, bit for bit as noise3 gives them.
//
// noise3x4 evaluates four points in the lanes of SSE2 registers; every lane
// does noise3's operations in noise3's order (single-precision IEEE, no
// fused multiply-add), so each value equals noise3's at that point; where
// SSE2 is missing it calls noise3 four times. NoiseQueue collects the points
// of an octave series and hands the values back one by one in the order the
// points came, so sums over octaves keep their order and their bytes. This
// is not a different noise and changes no result.
#pragma once

#include "core/Storage.h"
#include "render/SeededNoise.h"

// out[k] = noise3(storage, points[k]) for k = 0..3.
void noise3x4(const Storage* storage, const float points[4][3], float out[4]);

// values[k] = noise3(storage, points[k]) for k < count, four at a time.
void noise3Many(const Storage* storage, const float (*points)[3], int32 count, float* values);

// Queues weighted points and calls sink(value, weight) for each, in push
// order, as batches of four fill up and on flush(). Values are only final
// after flush().
template <typename Sink>
class NoiseQueue {
 public:
  NoiseQueue(const Storage* storage, Sink sink) : storage_(storage), sink_(sink) {}

  void push(const float point[3], float weight) {
    for (int axis = 0; axis < 3; ++axis) points_[count_][axis] = point[axis];
    weights_[count_] = weight;
    if (++count_ == 4) flush();
  }

  void flush() {
    if (count_ == 1) sink_(noise3(storage_, points_[0]), weights_[0]);
    if (count_ > 1) {
      for (int k = count_; k < 4; ++k)  // idle lanes repeat a queued point
        for (int axis = 0; axis < 3; ++axis) points_[k][axis] = points_[0][axis];
      float values[4];
      noise3x4(storage_, points_, values);
      for (int k = 0; k < count_; ++k) sink_(values[k], weights_[k]);
    }
    count_ = 0;
  }

 private:
  const Storage* storage_;
  Sink sink_;
  float points_[4][3];
  float weights_[4];
  int count_ = 0;
};
