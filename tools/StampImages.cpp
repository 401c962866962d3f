#include "tools/StampImages.h"

#include <algorithm>
#include <cmath>

namespace {

// ---------------------------------------------------------------------------
// Hashing and noise. Doubles only meet +, -, *, /, sqrt, floor and
// comparisons, all exact under IEEE rules, so every machine computes the same
// bytes; no library sine, exponential or power decides a value.

uint64_t Mix64(uint64_t value) {  // the splitmix64 finaliser
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

// A number in [0, 1) from the top 53 bits of a hash.
double HashToUnit(uint64_t hash) { return static_cast<double>(hash >> 11) / 9007199254740992.0; }

// The largest integer not above value (std::floor without the library call).
int FloorToInt(double value) {
  const int truncated = static_cast<int>(value);
  return truncated > value ? truncated - 1 : truncated;
}

// value modulo period, for a power-of-two period, also for negative values.
int Wrap(int value, int period) { return value & (period - 1); }

struct Vector2 {
  double x;
  double y;
};

// Sixteen unit vectors 22.5 degrees apart, built from square roots alone.
struct GradientTable {
  Vector2 directions[16];
  GradientTable() {
    const double c = std::sqrt(2.0 + std::sqrt(2.0)) / 2.0;  // cos 22.5
    const double s = std::sqrt(2.0 - std::sqrt(2.0)) / 2.0;  // sin 22.5
    const double d = std::sqrt(0.5);                         // cos 45
    const Vector2 firstQuadrant[4] = {{1.0, 0.0}, {c, s}, {d, d}, {s, c}};
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
      for (int i = 0; i < 4; ++i) {
        Vector2 v = firstQuadrant[i];
        for (int turn = 0; turn < quadrant; ++turn) v = {-v.y, v.x};
        directions[quadrant * 4 + i] = v;
      }
    }
  }
};

// The gradient at one lattice point, picked by hash.
Vector2 LatticeGradient(int ix, int iy, uint64_t seed) {
  static const GradientTable table;
  const uint64_t hash = Mix64(seed + static_cast<uint64_t>(ix) * 0xD1B54A32D192ED03ull +
                              static_cast<uint64_t>(iy) * 0xAEF17502108EF2D9ull);
  return table.directions[hash >> 60];
}

double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

double FadeSlope(double t) { return 30.0 * t * t * (t * (t - 2.0) + 1.0); }

double SmoothStep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// Gradient noise on a lattice that repeats every period cells, with its
// slope: value roughly -0.7..0.7, dx and dy its partial derivatives.
struct NoiseSample {
  double value;
  double dx;
  double dy;
};

NoiseSample GradientNoise(double x, double y, int period, uint64_t seed) {
  const int cellX = FloorToInt(x);
  const int cellY = FloorToInt(y);
  const double tx = x - cellX;
  const double ty = y - cellY;
  const int x0 = Wrap(cellX, period);
  const int y0 = Wrap(cellY, period);
  const int x1 = Wrap(x0 + 1, period);
  const int y1 = Wrap(y0 + 1, period);
  const Vector2 g00 = LatticeGradient(x0, y0, seed);
  const Vector2 g10 = LatticeGradient(x1, y0, seed);
  const Vector2 g01 = LatticeGradient(x0, y1, seed);
  const Vector2 g11 = LatticeGradient(x1, y1, seed);
  const double a = g00.x * tx + g00.y * ty;
  const double b = g10.x * (tx - 1.0) + g10.y * ty;
  const double c = g01.x * tx + g01.y * (ty - 1.0);
  const double d = g11.x * (tx - 1.0) + g11.y * (ty - 1.0);
  const double u = Fade(tx);
  const double v = Fade(ty);
  const double du = FadeSlope(tx);
  const double dv = FadeSlope(ty);
  const double twist = a - b - c + d;
  const double w00 = (1.0 - u) * (1.0 - v), w10 = u * (1.0 - v), w01 = (1.0 - u) * v, w11 = u * v;
  return {a + u * (b - a) + v * (c - a) + u * v * twist,
          du * (b - a + v * twist) + w00 * g00.x + w10 * g10.x + w01 * g01.x + w11 * g11.x,
          dv * (c - a + u * twist) + w00 * g00.y + w10 * g10.y + w01 * g01.y + w11 * g11.y};
}

// Octaves of noise over the unit square (u, v in [0, 1) repeat with period 1):
// the first has basePeriod cells across, each next one twice as many.
struct Octaves {
  int basePeriod;
  int count;
  double gain;
  uint64_t seed;
};

double Fractal(double u, double v, const Octaves& octaves) {
  double sum = 0.0;
  double amplitude = 1.0;
  for (int octave = 0; octave < octaves.count; ++octave) {
    const int period = octaves.basePeriod << octave;
    sum += amplitude * GradientNoise(u * period, v * period, period, octaves.seed + octave).value;
    amplitude *= octaves.gain;
  }
  return sum;
}

// Ridged fractal: sharp crests where the noise crosses zero, each octave
// weighted by the one before so that detail gathers on the ridges; 0..~1.5.
double RidgedFractal(double u, double v, const Octaves& octaves) {
  double sum = 0.0;
  double amplitude = 1.0;
  double weight = 1.0;
  for (int octave = 0; octave < octaves.count; ++octave) {
    const int period = octaves.basePeriod << octave;
    double crest =
        1.0 - std::fabs(GradientNoise(u * period, v * period, period, octaves.seed + octave).value);
    crest *= crest;
    sum += crest * amplitude * weight;
    weight = std::clamp(crest * 1.5, 0.0, 1.0);
    amplitude *= octaves.gain;
  }
  return sum;
}

// Fractal whose octaves fade where the octaves below are steep, so slopes
// stay smooth and detail gathers in hollows and on flats, as erosion leaves it.
double ErodedFractal(double u, double v, const Octaves& octaves) {
  double sum = 0.0;
  double amplitude = 1.0;
  double slopeX = 0.0;
  double slopeY = 0.0;
  for (int octave = 0; octave < octaves.count; ++octave) {
    const int period = octaves.basePeriod << octave;
    const NoiseSample noise = GradientNoise(u * period, v * period, period, octaves.seed + octave);
    slopeX += noise.dx;
    slopeY += noise.dy;
    sum += amplitude * noise.value / (1.0 + slopeX * slopeX + slopeY * slopeY);
    amplitude *= octaves.gain;
  }
  return sum;
}

uint8_t RoundToByte(double value) {
  return static_cast<uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
}

// ---------------------------------------------------------------------------
// Terrain: gently warped broad uplands and basins, ridged mountains on the
// uplands (and foothills everywhere), eroded hills, winding valleys cut along
// the zero lines of another noise, and the lowest ground flattened into
// basins; then hydraulic erosion. Every lattice period divides the image side
// and the erosion wraps too, so the image tiles.

constexpr uint64_t kTerrainSeed = 0x4B65736D61726154ull;

double TerrainHeight(double u, double v) {
  const double wu = u + 0.03 * Fractal(u, v, {4, 3, 0.5, kTerrainSeed + 100});
  const double wv = v + 0.03 * Fractal(u, v, {4, 3, 0.5, kTerrainSeed + 200});

  const double regions = Fractal(wu, wv, {2, 4, 0.5, kTerrainSeed + 300});
  const double mountainMask = SmoothStep(-0.15, 0.3, regions);
  const double hills = ErodedFractal(wu, wv, {8, 6, 0.5, kTerrainSeed + 400});
  const double ridges = RidgedFractal(wu, wv, {8, 6, 0.5, kTerrainSeed + 500});
  double height = 0.8 * regions + (0.15 + 0.5 * mountainMask) * ridges + 0.25 * hills;

  const double valleyLine = std::fabs(Fractal(wu, wv, {4, 3, 0.45, kTerrainSeed + 600}));
  height -= 0.35 * std::max(1.0 - valleyLine / 0.12, 0.0);

  const double basinLevel = -0.3;
  if (height < basinLevel) height = basinLevel - (basinLevel - height) * 0.4;
  return height;
}

// ---------------------------------------------------------------------------
// Hydraulic erosion: raindrops run downhill over the wrapping terrain, pick
// up ground where they speed up and drop it where they slow down, which cuts
// branching gullies into slopes and fills hollows with flat sediment.

size_t TerrainIndex(int column, int row) {
  return static_cast<size_t>(Wrap(row, kTerrainStampSide)) * kTerrainStampSide +
         Wrap(column, kTerrainStampSide);
}

struct SurfacePoint {
  double height;
  double slopeX;
  double slopeY;
};

// Bilinear height and slope at a point between the grid cells.
SurfacePoint SampleSurface(const std::vector<double>& heights, double x, double y) {
  const int column = FloorToInt(x);
  const int row = FloorToInt(y);
  const double fx = x - column;
  const double fy = y - row;
  const double h00 = heights[TerrainIndex(column, row)];
  const double h10 = heights[TerrainIndex(column + 1, row)];
  const double h01 = heights[TerrainIndex(column, row + 1)];
  const double h11 = heights[TerrainIndex(column + 1, row + 1)];
  const double top = h00 + (h10 - h00) * fx;
  const double bottom = h01 + (h11 - h01) * fx;
  return {top + (bottom - top) * fy, (h10 - h00) * (1.0 - fy) + (h11 - h01) * fy,
          (h01 - h00) * (1.0 - fx) + (h11 - h10) * fx};
}

// Adds amount to the four cells around a point, split by bilinear weights.
void Deposit(std::vector<double>& heights, double x, double y, double amount) {
  const int column = FloorToInt(x);
  const int row = FloorToInt(y);
  const double fx = x - column;
  const double fy = y - row;
  heights[TerrainIndex(column, row)] += amount * (1.0 - fx) * (1.0 - fy);
  heights[TerrainIndex(column + 1, row)] += amount * fx * (1.0 - fy);
  heights[TerrainIndex(column, row + 1)] += amount * (1.0 - fx) * fy;
  heights[TerrainIndex(column + 1, row + 1)] += amount * fx * fy;
}

// Cells within the erosion radius of a cell, with weights falling off
// linearly with distance and summing to one.
struct BrushCell {
  int dx;
  int dy;
  double weight;
};

std::vector<BrushCell> MakeErosionBrush(int radius) {
  std::vector<BrushCell> brush;
  double total = 0.0;
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const double weight = radius - std::sqrt(static_cast<double>(dx * dx + dy * dy));
      if (weight <= 0.0) continue;
      brush.push_back({dx, dy, weight});
      total += weight;
    }
  }
  for (BrushCell& cell : brush) cell.weight /= total;
  return brush;
}

