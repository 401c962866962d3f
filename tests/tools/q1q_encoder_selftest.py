#!/usr/bin/env python3
"""Self-test of the ".q1q" settings-file encoder (q1q_encoder.py).

Runs the encoder as the C++ tests do and reads its files back with struct,
against values written out here by hand from the format: the word count of
every version, words at known places (version, factory colours, the scaled
vectors and centre, the doubled cloud colour, the legacy picture), the
truncation toward zero of the scaled floats, and the refusal of bad input.
Standard library only. Prints one line per failed check; exit status 1 when any.
"""
import os
import struct
import subprocess
import sys
import tempfile

ENCODER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "q1q_encoder.py")

# Words a file of each version holds: the version where the count grows, and
# the count from there on (the word table's "from" column, summed by hand).
WORD_COUNT_FROM = [(1, 36), (2, 42), (3, 44), (4, 47), (5, 49), (8, 55), (12, 56),
                   (14, 57), (16, 58), (17, 59), (18, 65), (22, 66), (23, 69), (30, 71)]
NO_PREVIEW_WORD_BYTES = 4   # version 40 ends with the preview kind 0

FAILURES = []


def expect(holds, message):
    if not holds:
        FAILURES.append(message)


def word_count(version):
    return max(count for first, count in WORD_COUNT_FROM if first <= version)


def encode(folder, *arguments):
    """Bytes of the file the encoder writes, or its exit status when it fails."""
    path = os.path.join(folder, "out.q1q")
    if os.path.exists(path):
        os.unlink(path)
    completed = subprocess.run([sys.executable, ENCODER, *arguments, "-o", path],
                               capture_output=True, text=True, check=False)
    if completed.returncode != 0:
        return completed.returncode
    with open(path, "rb") as stream:
        return stream.read()


def word(data, number):
    """Word number (1-based) of a file without a legacy picture before it."""
    return struct.unpack_from(">i", data, 4 * (number - 1))[0]


def words(data, first, count):
    return [word(data, first + k) for k in range(count)]


def check_every_version(folder):
    for version in range(1, 41):
        data = encode(folder, "--version", str(version))
        if isinstance(data, int):
            expect(False, f"version {version}: encoder failed with {data}")
            continue
        size = 4 * word_count(version) + (NO_PREVIEW_WORD_BYTES if version == 40 else 0)
        expect(len(data) == size, f"version {version}: {len(data)} bytes, not {size}")
        expect(word(data, 1) == version, f"version {version}: word 1 is {word(data, 1)}")
        expect(words(data, 2, 3) == [0x3B1C, 0x42D1, 0x9CC5], f"version {version}: land colour")
        expect(words(data, 31, 6) == [0xFFFF] * 6, f"version {version}: cloud colour twice")
        if version >= 8:
            expect(words(data, 50, 6) == [-68, -68, 27, 0, -100, 0],
                   f"version {version}: light and axis {words(data, 50, 6)}")
        if version >= 22:
            expect(word(data, 66) == 0, f"version {version}: legacy flag {word(data, 66)}")
        if version >= 30:
            expect(words(data, 70, 2) == [32768, 32768], f"version {version}: centre")


def check_factory_words(folder):
    data = encode(folder)
    expected = {11: 33, 21: 33, 26: 40, 30: 4, 37: 0, 43: 1, 44: 0, 46: 57, 48: 20,
                56: 21, 57: 100, 58: 0, 60: 0xE3E3, 65: 0xEFEF, 67: 0x70A3, 69: 0x3333}
    for number, value in expected.items():
        expect(word(data, number) == value,
               f"factory word {number} is {word(data, number)}, not {value}")
    expect(len(data) == 288 and data[-4:] == bytes(4),
           "factory file is not 284 + 4 bytes ending in 0")


