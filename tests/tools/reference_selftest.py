#!/usr/bin/env python3
"""Self-test of the renderer's reference oracles (noise, placement, geometry).

Runs each oracle as the C++ tests do (JSON on stdin, JSON on stdout) and
checks properties that hold whatever the hash source table is: noise is 0 on
the lattice and continuous, gradients are unit vectors, seeds 2048 apart give
the same tables, placements pass their own invariant check and a damaged one
fails it, the coverage polygon agrees with the marching-squares case table,
and Rodrigues' matrix agrees with the single-precision axis-angle matrix.
Needs numpy. Prints one line per failed property; exit status 1 when any.
"""
import json
import math
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # keep the source tree free of caches

from placement_reference import matrix_from_axis_angle  # noqa: E402
from seeded_reference import F  # noqa: E402

FAILURES = []


def expect(holds, message):
    if not holds:
        FAILURES.append(message)


def run(script, request, *arguments):
    completed = subprocess.run([sys.executable, os.path.join(HERE, script), *arguments],
                               input=json.dumps(request), capture_output=True,
                               text=True, check=False)
    if completed.returncode != 0:
        raise SystemExit(f"{script} failed: {completed.stderr}")
    return json.loads(completed.stdout)


def source_table(seed):
    generator = random.Random(seed)
    return [generator.randrange(2048) for _ in range(2048)]


def check_noise(table):
    lattice = [[0, 0, 0], [1, 2, 3], [-7, 40, 255], [300, -300, 5]]
    border = [[x, 0.3, 0.7] for x in (0.9999, 1.0, 1.0001)]
    spread = [[random.uniform(-50, 50) for _ in range(3)] for _ in range(500)]
    answer = run("noise_reference.py", {"table": table, "seed": 77,
                                        "points": lattice + border + spread})
    noise = answer["noise"]
    expect(noise[:4] == [0.0] * 4, f"noise on the lattice {noise[:4]} is not 0")
    expect(abs(noise[4] - noise[6]) < 1e-3, f"noise jumps across x = 1: {noise[4:7]}")
    expect(all(-1.5 < v < 1.5 for v in noise), "noise far outside -1..1")
    expect(sorted(answer["perm"][:256]) == list(range(256)), "perm is no permutation")
    expect(answer["perm"][256:] == answer["perm"][:258], "perm does not repeat")
    expect(answer["grad"][256:] == answer["grad"][:258], "gradients do not repeat")
    lengths = [math.sqrt(sum(c * c for c in g)) for g in answer["grad"]]
    expect(max(abs(n - 1) for n in lengths) < 1e-5, "gradient not of unit length")
    expect(all(c != 0 for g in answer["grad"] for c in g), "gradient component 0")
    expect(all(0 <= h <= 255 for h in answer["hash"]), "hash entry outside 0..255")
    points = answer["sphere_points"]
    expect(all(abs(math.sqrt(x * x + y * y + z * z) - 1) < 1e-5 for x, y, z, _ in points),
           "sphere point not of unit length")
    expect(all(b[3] > a[3] and (b[3] - a[3]) % 3 == 0 for a, b in zip(points, points[1:])),
           "sphere point indices do not advance by threes")
    wrapped = run("noise_reference.py", {"table": table, "seed": 77 + 2048, "points": []})
    expect(wrapped["hash"] == answer["hash"] and wrapped["grad"] == answer["grad"],
           "seeds 2048 apart give different tables")
    saturated = run("noise_reference.py", {"table": [255] * 2048, "seed": 3, "points": []})
    expect(saturated["sphere_points"][:2] == [[0.0, 0.0, 1.0, 428], [0.0, 0.0, 1.0, 476]],
           f"all bytes 255: {saturated['sphere_points'][:2]}")


PLACEMENTS = [
    # (layer mode, hurricanes, radius, twist, craters, crater radius, axis): why
    (1, 5, 50, 30, 10, 50, [0.0, -1.0, 0.0]),   # sphere view, stored axis (0, 1, 0): R = I
    (2, 0, 50, -40, 0, 50, [0.6, 0.0, 0.8]),    # count 0 still places one each
    (3, 8, 40, 30, 40, 60, [0.0, 1.0, 0.0]),    # flat map: second pass; axis turned over
    (4, 150, 1, 10, 100, 20, [0.3, 0.5, -0.81240384]),  # reaches 200; no crater spacing
    (3, 20, 100, 30, 99, 100, [-0.48, 0.6, 0.64]),      # large, rejected often
]


def placement_request(table, case):
    mode, count, radius, twist, craters, crater_radius, axis = case
    return {"table": table, "seed": 1234, "layerMode": mode, "hurricaneCount": count,
            "hurricaneRadius": radius, "hurricaneTwist": twist, "craterCount": craters,
            "craterRadius": crater_radius, "planetAxis": axis}