struct Droplet {
  double x;
  double y;
  double directionX = 0.0;
  double directionY = 0.0;
  double speed = 1.0;
  double water = 1.0;
  double sediment = 0.0;
};

// Moves one droplet along its path, eroding and depositing on the way.
void RunDroplet(std::vector<double>& heights, const std::vector<BrushCell>& brush, Droplet drop) {
  constexpr double kInertia = 0.05, kCapacity = 4.0, kMinCapacity = 0.01, kDepositRate = 0.3,
                   kErodeRate = 0.3;
  constexpr double kEvaporation = 0.02, kGravity = 4.0;
  constexpr int kLifetime = 40;
  for (int step = 0; step < kLifetime; ++step) {
    const SurfacePoint here = SampleSurface(heights, drop.x, drop.y);
    drop.directionX = drop.directionX * kInertia - here.slopeX * (1.0 - kInertia);
    drop.directionY = drop.directionY * kInertia - here.slopeY * (1.0 - kInertia);
    const double length = std::sqrt(drop.directionX * drop.directionX + drop.directionY * drop.directionY);
    if (length == 0.0) return;
    drop.directionX /= length;
    drop.directionY /= length;
    const double oldX = drop.x, oldY = drop.y;
    drop.x += drop.directionX;
    drop.y += drop.directionY;
    const double heightChange = SampleSurface(heights, drop.x, drop.y).height - here.height;
    const double capacity = std::max(-heightChange * drop.speed * drop.water * kCapacity, kMinCapacity);
    if (drop.sediment > capacity || heightChange > 0.0) {
      const double amount = heightChange > 0.0 ? std::min(heightChange, drop.sediment)
                                               : (drop.sediment - capacity) * kDepositRate;
      drop.sediment -= amount;
      Deposit(heights, oldX, oldY, amount);
    } else {
      const double amount = std::min((capacity - drop.sediment) * kErodeRate, -heightChange);
      const int column = FloorToInt(oldX);
      const int row = FloorToInt(oldY);
      for (const BrushCell& cell : brush)
        heights[TerrainIndex(column + cell.dx, row + cell.dy)] -= amount * cell.weight;
      drop.sediment += amount;
    }
    drop.speed = std::sqrt(std::max(drop.speed * drop.speed - heightChange * kGravity, 0.0));
    drop.water *= 1.0 - kEvaporation;
  }
}

