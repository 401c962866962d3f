#!/usr/bin/env python3
"""Lists the markers of a JPEG file, written from the JPEG and ICC texts.

Request (stdin, JSON): {"path": FILE, "icc_out": FILE or absent}.
Answer: {"markers": [{"code": "E1", "length": N}, ...] up to SOS,
"comment": COM payload as latin-1 text, "app1": first bytes of APP1 in hex,
"app13": first bytes of APP13 in hex, "icc_chunks": [[number, count, bytes]]};
with icc_out, the ICC profile reassembled in chunk order is written there.
"""
import json
import struct
import sys


def main():
    request = json.load(sys.stdin)
    data = open(request["path"], "rb").read()
    assert data[:2] == b"\xff\xd8", "no SOI"
    markers = [{"code": "D8", "length": 0}]
    answer = {"markers": markers, "comment": None, "app1": None, "app13": None, "icc_chunks": []}
    chunks = {}
    pos = 2
    while pos < len(data):
        assert data[pos] == 0xFF, "marker expected at %d" % pos
        code = data[pos + 1]
        (length,) = struct.unpack(">H", data[pos + 2:pos + 4])
        payload = data[pos + 4:pos + 2 + length]
        markers.append({"code": "%02X" % code, "length": length})
        if code == 0xFE:
            answer["comment"] = payload.decode("latin-1")
        elif code == 0xE1 and answer["app1"] is None:
            answer["app1"] = payload[:16].hex()
        elif code == 0xED:
            answer["app13"] = payload[:32].hex()
        elif code == 0xE2 and payload[:12] == b"ICC_PROFILE\x00":
            number, count = payload[12], payload[13]
            chunks[number] = payload[14:]
            answer["icc_chunks"].append([number, count, len(payload) - 14])
        pos += 2 + length
        if code == 0xDA:
            break
    if request.get("icc_out"):
        with open(request["icc_out"], "wb") as out:
            out.write(b"".join(chunks[n] for n in sorted(chunks)))
    json.dump(answer, sys.stdout)


main()