def check_dump(dump):
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as stream:
        json.dump(dump, stream)
    try:
        completed = subprocess.run(
            [sys.executable, os.path.join(HERE, "placement_reference.py"),
             "--check", stream.name], capture_output=True, text=True, check=False)
    finally:
        os.unlink(stream.name)
    return completed.returncode, completed.stdout


def check_placement(table):
    for case in PLACEMENTS:
        request = placement_request(table, case)
        answer = run("placement_reference.py", request)
        dump = {**request, **answer}
        status, report = check_dump(dump)
        expect(status == 0, f"placement {case} fails its own check:\n{report}")
        expect(answer["cratersPlaced"] >= 1 and answer["hurricanesPlaced"] >= 1,
               f"placement {case}: nothing placed")
        for distance in ("sqrt", "squared"):
            other = run("placement_reference.py", request, "--distance", distance)
            expect(other["hurricanesPlaced"] == answer["hurricanesPlaced"],
                   f"placement {case}: --distance {distance} changes the count")
        if case[1] == 150:
            expect(answer["hurricanesPlaced"] == 200, "placement does not stop at 200")
        if case[6] == [0.0, -1.0, 0.0]:
            expect(answer["R"] == [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]],
                   f"upright axis: R = {answer['R']}")
        damaged = json.loads(json.dumps(dump))
        if len(damaged["hurricanes"]) > 1:
            damaged["hurricanes"][1][:3] = damaged["hurricanes"][0][:3]
            status, _ = check_dump(damaged)
            expect(status == 1, f"placement {case}: two equal centres pass the check")


def case_table_coverage(a, b, c, d, e):
    """The marching-squares case table, as an independent second opinion."""
    def t(p, q):
        return (p - e) / ((p - e) - (q - e))
    case = (a > e) + 2 * (b > e) + 4 * (c > e) + 8 * (d > e)
    table = {
        0: lambda: 0.0, 1: lambda: t(a, b) * t(a, c) / 2, 2: lambda: t(b, a) * t(b, d) / 2,
        3: lambda: (t(a, c) + t(b, d)) / 2, 4: lambda: t(c, a) * t(c, d) / 2,
        5: lambda: (t(a, b) + t(c, d)) / 2,
        6: lambda: t(b, a) * t(b, d) / 2 + t(c, a) * t(c, d) / 2,
        7: lambda: 1 - t(d, b) * t(d, c) / 2, 8: lambda: t(d, b) * t(d, c) / 2,
        9: lambda: t(a, b) * t(a, c) / 2 + t(d, b) * t(d, c) / 2,
        10: lambda: (t(b, a) + t(d, c)) / 2, 11: lambda: 1 - t(c, a) * t(c, d) / 2,
        12: lambda: (t(c, a) + t(d, b)) / 2, 13: lambda: 1 - t(b, a) * t(b, d) / 2,
        14: lambda: 1 - t(a, b) * t(a, c) / 2, 15: lambda: 1.0}
    return table[case]()


def check_geometry():
    cells = [[1, 1, 1, 1, 0], [0, 0, 0, 0, 1], [1, 0, 0, 0, 0.5]]
    cells += [[random.random() for _ in range(5)] for _ in range(2000)]
    rgb = [[1, 0, 0], [0, 0, 0], [0.2, 0.4, 0.9], [0.7, 0.7, 0.1]]
    turns = [[0, 1, 0, 0.7], [0.6, 0, 0.8, 2.5], [1, 2, 3, -1.0]]
    answer = run("geometry_reference.py", {"coverage": cells, "hsl": rgb, "rodrigues": turns})
    expect(answer["coverage"][:3] == [1.0, 0.0, 0.125], f"coverage {answer['coverage'][:3]}")
    for cell, area in zip(cells, answer["coverage"]):
        expect(abs(area - case_table_coverage(*cell)) < 1e-12,
               f"coverage {cell}: polygon {area} against case table")
    expect(answer["hsl"][:2] == [[0.0, 1.0, 0.5], [0.0, 0.0, 0.0]], f"hsl {answer['hsl'][:2]}")
    back = run("geometry_reference.py", {"rgb": answer["hsl"]})["rgb"]
    expect(all(abs(p - q) < 1e-12 for x, y in zip(rgb, back) for p, q in zip(x, y)),
           "hsl does not return to rgb")
    for (ax, ay, az, angle), rows in zip(turns, answer["rodrigues"]):
        length = math.sqrt(ax * ax + ay * ay + az * az)
        axis = (F(ax / length), F(ay / length), F(az / length))
        single = matrix_from_axis_angle(axis, F(angle))
        expect(all(abs(rows[i][j] - float(single[i][j])) < 1e-6
                   for i in range(3) for j in range(3)),
               f"rodrigues {turns} differs from the axis-angle matrix")


def main():
    random.seed(5)
    table = source_table(11)
    check_noise(table)
    check_placement(table)
    check_geometry()
    for failure in FAILURES:
        print(failure)
    print("all reference self-tests passed" if not FAILURES else f"{len(FAILURES)} failures")
    sys.exit(1 if FAILURES else 0)


if __name__ == "__main__":
    main()