def check_conversions(folder):
    data = encode(folder, "--set", "cloudColor=1,2,3", "TParameters.landColor=65535,0,0x8000",
                  "lightDirection=0.29,-0.29,1", "planetCenterX=0.25", "planetCenterY=-0.1",
                  "--set", "layerMode=11")
    expect(words(data, 31, 6) == [1, 2, 3, 1, 2, 3], f"cloud colour copies {words(data, 31, 6)}")
    expect(data[4:16] == bytes.fromhex("0000ffff 00000000 00008000"),
           "channels are not zero-extended")
    # 0.29 as a float is 0.28999999...: x 100 in double truncates to 28
    expect(words(data, 50, 3) == [28, -28, 100], f"light direction {words(data, 50, 3)}")
    # -0.1 as a float x 65536 is -6553.6000976...: toward zero gives -6553
    expect(words(data, 70, 2) == [16384, -6553], f"centre {words(data, 70, 2)}")
    expect(word(data, 43) == 11, "layer mode not written")
    raw = encode(folder, "--word", "1=41", "34=7", "44=-9")
    expect((word(raw, 1), word(raw, 34), word(raw, 44)) == (41, 7, -9), "raw word overrides")


def check_legacy_picture(folder):
    data = encode(folder, "--legacy")
    flag_at = 4 * 65
    header = struct.unpack_from(">iii", data, flag_at)
    picture = 64 * 32 * 3
    expect(word(data, 1) == 25, "--legacy alone is not a version-25 file")
    expect(header == (1, 64, 32), f"legacy header {header}")
    # the flag is word 66 of the 69 and the first word of the picture's header
    expect(len(data) == 4 * 68 + 12 + picture, f"legacy file is {len(data)} bytes")
    expect(data[flag_at + 12:flag_at + 15] == bytes((0, 0, 128)), "first legacy pixel")
    expect(struct.unpack_from(">iii", data, flag_at + 12 + picture) == (0x70A3, 0x6147, 0x3333),
           "word 67 does not follow the legacy picture")
    square = encode(folder, "--version", "39", "--legacy", "--legacy-size", "3x2")
    expect(len(square) == 4 * 70 + 12 + 18, f"3x2 legacy picture gives {len(square)} bytes")


def check_truncation_and_empty(folder):
    whole = encode(folder, "--version", "12")
    for keep in (0, 3, 4, 100, len(whole), len(whole) + 10):
        cut = encode(folder, "--version", "12", "--truncate-after-bytes", str(keep))
        expect(cut == whole[:keep], f"truncated after {keep} bytes: {len(cut)} bytes")
    expect(encode(folder, "--empty") == b"", "--empty writes bytes")


def check_refusals(folder):
    bad_lines = [
        ["--version", "41"], ["--version", "0"], ["--legacy", "--version", "21"],
        ["--set", "noSuchField=1"], ["--set", "realClouds=2"], ["--set", "landColor=1,2"],
        ["--set", "landColor=1,2,65536"], ["--set", "layerMode=15"], ["--set", "seaLevel"],
        ["--version", "29", "--set", "planetCenterX=0.5"], ["--word", "72=0"],
        ["--version", "1", "--word", "37=0"], ["--word", "1=2147483648"],
        ["--set", "planetCenterX=nan"], ["--legacy-size", "8x8"],
        ["--truncate-after-bytes", "-1"],
    ]
    for arguments in bad_lines:
        expect(encode(folder, *arguments) == 2, f"{' '.join(arguments)} is not refused")


def check_listing_round_trip(folder):
    listed = subprocess.run([sys.executable, ENCODER, "--list"], capture_output=True,
                            text=True, check=True).stdout.splitlines()
    fields = [line.split("\t") for line in listed if line.startswith("TParameters.")]
    names = [name for name, *_ in fields]
    expect(len(fields) == 45 and len(set(names)) == 44,
           f"{len(fields)} field lines for {len(set(names))} fields,"
           " not 45 for 44 (cloud colour twice)")
    assignments = [f"{name}={value}" for name, _, value, _, _ in fields]
    expect(encode(folder, "--set", *assignments) == encode(folder),
           "setting every listed factory value changes the file")


def main():
    with tempfile.TemporaryDirectory() as folder:
        check_every_version(folder)
        check_factory_words(folder)
        check_conversions(folder)
        check_legacy_picture(folder)
        check_truncation_and_empty(folder)
        check_refusals(folder)
        check_listing_round_trip(folder)
    for failure in FAILURES:
        print(failure)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
