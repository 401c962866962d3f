"""Single-precision building blocks shared by the renderer's reference models.

Transcribed independently of the C++ code from the rendering rules, for the
test oracles noise_reference.py and placement_reference.py: the fast inverse
square root, vector normalisation, the seeded byte table and the random unit
vectors drawn from it, plus the JSON plumbing of the oracles.

Every float operation is done on numpy.float32 scalars, one operation at a
time in the order the rules write it (left to right), so each binary
operation is rounded to single precision exactly once and nothing is fused.
Constants are single-precision literals (F(0.552) and so on). Python floats
(doubles) appear only where the rules ask for double precision.
"""
import json
import math
import sys

try:
    import numpy as np
except ImportError:
    sys.exit("this reference model needs numpy (python3 -m pip install numpy, "
             "or Debian's python3-numpy)")

np.seterr(all="ignore")  # infinities and NaNs are results here, not faults

F = np.float32
ZERO = F(0)
HALF = F(0.5)
ONE = F(1)
THREE_HALVES = F(1.5)

TABLE_SIZE = 2048
TABLE_MASK = TABLE_SIZE - 1
QUAKEY_MAGIC = 0x5F375A86
BYTE_TO_UNIT_STEP = F(0.007843137254902)  # 2 / 255: bytes 0..255 onto -1..1
SPHERE_TRIES = 16


class BadRequest(Exception):
    """The JSON handed to an oracle is not what it documents."""


# ---- roots and vectors ---------------------------------------------------

def wrap_int32(value):
    return (value + 2**31) % 2**32 - 2**31


def inv_sqrt_quakey(x):
    """Bit-trick estimate of 1 / sqrt(x), refined by two Newton steps.

    Each step is y * (1.5 - ((0.5 * x) * y) * y), the classic evaluation
    order (half of x formed once, then multiplied by y twice)."""
    x = F(x)
    bits = int(x.view(np.int32))
    estimate = np.int32(wrap_int32(QUAKEY_MAGIC - (bits >> 1)))
    y = estimate.view(np.float32)
    half_x = HALF * x
    for _ in range(2):
        y = y * (THREE_HALVES - half_x * y * y)
    return y


def sqrt_quakey(x):
    x = F(x)
    return x * inv_sqrt_quakey(x)


def squared_length(v):
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]


def scaled(v, k):
    return tuple(c * k for c in v)


def normalize3(v):
    """Scales by the fast inverse root of the squared length, no zero test."""
    return scaled(v, inv_sqrt_quakey(squared_length(v)))


def normalize_vector(v):
    """Unit vector; a zero or not-a-number length gives (0, 0, 1), a short
    vector (squared length up to 0.05) is scaled in double precision."""
    s = squared_length(v)
    if s == ZERO or math.isnan(s):
        return (ZERO, ZERO, ONE)
    if float(s) > 0.05:
        return scaled(v, inv_sqrt_quakey(s))
    k = 1.0 / math.sqrt(float(s))
    return tuple(F(float(c) * k) for c in v)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1],
            a[2] * b[0] - a[0] * b[2],
            a[0] * b[1] - a[1] * b[0])


# ---- the seeded byte table -------------------------------------------------

def init_hash(source, seed):
    """The 2048-entry byte table made from the source table and the seed."""
    table = [value & 255 for value in source]
    for p in range(TABLE_SIZE):
        k = source[(p + seed) & TABLE_MASK]
        table[p], table[k] = table[k], table[p]
        table[p] = source[p] & 255
    return table


def hash_byte(table, n):
    return table[n & TABLE_MASK] & 255


def random_point_on_unit_sphere(table, n):
    """(x, y, z, next n): a point of the cube [-1, 1]^3 drawn from three bytes,
    kept and scaled onto the sphere when it lies inside the unit ball by the
    fast root's estimate; after 16 misses (0, 0, 1)."""
    for _ in range(SPHERE_TRIES):
        point = tuple(F(hash_byte(table, n + axis)) * BYTE_TO_UNIT_STEP - ONE
                      for axis in range(3))
        n += 3
        k = inv_sqrt_quakey(squared_length(point))
        if k >= ONE:
            x, y, z = scaled(point, k)
            return x, y, z, n
    return ZERO, ZERO, ONE, n


# ---- JSON plumbing -------------------------------------------------------

def read_request(stream=sys.stdin):
    try:
        request = json.load(stream)
    except json.JSONDecodeError as error:
        raise BadRequest(f"input is not JSON: {error}") from None
    if not isinstance(request, dict):
        raise BadRequest("input must be one JSON object")
    return request


def require_int(request, key):
    value = request.get(key)
    if not isinstance(value, int) or isinstance(value, bool):
        raise BadRequest(f'"{key}" must be an integer')
    return value


def require_source_table(request):
    table = request.get("table")
    if not isinstance(table, list) or len(table) != TABLE_SIZE:
        raise BadRequest(f'"table" must be a list of {TABLE_SIZE} integers')
    for index, value in enumerate(table):
        if not isinstance(value, int) or not 0 <= value <= TABLE_MASK:
            raise BadRequest(f'"table"[{index}] = {value!r} is not an '
                             f'integer in 0..{TABLE_MASK}')
    return table


def require_vector(value, what):
    if (not isinstance(value, list) or len(value) != 3
            or not all(isinstance(c, (int, float)) and not isinstance(c, bool)
                       for c in value)):
        raise BadRequest(f"{what} must be a list of three numbers")
    return tuple(F(c) for c in value)


def exact(values):
    """Float32 scalars (nested in lists or tuples) as Python floats, which
    JSON prints with every digit needed to read the same value back."""
    if isinstance(values, (list, tuple)):
        return [exact(v) for v in values]
    if isinstance(values, np.floating):
        return float(values)
    return values


def exit_bad_request(error):
    print(f"{sys.argv[0]}: {error}", file=sys.stderr)
    sys.exit(2)


def run_oracle(answer):
    """Reads the request from stdin, writes answer(request) as JSON on stdout;
    a bad request is reported on stderr with exit status 2."""
    try:
        result = answer(read_request())
    except BadRequest as error:
        exit_bad_request(error)
    json.dump(result, sys.stdout)
    sys.stdout.write("\n")
