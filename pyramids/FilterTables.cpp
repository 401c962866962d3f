#include "pyramids/FilterTables.h"

#include <cmath>

namespace {

constexpr int kSubSamples = 20;
constexpr double kSubSampleStep = 0.047619047619047616;  // 1/21
constexpr double kPi = 3.141592653;
constexpr double kHalfPi = 1.5707963265;

// The Lanczos window of radius 2, in double precision.
double lanczos2(double x) {
  if (x == 0.0) return 1.0;
  if (std::fabs(x) >= 2.0) return 0.0;
  return (std::sin(kPi * x) / (kPi * x)) * (std::sin(kHalfPi * x) / (kHalfPi * x));
}

// The five normalised float weights of one phase. Single precision where
// the sums and the normalisation are kept, double for the window itself.
void phaseWeights(int phase, float weights[kFilterTaps]) {
  float x0 = float(phase * 0.0078125 - 2.0);
  float tapSums[kFilterTaps] = {};
  for (int j = 0; j < kSubSamples; ++j) {
    float f = float(double(x0) - j * kSubSampleStep);
    for (int t = 0; t < kFilterTaps; ++t) tapSums[t] = float(double(tapSums[t]) + lanczos2(double(f) + t));
  }
  float total = 0.0f;
  for (float sum : tapSums) total += sum;
  float reciprocal = 1.0f / total;
  float leading = 0.0f;
  for (int t = 0; t < kFilterTaps - 1; ++t) {
    weights[t] = tapSums[t] * reciprocal;
    leading += weights[t];
  }
  weights[kFilterTaps - 1] = 1.0f - leading;
}

// Integer weights of one phase: the first four truncated, the last making up the sum.
void integerWeights(const float weights[kFilterTaps], int32 scale, int32* table, int phase) {
  int32 leading = 0;
  for (int t = 0; t < kFilterTaps - 1; ++t) {
    auto weight = int32(weights[t] * float(scale));
    table[t * kFilterPhases + phase] = weight;
    leading += weight;
  }
  table[(kFilterTaps - 1) * kFilterPhases + phase] = scale - leading;
}

}  // namespace

void FillGaussianPyrTables(Storage* storage) {
  for (int phase = 0; phase < kFilterPhases; ++phase) {
    float weights[kFilterTaps];
    phaseWeights(phase, weights);
    for (int t = 0; t < kFilterTaps; ++t) storage->gaussPyrTableFloat[t * kFilterPhases + phase] = weights[t];
    integerWeights(weights, 2048, storage->gaussPyrTable2048, phase);
    integerWeights(weights, 32768, storage->gaussPyrTable32768, phase);
  }
}

void initGaussianPyrTable(Globals* globals) { FillGaussianPyrTables(globals->storage); }
