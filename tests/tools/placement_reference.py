#!/usr/bin/env python3
"""Reference model of the seeded hurricane and crater placement (test oracle).

Transcribed independently of the C++ code from the rendering rules, in single
precision step by step (see seeded_reference.py). Needs numpy.

  placement_reference.py [--distance quakey|sqrt|squared] < REQUEST.json
      recomputes the placement. REQUEST:
        {"table": [2048 ints 0..2047], "seed": int, "layerMode": int,
         "hurricaneCount": int, "hurricaneRadius": int, "hurricaneTwist": int,
         "craterCount": int, "craterRadius": int, "planetAxis": [x, y, z]}
      answer on stdout:
        {"hurricanes": [[x, y, z, radius, radiusSq, twist], ...] (centres
             after the planet-axis rotation), "hurricanesPlaced": n,
         "craters": [[uX, uY, uZ, vX, vY, vZ, radius, invRadius, logRadius],
             ...], "cratersPlaced": n,
         "planetAxis": [x, y, z] (the stored axis), "R": [[3 floats] x 3]}
      --distance says how the spacing tests measure a distance: quakey (the
      default) d2 x InvSqrtQuakey(d2), the fast root the placements use;
      sqrt the correctly rounded float square root; squared compares d2 with
      the squared limit. They differ only for candidates within a few parts
      per million of the limit.
  placement_reference.py --check DUMP.json
      checks a placement against the placement rules' invariants, with
      tolerances, without recomputing it. DUMP holds the answer above plus
      "layerMode", "hurricaneCount" and "craterCount" ("planetAxis" is the
      answer's stored axis; table and seed are not needed); when it also has
      "hurricaneRadius", "hurricaneTwist" or "craterRadius", radii and twists
      are checked against them. Prints each failure and exits 1 when any,
      else exits 0.
A bad request or dump is reported on stderr with exit status 2.

Placement rules kept here: at most 200 hurricanes in all, placement ending as
soon as the 200th is stored; a candidate's radius and twist are stored only
when it is accepted. Flat maps (layer mode 3 and above) place a second pass
on the far hemisphere; every other layer mode places one pass.
"""
import argparse
import math
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches

from seeded_reference import (F, ONE, ZERO, BadRequest, cross, exact,
                              exit_bad_request, hash_byte, init_hash,
                              normalize_vector, random_point_on_unit_sphere,
                              read_request, require_int, require_source_table,
                              require_vector, run_oracle, sqrt_quakey,
                              squared_length)

HURRICANE_START = 380
HURRICANE_CAPACITY = 200
HURRICANE_SPACING = F(0.552)
HURRICANE_RADIUS_UNIT = F(0.006)
HURRICANE_TWIST_UNIT = F(0.1)
POLE_LIMIT_STEP = F(0.0033333333333)  # a byte onto 0..0.85
MAX_REJECTED_HURRICANES = 40
FLAT_MAP_LAYER_MODE = 3

CRATER_START = 425
CRATER_CAPACITY = 100
CRATER_RADIUS_UNIT = F(0.0012)
CRATER_SPACING_UNIT = F(0.005)
MAX_REJECTED_CRATERS = 150

TWO = F(2)
FIVE = F(5)
BYTE_MAX = F(255)
TWICE_BYTE_MAX = F(510)


# ---- distances -------------------------------------------------------------

def difference(a, b):
    return tuple(p - q for p, q in zip(a, b))


def far_enough_quakey(a, b, limit):
    return sqrt_quakey(squared_length(difference(a, b))) >= limit


def far_enough_sqrt(a, b, limit):
    return F(math.sqrt(float(squared_length(difference(a, b))))) >= limit


def far_enough_squared(a, b, limit):
    return squared_length(difference(a, b)) >= limit * limit


DISTANCE_TESTS = {"quakey": far_enough_quakey, "sqrt": far_enough_sqrt,
                  "squared": far_enough_squared}


# ---- hurricanes ------------------------------------------------------------

def hurricane_candidate(table, n, radius_unit, twist, far_side):
    """(centre, radius, twist, pole limit, next n) of the candidate at n."""
    x, y, z, n = random_point_on_unit_sphere(table, n)
    signed_twist = -twist if y < ZERO else twist
    s = F(hash_byte(table, n)) / BYTE_MAX
    n += 1
    radius = (TWO - s * s) * radius_unit
    z = -abs(z) if far_side else abs(z)
    pole_limit = F(hash_byte(table, n)) * POLE_LIMIT_STEP
    n += 1
    return (x, y, z), radius, signed_twist, pole_limit, n


