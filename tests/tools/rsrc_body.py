#!/usr/bin/env python3
"""Copies one resource's body out of a classic resource file, as an oracle
for our own code.

  rsrc_body.py FILE TYPE ID OUT   writes the body of resource TYPE (four
                                  characters) ID (a signed number) to OUT;
                                  exit status 1 when the file holds no such
                                  resource or is damaged, 2 on bad usage.

The format, all numbers big-endian: a 16-byte header (data offset, map
offset, data length, map length); each body in the data area is a 4-byte
length and the bytes. The map holds at byte 24 the offset of the type list;
the type list is a count minus one, then per type 8 bytes (type, count
minus one, offset of its reference list from the type list). A reference
is 12 bytes: id, name offset, attributes byte, 3-byte body offset into the
data area, 4 reserved bytes.
"""
import struct
import sys


def body_of(blob, wanted_type, wanted_id):
    data_off, map_off, data_len, map_len = struct.unpack(">4I", blob[:16])
    data = blob[data_off:data_off + data_len]
    rmap = blob[map_off:map_off + map_len]
    (types_at,) = struct.unpack(">H", rmap[24:26])
    (last_type,) = struct.unpack(">H", rmap[types_at:types_at + 2])
    count = 0 if last_type == 0xFFFF else last_type + 1
    for t in range(count):
        at = types_at + 2 + 8 * t
        rtype, last_ref, refs_at = struct.unpack(">4sHH", rmap[at:at + 8])
        if rtype != wanted_type:
            continue
        for r in range(last_ref + 1):
            ref = rmap[types_at + refs_at + 12 * r:types_at + refs_at + 12 * r + 12]
            (rid,) = struct.unpack(">h", ref[:2])
            if rid != wanted_id:
                continue
            body_at = int.from_bytes(ref[5:8], "big")
            (size,) = struct.unpack(">I", data[body_at:body_at + 4])
            body = data[body_at + 4:body_at + 4 + size]
            if len(body) != size:
                raise ValueError("body past the data area")
            return body
    return None


def main(argv):
    if len(argv) != 5 or len(argv[2]) != 4:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        blob = f.read()
    try:
        body = body_of(blob, argv[2].encode("latin-1"), int(argv[3]))
    except (struct.error, ValueError) as problem:
        sys.stderr.write("damaged resource file: %s\n" % problem)
        return 1
    if body is None:
        sys.stderr.write("no resource %s %s\n" % (argv[2], argv[3]))
        return 1
    with open(argv[4], "wb") as out:
        out.write(body)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
