#!/usr/bin/env python3
"""Reference answers for the renderer's colour and geometry helpers (test oracle).

Worked out independently of the C++ code, in double precision with the
standard library only. Reads one JSON object on stdin holding any of these
keys and writes a JSON object with the same keys answered:

  "hsl":       [[r, g, b], ...] -> [[h, s, l], ...]  colorsys.rgb_to_hls
               (hue 0 for pure red, where the renderer's own answer is 1.0)
  "rgb":       [[h, s, l], ...] -> [[r, g, b], ...]  colorsys.hls_to_rgb
  "coverage":  [[a, b, c, d, e], ...] -> [area, ...]  the share of the unit
               cell above the threshold e, with corner values a (0, 0),
               b (1, 0), c (0, 1), d (1, 1) interpolated linearly along the
               edges: the polygon of the corners above e and the edge
               crossings, measured by the shoelace formula; a saddle (only a
               and d, or only b and c above) counts as two corner triangles
  "rodrigues": [[ax, ay, az, angle], ...] -> [3 x 3 rows, ...]  the rotation
               by angle (radians) about the axis (normalised here), for
               column vectors, by Rodrigues' formula

A bad request is reported on stderr with exit status 2.
"""
import colorsys
import json
import math
import sys

# Corners in walking order around the cell's border, with their positions.
CORNER_ORDER = (0, 1, 3, 2)
CORNER_POSITIONS = ((0.0, 0.0), (1.0, 0.0), (0.0, 1.0), (1.0, 1.0))
SADDLES = ({0, 3}, {1, 2})


class BadRequest(Exception):
    pass


def rgb_to_hsl(r, g, b):
    h, l, s = colorsys.rgb_to_hls(r, g, b)
    return [h, s, l]


def hsl_to_rgb(h, s, l):
    return list(colorsys.hls_to_rgb(h, l, s))


def crossing(p, q, value_p, value_q, threshold):
    """The point on the edge p -> q where the interpolated value meets e."""
    t = (value_p - threshold) / (value_p - value_q)
    return (p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]))


def shoelace(polygon):
    twice = sum(x0 * y1 - x1 * y0
                for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1]))
    return abs(twice) / 2


def region_above(values, threshold, corners):
    """Walks the border keeping the given corners (those above e) and the
    crossings on edges that join a kept corner to one that is not."""
    polygon = []
    for k, corner in enumerate(CORNER_ORDER):
        following = CORNER_ORDER[(k + 1) % 4]
        if corner in corners:
            polygon.append(CORNER_POSITIONS[corner])
        if (corner in corners) != (following in corners):
            polygon.append(crossing(CORNER_POSITIONS[corner], CORNER_POSITIONS[following],
                                    values[corner], values[following], threshold))
    return polygon


def coverage(a, b, c, d, e):
    values = (a, b, c, d)
    above = {k for k, value in enumerate(values) if value > e}
    if above in SADDLES:
        return sum(shoelace(region_above(values, e, {corner})) for corner in above)
    return shoelace(region_above(values, e, above))


def rodrigues(ax, ay, az, angle):
    length = math.sqrt(ax * ax + ay * ay + az * az)
    if length == 0:
        raise BadRequest("a rotation axis has zero length")
    k = (ax / length, ay / length, az / length)
    c, s = math.cos(angle), math.sin(angle)
    cross_matrix = ((0.0, -k[2], k[1]), (k[2], 0.0, -k[0]), (-k[1], k[0], 0.0))
    return [[(c if i == j else 0.0) + s * cross_matrix[i][j] + (1 - c) * k[i] * k[j]
             for j in range(3)] for i in range(3)]


ANSWERS = {"hsl": (3, rgb_to_hsl), "rgb": (3, hsl_to_rgb),
           "coverage": (5, coverage), "rodrigues": (4, rodrigues)}


def answer(request):
    if not isinstance(request, dict):
        raise BadRequest("input must be one JSON object")
    result = {}
    for key, (width, function) in ANSWERS.items():
        if key not in request:
            continue
        rows = request[key]
        if not isinstance(rows, list) or not all(
                isinstance(row, list) and len(row) == width
                and all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in row)
                for row in rows):
            raise BadRequest(f'"{key}" must be a list of rows of {width} numbers')
        result[key] = [function(*map(float, row)) for row in rows]
    return result


def main():
    try:
        result = answer(json.load(sys.stdin))
    except (BadRequest, json.JSONDecodeError) as error:
        print(f"{sys.argv[0]}: {error}", file=sys.stderr)
        sys.exit(2)
    json.dump(result, sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