def place_hurricanes(table, settings, far_enough):
    """Un-rotated hurricanes [(centre, radius, twist)] in placement order."""
    radius_unit = F(settings["hurricaneRadius"]) * HURRICANE_RADIUS_UNIT
    twist = F(settings["hurricaneTwist"]) * HURRICANE_TWIST_UNIT
    passes = 2 if settings["layerMode"] >= FLAT_MAP_LAYER_MODE else 1
    stored = []
    n = HURRICANE_START
    for far_side in range(passes):
        placed = rejected = 0
        while True:
            centre, radius, signed_twist, pole_limit, n = hurricane_candidate(
                table, n, radius_unit, twist, far_side)
            if abs(centre[1]) <= pole_limit and all(
                    far_enough(centre, other, (radius + other_radius) * HURRICANE_SPACING)
                    for other, other_radius, _ in stored):
                stored.append((centre, radius, signed_twist))
                if len(stored) == HURRICANE_CAPACITY:
                    return stored
                placed += 1
                rejected = 0
            else:
                rejected += 1
            if placed > settings["hurricaneCount"] or rejected > MAX_REJECTED_HURRICANES:
                break
    return stored


# ---- the planet axis rotation ------------------------------------------------

def matrix_from_axis_angle(axis, angle):
    """Rows of the rotation by angle about the unit axis, for column vectors."""
    half = angle / TWO
    c = F(math.cos(float(half)))
    s = F(math.sin(float(half)))
    x, y, z = axis
    ss2 = TWO * s * s
    cs2 = TWO * c * s
    return [
        [ONE - ss2 * (y * y + z * z), ss2 * x * y - cs2 * z, cs2 * y + ss2 * x * z],
        [cs2 * z + ss2 * x * y, ONE - ss2 * (z * z + x * x), ss2 * y * z - cs2 * x],
        [ss2 * x * z - cs2 * y, ss2 * y * z + cs2 * x, ONE - ss2 * (x * x + y * y)],
    ]


def row_vector_times(v, m):
    return tuple(v[0] * m[0][i] + v[1] * m[1][i] + v[2] * m[2][i] for i in range(3))


def planet_axis_rotation(setting_axis):
    """(stored planet axis, R) where (0, 1, 0) x R is the stored axis."""
    px, py, pz = setting_axis
    axis = (-px, -py, pz)
    turn_axis = normalize_vector((-axis[2], ZERO, axis[0]))
    angle = F(math.acos(float(axis[1]))) if abs(axis[1]) <= ONE else F("nan")
    return axis, matrix_from_axis_angle(turn_axis, angle)


# ---- craters -----------------------------------------------------------------

def crater_centre(u, v):
    """The direction u x v folded onto the near side (third component >= 0)."""
    cx, cy, cz = cross(u, v)
    return cx, cy, abs(cz)


def natural_log(x):
    if math.isnan(x) or x < ZERO:
        return F("nan")
    return F(math.log(float(x))) if x > ZERO else F("-inf")


def crater_candidate(table, n, radius_unit):
    """(axisU, axisV, radius, next n) of the candidate at n."""
    *u, n = random_point_on_unit_sphere(table, n)
    *b, n = random_point_on_unit_sphere(table, n)
    v = normalize_vector(cross(u, b))
    radius = (F(hash_byte(table, n)) / TWICE_BYTE_MAX + F(0.5)) * radius_unit * FIVE
    return tuple(u), v, radius, n + 1


def place_craters(table, settings, far_enough):
    """Crater records [(axisU, axisV, radius, invRadius, logRadius)]."""
    count = settings["craterCount"]
    radius_unit = F(settings["craterRadius"]) * CRATER_RADIUS_UNIT
    spacing = F(100 - count)
    records = []
    n = CRATER_START
    rejected = 0
    while True:
        u, v, radius, n = crater_candidate(table, n, radius_unit)
        centre = crater_centre(u, v)
        if all(far_enough(centre, crater_centre(other_u, other_v),
                          (radius + other_radius) * spacing * CRATER_SPACING_UNIT)
               for other_u, other_v, other_radius, _, _ in records):
            records.append((u, v, radius, ONE / radius, natural_log(radius)))
            rejected = 0
        else:
            rejected += 1
        if not (len(records) <= count and len(records) < CRATER_CAPACITY
                and rejected <= MAX_REJECTED_CRATERS):
            return records


# ---- recomputation -----------------------------------------------------------

SETTING_KEYS = ("seed", "layerMode", "hurricaneCount", "hurricaneRadius",
                "hurricaneTwist", "craterCount", "craterRadius")


