#!/usr/bin/env python3
"""Reference model of the seeded byte table and the gradient noise (test oracle).

Transcribed independently of the C++ code from the rendering rules, in single
precision step by step (see seeded_reference.py). Needs numpy.

Reads one JSON object on stdin:
  {"table": [2048 ints 0..2047, the hash source table], "seed": int,
   "points": [[x, y, z], ...]}
Writes one JSON object on stdout:
  {"hash": [2048 ints, the byte table],
   "perm": [514 ints, the noise permutation],
   "grad": [[gx, gy, gz] x 514, the noise gradients],
   "noise": [noise3 of each point (taken as float32)],
   "sphere_points": [[x, y, z, next index] x 10, random unit vectors drawn
                     one after the other from hash index 380]}
Floats are the float32 results written as exact decimal doubles. A bad
request is reported on stderr with exit status 2.

The noise cell of each axis is floor(coordinate + 4096) AND 255, so points
below -4096 wrap like any other.
"""
import math
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches

from seeded_reference import (F, ONE, TABLE_MASK, BadRequest, exact,
                              init_hash, normalize3, random_point_on_unit_sphere,
                              require_int, require_source_table, require_vector,
                              run_oracle)

PERMUTATION_SIZE = 256
REPEATED_ENTRIES = 258
GRADIENT_BYTES_START = 39
GRADIENT_BYTES_STRIDE = 12
GRADIENT_BYTE_OFFSETS = (6, 8, 10)
SHUFFLE_BYTES_START = 3111
LATTICE_OFFSET = F(4096)
TWO = F(2)
THREE = F(3)
GRADIENT_SCALE = F(256)
SPHERE_POINTS_START = 380
SPHERE_POINTS_COUNT = 10


def gradient_component(h):
    """h / 256 for odd bytes, (h - 256) / 256 for even ones: never 0."""
    return F((h | (h << 8)) % 512 - 256) / GRADIENT_SCALE


def init_perlin(table):
    """(permutation, gradients), each 514 entries, from the byte table."""
    gradients = []
    for i in range(PERMUTATION_SIZE):
        base = GRADIENT_BYTES_START + GRADIENT_BYTES_STRIDE * i
        raw = tuple(gradient_component(table[(base + offset) & TABLE_MASK])
                    for offset in GRADIENT_BYTE_OFFSETS)
        gradients.append(normalize3(raw))
    permutation = list(range(PERMUTATION_SIZE))
    for i in range(PERMUTATION_SIZE - 1, 0, -1):
        j = table[(SHUFFLE_BYTES_START + 2 * (PERMUTATION_SIZE - 1 - i)) & TABLE_MASK]
        permutation[i], permutation[j] = permutation[j], permutation[i]
    for e in range(REPEATED_ENTRIES):  # entries 256, 257 copy copies of 0, 1
        permutation.append(permutation[e])
        gradients.append(gradients[e])
    return permutation, gradients


def lattice_axis(coordinate):
    """(cell b0, cell b1, fraction r0, fraction r1) along one axis."""
    t = F(coordinate) + LATTICE_OFFSET
    whole = math.floor(t)
    b0 = whole & 255
    r0 = t - F(whole)
    return b0, (b0 + 1) & 255, r0, r0 - ONE


def s_curve(r):
    return r * r * (THREE - TWO * r)


def lerp(s, a, b):
    return a + s * (b - a)


def dot(g, u, v, w):
    return g[0] * u + g[1] * v + g[2] * w


def noise3(permutation, gradients, point):
    bx0, bx1, rx0, rx1 = lattice_axis(point[0])
    by0, by1, ry0, ry1 = lattice_axis(point[1])
    bz0, bz1, rz0, rz1 = lattice_axis(point[2])
    i = permutation[bx0]
    j = permutation[bx1]
    b00 = permutation[i + by0]
    b10 = permutation[j + by0]
    b01 = permutation[i + by1]
    b11 = permutation[j + by1]
    sx, sy, sz = s_curve(rx0), s_curve(ry0), s_curve(rz0)
    g = gradients
    a1 = lerp(sx, dot(g[b00 + bz0], rx0, ry0, rz0), dot(g[b10 + bz0], rx1, ry0, rz0))
    b1 = lerp(sx, dot(g[b01 + bz0], rx0, ry1, rz0), dot(g[b11 + bz0], rx1, ry1, rz0))
    c = lerp(sy, a1, b1)
    a2 = lerp(sx, dot(g[b00 + bz1], rx0, ry0, rz1), dot(g[b10 + bz1], rx1, ry0, rz1))
    b2 = lerp(sx, dot(g[b01 + bz1], rx0, ry1, rz1), dot(g[b11 + bz1], rx1, ry1, rz1))
    d = lerp(sy, a2, b2)
    return lerp(sz, c, d)


def sphere_points(table):
    points = []
    n = SPHERE_POINTS_START
    for _ in range(SPHERE_POINTS_COUNT):
        x, y, z, n = random_point_on_unit_sphere(table, n)
        points.append([x, y, z, n])
    return points


def answer(request):
    source = require_source_table(request)
    seed = require_int(request, "seed")
    points = request.get("points", [])
    if not isinstance(points, list):
        raise BadRequest('"points" must be a list of [x, y, z]')
    points = [require_vector(p, f'"points"[{k}]') for k, p in enumerate(points)]
    if not all(math.isfinite(c) for p in points for c in p):
        raise BadRequest('"points" must hold finite numbers')
    table = init_hash(source, seed)
    permutation, gradients = init_perlin(table)
    return {
        "hash": table,
        "perm": permutation,
        "grad": exact(gradients),
        "noise": exact([noise3(permutation, gradients, p) for p in points]),
        "sphere_points": exact(sphere_points(table)),
    }


if __name__ == "__main__":
    run_oracle(answer)
