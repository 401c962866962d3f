#!/usr/bin/env python3
"""Reads and writes AppleDouble version 2 sidecars ("._name"), as an oracle
for our own code; written from RFC 1740 alone.

  read_appledouble.py show SIDECAR
      prints the Finder information and the resource fork, one per line:
        type XXXX          (four characters, or 0xHHHHHHHH when unprintable)
        creator XXXX
        flags 0xHHHH
        location V H
        rsrc LENGTH HEX    (the fork's bytes in hex; "-" when empty)
        entries ID,ID,...  (entry ids in the order of the table)
      A file that is not AppleDouble version 2, or whose entries reach past
      its end, is reported on stderr with exit status 1.
  read_appledouble.py make SIDECAR TYPE CREATOR FLAGS RSRC_HEX
      writes a sidecar laid out unlike ours: the table lists the resource
      fork first, then the Finder information, then a comment entry (id 4,
      "kept"); in the file the resource fork's bytes come first, so it is
      not at the end. FLAGS is a number (0x... allowed); RSRC_HEX may be "-".

The format, all numbers big-endian: magic 0x00051607, version 0x00020000,
16 bytes of filler, a 2-byte entry count, then 12 bytes per entry: id,
offset from the start of the file, length. Entry 9 is the Finder
information (32 bytes: type, creator, flags, location v and h, 2 reserved
bytes, then 16 bytes of extended information); entry 2 the resource fork.
"""
import struct
import sys

MAGIC = 0x00051607
VERSION = 0x00020000
RESOURCE_FORK = 2
COMMENT = 4
FINDER_INFO = 9


class Damaged(Exception):
    pass


def entries(blob):
    if len(blob) < 26:
        raise Damaged("shorter than the header")
    magic, version = struct.unpack(">II", blob[:8])
    if magic != MAGIC or version != VERSION:
        raise Damaged("magic %08x version %08x" % (magic, version))
    (count,) = struct.unpack(">H", blob[24:26])
    table = []
    for i in range(count):
        start = 26 + 12 * i
        if start + 12 > len(blob):
            raise Damaged("table entry %d past the end" % i)
        ident, offset, length = struct.unpack(">III", blob[start:start + 12])
        if offset + length > len(blob):
            raise Damaged("entry %d (%d+%d) past the end" % (ident, offset, length))
        table.append((ident, offset, length))
    return table


def code(value):
    raw = struct.pack(">I", value)
    if all(0x20 <= b <= 0x7E for b in raw):
        return raw.decode("ascii")
    return "0x%08x" % value


def show(path):
    blob = open(path, "rb").read()
    table = entries(blob)
    finder = bytes(16)
    fork = b""
    for ident, offset, length in table:
        if ident == FINDER_INFO and length >= 16:
            finder = blob[offset:offset + 16]
        elif ident == RESOURCE_FORK:
            fork = blob[offset:offset + length]
    kind, creator, flags, v, h, _ = struct.unpack(">IIHhhH", finder)
    print("type %s" % code(kind))
    print("creator %s" % code(creator))
    print("flags 0x%04x" % flags)
    print("location %d %d" % (v, h))
    print("rsrc %d %s" % (len(fork), fork.hex() if fork else "-"))
    print("entries %s" % ",".join(str(e[0]) for e in table))


def make(path, kind, creator, flags, fork_hex):
    fork = b"" if fork_hex == "-" else bytes.fromhex(fork_hex)
    finder = kind.encode("ascii") + creator.encode("ascii") + struct.pack(">HhhH", flags, 0, 0, 0) + bytes(16)
    comment = b"kept"
    header_length = 26 + 3 * 12
    fork_offset = header_length
    finder_offset = fork_offset + len(fork)
    comment_offset = finder_offset + len(finder)
    head = struct.pack(">II", MAGIC, VERSION) + bytes(16) + struct.pack(">H", 3)
    head += struct.pack(">III", RESOURCE_FORK, fork_offset, len(fork))
    head += struct.pack(">III", FINDER_INFO, finder_offset, len(finder))
    head += struct.pack(">III", COMMENT, comment_offset, len(comment))
    with open(path, "wb") as out:
        out.write(head + fork + finder + comment)


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "show":
            show(argv[2])
        elif len(argv) == 7 and argv[1] == "make":
            make(argv[2], argv[3], argv[4], int(argv[5], 0), argv[6])
        else:
            sys.stderr.write(__doc__)
            return 2
    except Damaged as problem:
        sys.stderr.write("damaged: %s\n" % problem)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