void Erode(std::vector<double>& heights, int dropletCount, uint64_t seed) {
  const std::vector<BrushCell> brush = MakeErosionBrush(3);
  uint64_t state = seed;
  for (int i = 0; i < dropletCount; ++i) {
    const double x = HashToUnit(Mix64(state++)) * kTerrainStampSide;
    const double y = HashToUnit(Mix64(state++)) * kTerrainStampSide;
    RunDroplet(heights, brush, Droplet{x, y});
  }
}

void StretchToUnitRange(std::vector<double>& heights) {
  const auto [lowest, highest] = std::minmax_element(heights.begin(), heights.end());
  const double low = *lowest;
  const double range = *highest - low;
  for (double& height : heights) height = (height - low) / range;
}

// ---------------------------------------------------------------------------
// Craters: a radial profile (floor, wall, rim crest, ejecta blanket) around
// the image centre, on a rim whose radius and height wander with direction,
// roughened by noise and faded to the exact plain level before the image edge.
// Heights are in grey levels relative to the plain.

constexpr double kCraterRimRadius = 100.0;  // pixels
// Beyond this distance from the centre the image is exactly the plain level;
// the nearest outermost pixel centre lies 191.5 pixels out.
constexpr double kCraterFadeEnd = 186.0;
constexpr double kCraterFadeStart = 130.0;

