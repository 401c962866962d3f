#!/usr/bin/env python3
"""Independent reader of a few fields of a version-40 ".q1q" settings file.

Test oracle, standard library only. The file is big-endian signed 32-bit
words: word 1 the version, words 2-4 the land colour (0..65535 a channel),
word 15 the planet size, words 70 and 71 the planet centre (multiples of
1/65536), 71 words in all at version 40; then the preview block: kind (1 a
JPEG), width, height, byte count n and n bytes of JPEG.

Usage: q1q_fields.py FILE [--jpeg OUT]
Prints one NAME=VALUE line each for version, landColor (r,g,b), planetSize,
planetCenterX, planetCenterY (the stored words), previewKind and, for a JPEG
preview, previewSize (WxH) and previewBytes; --jpeg writes the JPEG bytes to
OUT. Exit status 1 for a file that is not a whole version-40 settings file.
"""
import struct
import sys

WORDS = 71
FIELDS = {"planetSize": 15, "planetCenterX": 70, "planetCenterY": 71}
LAND_COLOUR = (2, 3, 4)


def main(arguments):
    if len(arguments) not in (1, 3) or (len(arguments) == 3 and arguments[1] != "--jpeg"):
        print(__doc__, file=sys.stderr)
        return 2
    data = open(arguments[0], "rb").read()
    if len(data) < 4 * (WORDS + 1):
        print("too short for a version-40 file", file=sys.stderr)
        return 1
    words = struct.unpack(">%di" % WORDS, data[:4 * WORDS])
    if words[0] != 40:
        print("version %d, not 40" % words[0], file=sys.stderr)
        return 1
    print("version=%d" % words[0])
    print("landColor=%s" % ",".join(str(words[n - 1]) for n in LAND_COLOUR))
    for name, number in FIELDS.items():
        print("%s=%d" % (name, words[number - 1]))
    block = data[4 * WORDS:]
    (kind,) = struct.unpack(">i", block[:4])
    print("previewKind=%d" % kind)
    if kind != 1:
        return 0
    if len(block) < 16:
        print("preview header cut short", file=sys.stderr)
        return 1
    width, height, count = struct.unpack(">3i", block[4:16])
    jpeg = block[16:16 + count]
    if count < 0 or len(jpeg) != count:
        print("preview data cut short", file=sys.stderr)
        return 1
    print("previewSize=%dx%d" % (width, height))
    print("previewBytes=%d" % count)
    if len(arguments) == 3:
        with open(arguments[2], "wb") as out:
            out.write(jpeg)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