def recompute(request, far_enough):
    source = require_source_table(request)
    settings = {key: require_int(request, key) for key in SETTING_KEYS}
    setting_axis = require_vector(request.get("planetAxis"), '"planetAxis"')
    table = init_hash(source, settings["seed"])
    hurricanes = place_hurricanes(table, settings, far_enough)
    craters = place_craters(table, settings, far_enough)
    axis, rotation = planet_axis_rotation(setting_axis)
    return {
        "hurricanes": exact([[*row_vector_times(centre, rotation), radius,
                              radius * radius, twist]
                             for centre, radius, twist in hurricanes]),
        "hurricanesPlaced": len(hurricanes),
        "craters": exact([[*u, *v, radius, inverse, log]
                          for u, v, radius, inverse, log in craters]),
        "cratersPlaced": len(craters),
        "planetAxis": exact(axis),
        "R": exact(rotation),
    }


# ---- invariant check -----------------------------------------------------------

UNIT_TOLERANCE = 1e-4      # lengths and angles after the fast root and rotations
AXIS_TOLERANCE = 3e-5      # (0, 1, 0) x R against the stored axis: the turn
                           # axis is normalised by the fast root (relative
                           # error 4.7e-6), which enters R squared and doubled
LIMIT_TOLERANCE = 1e-5     # pole limit and hemisphere sign after un-rotation
SPACING_TOLERANCE = 1e-4   # relative: fast-root distances and un-rotation
VALUE_TOLERANCE = 1e-5     # relative: radius square, inverse and log


def norm(v):
    return math.sqrt(sum(c * c for c in v))


def distance(a, b):
    return norm([p - q for p, q in zip(a, b)])


def close(a, b, relative):
    return abs(a - b) <= relative * max(1.0, abs(a), abs(b))


class Checker:
    def __init__(self):
        self.failures = []

    def expect(self, holds, message):
        if not holds:
            self.failures.append(message)

    def spacing(self, what, points, radii, factor):
        for j in range(len(points)):
            for i in range(j):
                limit = (radii[i] + radii[j]) * factor
                gap = distance(points[i], points[j])
                self.expect(gap >= limit * (1 - SPACING_TOLERANCE) - 1e-7,
                            f"{what} {i} and {j}: distance {gap!r} below {limit!r}")


def unrotated(centre, rotation):
    """centre x R^T, undoing the row-vector rotation centre0 x R."""
    return [sum(rotation[i][k] * centre[k] for k in range(3)) for i in range(3)]


def check_rotation(check, dump):
    rotation, axis = dump["R"], dump["planetAxis"]
    check.expect(all(close(rotation[1][i], axis[i], AXIS_TOLERANCE) for i in range(3)),
                 f"(0, 1, 0) x R = {rotation[1]} differs from planetAxis {axis}")
    for i in range(3):
        for j in range(3):
            product = sum(rotation[i][k] * rotation[j][k] for k in range(3))
            check.expect(abs(product - (i == j)) <= UNIT_TOLERANCE,
                         f"R is not orthonormal: rows {i}, {j} give {product!r}")


def pass_sizes(check, centres, layer_mode):
    """Sizes of the near and far passes (pass 0 first, z >= 0 un-rotated)."""
    near = 0
    while near < len(centres) and centres[near][2] > -LIMIT_TOLERANCE:
        near += 1
    far = centres[near:]
    for k, centre in enumerate(far, start=near):
        check.expect(layer_mode >= FLAT_MAP_LAYER_MODE,
                     f"layer mode {layer_mode} places one pass, but centre {k} "
                     f"has un-rotated z {centre[2]!r} < 0")
        check.expect(centre[2] < LIMIT_TOLERANCE,
                     f"centre {k} of the far pass has un-rotated z {centre[2]!r} > 0")
    return [near, len(far)]


def check_hurricanes(check, dump):
    rows = dump["hurricanes"]
    check.expect(dump["hurricanesPlaced"] == len(rows),
                 f"hurricanesPlaced {dump['hurricanesPlaced']} but {len(rows)} rows")
    check.expect(len(rows) <= HURRICANE_CAPACITY, f"{len(rows)} hurricanes > 200")
    centres = [unrotated(row[:3], dump["R"]) for row in rows]
    radii = [row[3] for row in rows]
    per_pass = max(dump["hurricaneCount"] + 1, 1)
    for size in pass_sizes(check, centres, dump["layerMode"]):
        check.expect(size <= per_pass, f"{size} hurricanes in one pass > {per_pass}")
    twist = dump.get("hurricaneTwist")
    radius_unit = dump.get("hurricaneRadius")
    for k, (centre, row) in enumerate(zip(centres, rows)):
        radius, radius_sq, signed_twist = row[3], row[4], row[5]
        check.expect(abs(norm(centre) - 1) <= UNIT_TOLERANCE, f"centre {k} not a unit vector")
        check.expect(abs(centre[1]) <= 0.85 + LIMIT_TOLERANCE,
                     f"centre {k}: un-rotated |y| {abs(centre[1])!r} > 0.85")
        check.expect(close(radius_sq, radius * radius, VALUE_TOLERANCE),
                     f"centre {k}: radiusSq {radius_sq!r} is not radius squared")
        if twist is not None and abs(centre[1]) > LIMIT_TOLERANCE:
            expected = twist * 0.1 * (-1 if centre[1] < 0 else 1)
            check.expect(close(signed_twist, expected, VALUE_TOLERANCE),
                         f"centre {k}: twist {signed_twist!r}, expected {expected!r}")
        if radius_unit is not None:
            unit = radius_unit * 0.006
            check.expect(unit * (1 - VALUE_TOLERANCE) <= radius <= 2 * unit * (1 + VALUE_TOLERANCE),
                         f"centre {k}: radius {radius!r} outside {unit!r} .. {2 * unit!r}")
    check.spacing("hurricanes", centres, radii, 0.552)