struct CraterShape {
  uint64_t seed;
  double floorRadius;  // flat floor, as a fraction of the rim radius
  double floorDepth;   // below the plain
  double rimHeight;    // crest above the plain
  int terraceCount;    // steps in the inner wall, 0 for a smooth wall
  double peakHeight;   // central peak above the floor, 0 for none
  double peakRadius;   // fraction of the rim radius
};

constexpr CraterShape kCraterShapes[kCraterStampCount] = {
    {0x43726174657230ull, 0.0, -112.0, 96.0, 0, 0.0, 0.0},    // simple bowl
    {0x43726174657231ull, 0.5, -110.0, 92.0, 0, 95.0, 0.42},  // central peak
    {0x43726174657232ull, 0.42, -100.0, 100.0, 4, 0.0, 0.0},  // terraced wall
    {0x43726174657233ull, 0.72, -84.0, 90.0, 0, 0.0, 0.0},    // flat floor
};

// Smooth noise that depends on direction alone: fractal noise read around a
// circle of radius 0.25 in the unit square, which crosses about 1.6 lattice
// cells, and so gives about 1.6 swells per turn, per unit of basePeriod.
double AngularNoise(double directionX, double directionY, int basePeriod, uint64_t seed) {
  return Fractal(0.5 + 0.25 * directionX, 0.5 + 0.25 * directionY, {basePeriod, 3, 0.5, seed});
}

// Rise of the inner wall from floor (0) to crest (1) over s = 0..1, carrying
// on beyond 1; with terraces the wall is a staircase of benches, each ending
// in a scarp.
double WallRise(double s, int terraceCount) {
  if (terraceCount == 0) return s * s;
  const double scaled = s * terraceCount;
  const double step = std::floor(scaled);
  const double within = scaled - step;
  const double stairs = (step + within * within * within * within) / terraceCount;
  return (0.25 * s + 0.75 * stairs) * (0.4 + 0.6 * s);
}

// The smaller of a and b, rounded over a band of width k where they meet.
double SmoothMin(double a, double b, double k) {
  const double h = std::max(k - std::fabs(a - b), 0.0) / k;
  return std::min(a, b) - h * h * k / 4.0;
}

// Height at distance rho (in rim radii) before roughness and central peak:
// the inner wall meets the outer flank at a rounded crest. The wall noise
// moves terraces about but vanishes at the floor and at the crest.
double CraterProfile(double rho, double wallNoise, const CraterShape& shape, double rimHeight) {
  double inner = shape.floorDepth;
  if (rho > shape.floorRadius) {
    const double s = (rho - shape.floorRadius) / (1.0 - shape.floorRadius);
    const double wobble = s < 1.0 ? wallNoise * 4.0 * s * (1.0 - s) : 0.0;
    inner += (rimHeight - shape.floorDepth) * WallRise(s + wobble, shape.terraceCount);
  }
  // A steep outer flank onto a thin ejecta blanket thinning as 1/rho^3.
  const double cube = rho * rho * rho;
  const double outer = rimHeight * (0.6 / (cube * cube * rho * rho) + 0.4 / cube);
  return SmoothMin(inner, outer, 30.0);
}

