#!/usr/bin/env python3
"""Reads and writes classic resource files, as an oracle for our own code.

  read_rsrc.py list FILE   prints one line per resource: type, id, body size
                           and, when it has one, its name, separated by tabs;
                           bytes outside printable ASCII (and space, tab,
                           backslash) are shown as \\xHH. A damaged file is
                           reported on stderr with exit status 1.
  read_rsrc.py make FILE   writes a small file laid out differently from the
                           usual (map before data, data not at 256).

The format, all numbers big-endian: a 16-byte header (data offset, map
offset, data length, map length); the data area holds each body as a 4-byte
length and the bytes; the map starts with 16 bytes for a header copy, 4 + 2
reserved bytes, 2 bytes of attributes, the offsets (2 bytes each) of the type
list and of the name list from the map's start. The type list is a count
minus one, then per type 8 bytes: type, count minus one, offset of its
reference list from the type list's start. A reference is 12 bytes: id,
name offset into the name list (0xFFFF: none), attributes byte, 3-byte data
offset into the data area, 4 reserved bytes. Names are Pascal strings.
"""
import struct
import sys


class Damaged(Exception):
    pass


def show(raw):
    return "".join(chr(b) if 0x21 <= b <= 0x7E and b != 0x5C else "\\x%02x" % b for b in raw)


def take(buf, offset, size, what):
    if offset < 0 or offset + size > len(buf):
        raise Damaged("%s at %d (+%d) is outside %d bytes" % (what, offset, size, len(buf)))
    return buf[offset:offset + size]


def resources(blob):
    data_off, map_off, data_len, map_len = struct.unpack(">4I", take(blob, 0, 16, "header"))
    data = take(blob, data_off, data_len, "data area")
    rmap = take(blob, map_off, map_len, "map")
    types_at, names_at = struct.unpack(">HH", take(rmap, 24, 4, "map offsets"))
    (last_type,) = struct.unpack(">H", take(rmap, types_at, 2, "type count"))
    type_count = 0 if last_type == 0xFFFF else last_type + 1
    for t in range(type_count):
        rtype, last_ref, refs_at = struct.unpack(">4sHH", take(rmap, types_at + 2 + 8 * t, 8, "type entry"))
        for r in range(last_ref + 1):
            ref = take(rmap, types_at + refs_at + 12 * r, 12, "reference")
            rid, name_off = struct.unpack(">hH", ref[:4])
            body_off = int.from_bytes(ref[5:8], "big")
            (size,) = struct.unpack(">I", take(data, body_off, 4, "body length"))
            take(data, body_off + 4, size, "body")
            name = None
            if name_off != 0xFFFF:
                (length,) = take(rmap, names_at + name_off, 1, "name length")
                name = take(rmap, names_at + name_off + 1, length, "name")
            yield rtype, rid, size, name


def list_file(path):
    with open(path, "rb") as f:
        blob = f.read()
    try:
        lines = []
        for rtype, rid, size, name in resources(blob):
            fields = [show(rtype), str(rid), str(size)] + ([] if name is None else [show(name)])
            lines.append("\t".join(fields))
    except Damaged as error:
        print("damaged resource file %s: %s" % (path, error), file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


# What `make` writes: (type, id, name or None, attributes, body).
SAMPLE = [
    (b"TEXT", 128, b"Hello", 0x00, b"hello, world"),
    (b"TEXT", -1, None, 0x20, b""),
    (b"ICN#", -16455, b"negative", 0x00, bytes(i % 251 for i in range(3000))),
    (b"ab c", 0, b"x y", 0x08, b"\x00\xff"),
]


def make_file(path):
    by_type = {}
    for entry in SAMPLE:
        by_type.setdefault(entry[0], []).append(entry)
    data, names, type_list, refs = b"", b"", b"", b""
    refs_at = 2 + 8 * len(by_type)
    for rtype, entries in by_type.items():
        type_list += struct.pack(">4sHH", rtype, len(entries) - 1, refs_at + len(refs))
        for _, rid, name, attributes, body in reversed(entries):  # any order will do
            name_off = 0xFFFF
            if name is not None:
                name_off = len(names)
                names += bytes([len(name)]) + name
            refs += struct.pack(">hHB", rid, name_off, attributes) + len(data).to_bytes(3, "big") + b"\0" * 4
            data += struct.pack(">I", len(body)) + body
    type_part = struct.pack(">H", len(by_type) - 1) + type_list + refs
    map_len = 28 + len(type_part) + len(names)
    data_off = 16 + map_len + 7  # an odd gap after the map
    header = struct.pack(">4I", data_off, 16, len(data), map_len)
    rmap = bytes(16) + struct.pack(">IHHHH", 0, 0, 0, 28, 28 + len(type_part)) + type_part + names
    with open(path, "wb") as f:
        f.write(header + rmap + b"\xAA" * 7 + data)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("list", "make"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(list_file(sys.argv[2]) if sys.argv[1] == "list" else make_file(sys.argv[2]))
