// The work record of one filter run.
//
// Taken zero-filled at start (DoGrabbing) and released by the shutdown at
// the end of the run; Globals.storage points at it while the run lasts and
// is null otherwise. It holds what a run computes and keeps between rows
// and callbacks: abort and progress cadence, dialog state, the real-cloud
// state, the renderer's seeded tables and placements, the samplers' filter
// tables (five taps by 128 phases, tap-major: tap t, phase p at t * 128 + p)
// and the off-screen pyramids. The pyramids it embeds are freed by their
// users or by the run's clean-up, never by going out of scope.
#pragma once

#include "clouds/CloudDescriptor.h"
#include "core/TParameters.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "pyramids/PyramidDescriptor.h"

class ShadingPipeline;

constexpr int kFilterTaps = 5;
constexpr int kFilterPhases = 128;
constexpr int kFilterTableSize = kFilterTaps * kFilterPhases;

constexpr int kMaxHurricanes = 200;
constexpr int kMaxCraters = 100;
constexpr int kDialogItemCount = 200;
constexpr int kMemoryDotCount = 25;
constexpr int kCallbackSlots = 10;
constexpr int kSliderActionCallbackSlot = 3;
constexpr int kHashTableSize = 2048;
constexpr int kPerlinTableSize = 514;

// One placed crater: its two axes (unit vectors), radius, 1 / radius and ln radius.
struct CraterRecord {
  float axisU[3];
  float axisV[3];
  float radius;
  float invRadius;
  float logRadius;
};

// The craters' axes and radii by component, so that four craters are
// tested against a point at once; index i holds craters[i].
struct CraterLanes {
  float axisU[3][kMaxCraters];
  float axisV[3][kMaxCraters];
  float radius[kMaxCraters];
};
static_assert(kMaxCraters % 4 == 0, "crater lanes come in fours");

struct Storage {
  // Abort and progress cadence
  int32 abortPollCounter;
  int32 progressCallCounter;
  int32 lastProgressRow;

  // Dialog
  CallbackUPP callbackUPPs[kCallbackSlots];  // slot 3: the slider action procedure
  int32 itemUsable[kDialogItemCount];       // per item number: 1 active, 0 inactive

  // Off-screen pyramids
  PyramidDescriptor exportPyramid;
  PyramidDescriptor* targetPyramid;  // where renderIntoPyramid writes
  PyramidDescriptor memdotPyramid;   // memory-dot thumbnail canvas

  // Loaded real-cloud picture
  int32 cloudWidth;
  int32 cloudHeight;
  int32 cloudMaxX;
  int32 cloudMaxY;
  int32 cloudPictureSource;
  uint8 realCloudsLoaded;
  uint8 cloudsNotCached;  // the loaded map is a download whose cache file could not be written
  uint8 urlListLoaded;
  float cloudDiskLeft;
  float cloudDiskWidth;
  float cloudDiskTop;
  float cloudDiskHeight;
  float cloudDiskU;
  float cloudDiskUSpan;
  float cloudDiskV;
  float cloudDiskVSpan;

  // Per-render renderer values
  ShadingPipeline* shading;  // the current render's row shading, from row 0 until stopped
  float seaLevel;
  float craterLevelBias;
  float craterDepth;
  float terrainGain;
  float planetAxis[3];
  float oceanColor[3];
  float deepOceanColor[3];

  // Hurricane and crater placements
  float hurricaneX[kMaxHurricanes];
  float hurricaneY[kMaxHurricanes];
  float hurricaneZ[kMaxHurricanes];
  float hurricaneRadius[kMaxHurricanes];
  float hurricaneRadiusSq[kMaxHurricanes];
  float hurricaneTwist[kMaxHurricanes];
  CraterRecord craters[kMaxCraters];
  CraterLanes craterLanes;  // the same craters by component (render/CraterSearch.h)

  // Cloud and atmosphere constants
  int32 cloudOctaves;
  int32 cloudLastOctave;
  int32 cloudExtraOctaves;
  float cloudFrequency;
  float cloudBaseAmount;
  float realCloudBias;
  float cloudGain;
  float cloudShadowStrength;
  float cloudShellScale;
  float atmosphereThickness;
  float cloudDetailLevel;

  // Cloud sources read from the source list
  CloudDescriptor cloudSlots[kCloudSourceCount];
  int32 urlListVersion;

  PicHandle memdotThumbnail;  // thumbnail shown in the memory well

  // Seeded noise and hash tables
  int32 perlinPermutation[kPerlinTableSize];
  float perlinGradients3[kPerlinTableSize][3];
  // perlinPermutation[perlinPermutation[x] + y] for x, y in 0..255: the
  // permuted (x, y) cell in one look-up, for the batched noise.
  uint8 perlinCorners[256][256];
  int32 hashTable[kHashTableSize];

  TParameters undoSlots[2];
  float lightPoint[3];

  // Sampler filter tables
  int32 gaussPyrTable2048[kFilterTableSize];   // weights x 2048, each phase sums to 2048
  int32 gaussPyrTable32768[kFilterTableSize];  // weights x 32768, each phase sums to 32768
  float gaussPyrTableFloat[kFilterTableSize];  // weights, each phase sums to 1

  int32 previewRowsShown;

  // Memory dots and timers
  int16 memdotIDs[kMemoryDotCount];
  int16 memdotStates[kMemoryDotCount];
  int32 hoveredMemdot;
  int32 shownMemdot;
  int32 memdotPersistent[kMemoryDotCount];
  int32 memdotPersistentRead[kMemoryDotCount];  // the flags as the map gave them at the start of the run
  EventLoopTimerRef memdotTimer;
  EventLoopTimerRef typingTimer;
};