def check_craters(check, dump):
    rows = dump["craters"]
    count = dump["craterCount"]
    check.expect(dump["cratersPlaced"] == len(rows),
                 f"cratersPlaced {dump['cratersPlaced']} but {len(rows)} rows")
    limit = min(max(count + 1, 1), CRATER_CAPACITY)
    check.expect(1 <= len(rows) <= limit, f"{len(rows)} craters, expected 1 .. {limit}")
    radius_unit = dump.get("craterRadius")
    centres = []
    for k, row in enumerate(rows):
        u, v, radius, inverse, log = row[0:3], row[3:6], row[6], row[7], row[8]
        check.expect(abs(norm(u) - 1) <= UNIT_TOLERANCE, f"crater {k}: axisU not a unit vector")
        check.expect(abs(norm(v) - 1) <= UNIT_TOLERANCE, f"crater {k}: axisV not a unit vector")
        check.expect(abs(sum(a * b for a, b in zip(u, v))) <= UNIT_TOLERANCE,
                     f"crater {k}: axisU and axisV not orthogonal")
        check.expect(close(inverse * radius, 1.0, VALUE_TOLERANCE),
                     f"crater {k}: invRadius {inverse!r} is not 1 / {radius!r}")
        check.expect(radius > 0 and close(log, math.log(radius), VALUE_TOLERANCE),
                     f"crater {k}: logRadius {log!r} is not ln {radius!r}")
        if radius_unit is not None:
            unit = radius_unit * 0.0012 * 5
            check.expect(0.5 * unit * (1 - VALUE_TOLERANCE) <= radius <= unit * (1 + VALUE_TOLERANCE),
                         f"crater {k}: radius {radius!r} outside {0.5 * unit!r} .. {unit!r}")
        cx = u[1] * v[2] - u[2] * v[1]
        cy = u[2] * v[0] - u[0] * v[2]
        cz = u[0] * v[1] - u[1] * v[0]
        centres.append((cx, cy, abs(cz)))
    check.spacing("craters", centres, [row[6] for row in rows], (100 - count) * 0.005)


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def require_rows(dump, key, width, count=None):
    rows = dump.get(key)
    if (not isinstance(rows, list) or (count is not None and len(rows) != count)
            or not all(isinstance(row, list) and len(row) == width
                       and all(is_number(c) for c in row) for row in rows)):
        size = "" if count is None else f"{count} "
        raise BadRequest(f'"{key}" must be a list of {size}rows of {width} numbers')


def load_dump(path):
    try:
        with open(path, encoding="utf-8") as stream:
            dump = read_request(stream)
    except OSError as error:
        raise BadRequest(f"cannot read {path}: {error.strerror}") from None
    for key in ("layerMode", "hurricaneCount", "craterCount", "hurricanesPlaced",
                "cratersPlaced"):
        require_int(dump, key)
    for key in ("hurricaneRadius", "hurricaneTwist", "craterRadius"):
        if key in dump:
            require_int(dump, key)
    require_vector(dump.get("planetAxis"), '"planetAxis"')
    require_rows(dump, "R", 3, count=3)
    require_rows(dump, "hurricanes", 6)
    require_rows(dump, "craters", 9)
    return dump


def check_dump(dump):
    check = Checker()
    check_rotation(check, dump)
    check_hurricanes(check, dump)
    check_craters(check, dump)
    return check.failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    parser.add_argument("--check", metavar="DUMP.json")
    parser.add_argument("--distance", choices=sorted(DISTANCE_TESTS), default="quakey")
    arguments = parser.parse_args()
    if not arguments.check:
        run_oracle(lambda request: recompute(request, DISTANCE_TESTS[arguments.distance]))
        return
    try:
        failures = check_dump(load_dump(arguments.check))
    except BadRequest as error:
        exit_bad_request(error)
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)

if __name__ == "__main__":
    main()