// A cluster of summits in the middle of the floor: one in the centre
// and smaller ones crowded around it, roughened by noise; zero far out.
double CentralPeak(double x, double y, const CraterShape& shape) {
  if (shape.peakHeight == 0.0) return 0.0;
  constexpr int kSummitCount = 6;
  const double mainRadius = kCraterRimRadius * shape.peakRadius;
  double highest = 0.0;
  uint64_t state = shape.seed + 40;
  for (int summit = 0; summit < kSummitCount; ++summit) {
    const bool main = summit == 0;
    const double offsetX = main ? 0.0 : (HashToUnit(Mix64(state++)) - 0.5) * mainRadius;
    const double offsetY = main ? 0.0 : (HashToUnit(Mix64(state++)) - 0.5) * mainRadius;
    const double radius = mainRadius * (main ? 1.0 : 0.4 + 0.3 * HashToUnit(Mix64(state++)));
    const double height = main ? 1.0 : 0.5 + 0.35 * HashToUnit(Mix64(state++));
    const double dx = x - offsetX, dy = y - offsetY;
    const double t = std::sqrt(dx * dx + dy * dy) / radius;
    if (t < 1.0) highest = std::max(highest, height * (1.0 - t) * (1.0 + t) * (1.0 - t));
  }
  if (highest == 0.0) return 0.0;
  const double crags = Fractal(x / kCraterStampSide, y / kCraterStampSide, {32, 3, 0.5, shape.seed + 45});
  return shape.peakHeight * highest * (0.85 + 0.4 * crags);
}

// Height at (x, y) pixels from the centre; pixel centres are never at the
// centre itself, so the direction is always defined.
double CraterHeight(double x, double y, const CraterShape& shape) {
  const double r = std::sqrt(x * x + y * y);
  const double fade = 1.0 - SmoothStep(kCraterFadeStart, kCraterFadeEnd, r);
  if (fade == 0.0) return 0.0;
  const double directionX = x / r;
  const double directionY = y / r;
  const double rimRadius =
      kCraterRimRadius * (1.0 + 0.05 * AngularNoise(directionX, directionY, 2, shape.seed) +
                          0.02 * AngularNoise(directionX, directionY, 8, shape.seed + 10));
  const double rimHeight =
      shape.rimHeight * (1.0 + 0.25 * AngularNoise(directionX, directionY, 4, shape.seed + 20));
  const double rho = r / rimRadius;
  const double u = x / kCraterStampSide, v = y / kCraterStampSide;

  // Inside the rim: the wall wobbles; outside: streaky ejecta rays.
  double height = CentralPeak(x, y, shape);
  if (rho < 1.0) {
    const double wallNoise = 0.06 * Fractal(u, v, {8, 3, 0.5, shape.seed + 30}) +
                             0.06 * AngularNoise(directionX, directionY, 4, shape.seed + 35);
    height += CraterProfile(rho, wallNoise, shape, rimHeight);
  } else {
    const double rays = AngularNoise(directionX, directionY, 32, shape.seed + 50);
    const double clumps = 1.0 + Fractal(u, v, {8, 2, 0.5, shape.seed + 60});
    height += CraterProfile(rho, 0.0, shape, rimHeight) + 14.0 * rays * clumps / (rho * rho);
  }
  height += 6.0 * Fractal(u, v, {16, 4, 0.5, shape.seed + 70});
  return height * fade;
}

}  // namespace

std::vector<uint8_t> MakeTerrainStamp() {
  std::vector<double> heights(static_cast<size_t>(kTerrainStampSide) * kTerrainStampSide);
  for (int row = 0; row < kTerrainStampSide; ++row) {
    for (int column = 0; column < kTerrainStampSide; ++column) {
      heights[static_cast<size_t>(row) * kTerrainStampSide + column] = TerrainHeight(
          static_cast<double>(column) / kTerrainStampSide, static_cast<double>(row) / kTerrainStampSide);
    }
  }
  // Erosion is tuned for heights 0..1; afterwards the lowest point becomes 0
  // and the highest 255.
  StretchToUnitRange(heights);
  Erode(heights, 100000, kTerrainSeed + 700);
  StretchToUnitRange(heights);
  std::vector<uint8_t> bytes(heights.size());
  for (size_t i = 0; i < heights.size(); ++i) bytes[i] = RoundToByte(heights[i] * 255.0);
  return bytes;
}

std::vector<uint8_t> MakeCraterStamp(int index) {
  const CraterShape& shape = kCraterShapes[index];
  const double centre = kCraterStampSide / 2.0;
  std::vector<uint8_t> bytes(static_cast<size_t>(kCraterStampSide) * kCraterStampSide);
  for (int row = 0; row < kCraterStampSide; ++row) {
    for (int column = 0; column < kCraterStampSide; ++column) {
      const double height = CraterHeight(column + 0.5 - centre, row + 0.5 - centre, shape);
      bytes[static_cast<size_t>(row) * kCraterStampSide + column] = RoundToByte(kCraterPlainLevel + height);
    }
  }
  return bytes;
}
