#!/usr/bin/env python3
"""Walks a PSD file section by section, written from the public description
of the Photoshop document format, and checks that every length field spans
exactly the bytes that follow it.

Request (stdin, JSON): {"path": FILE}.
Answer: {"header": {...}, "sections": [{"name", "offset", "length"}],
"resources": [[id, size]], "layers": [{"name", "rect", "channels": [[id,
length]], "flags"}], "layer_block": "classic" | "Lr16" | "Lr32",
"tagged": [keys after the global mask], "merged_bytes": N,
"merged_mismatches": N} or, on the first inconsistency, {"error": text}.
merged_mismatches counts the merged samples that differ from the top
layer composited over the 8 x 8 checkerboard (light 255 / grey 204 at
8 bits; 32640 / 26112 on the 0..32768 scale at 16 bits, then an opaque
fourth plane) or, at 32 bits, from its colour floats as they are.
"""
import json
import struct
import sys


class Walker:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise ValueError("needs %d bytes at %d, file has %d" % (n, self.pos, len(self.data)))
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def i16(self):
        return struct.unpack(">h", self.take(2))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def expect_end(self, end, what):
        if self.pos != end:
            raise ValueError("%s ends at %d, its length says %d" % (what, self.pos, end))


def header(w):
    if w.take(4) != b"8BPS":
        raise ValueError("no 8BPS signature")
    version = w.u16()
    if version != 1 or w.take(6) != b"\0" * 6:
        raise ValueError("not a version 1 PSD with zero reserved bytes")
    channels, height, width, depth, mode = w.u16(), w.u32(), w.u32(), w.u16(), w.u16()
    return {"channels": channels, "height": height, "width": width, "depth": depth, "mode": mode}


def resources(w, end):
    found = []
    while w.pos < end:
        if w.take(4) != b"8BIM":
            raise ValueError("resource without 8BIM at %d" % (w.pos - 4))
        rid = w.u16()
        name_length = w.u8()
        w.take(name_length + (1 - name_length % 2))  # Pascal name padded to even, length byte counted
        size = w.u32()
        w.take(size + size % 2)
        found.append([rid, size])
    w.expect_end(end, "image resources")
    return found


def pascal_name(w, pad):
    length = w.u8()
    name = w.take(length).decode("mac_roman")
    w.take((pad - (1 + length) % pad) % pad)
    return name


def layer_record(w):
    top, left, bottom, right = struct.unpack(">iiii", w.take(16))
    count = w.u16()
    channels = [[w.i16(), w.u32()] for _ in range(count)]
    if w.take(4) != b"8BIM":
        raise ValueError("layer record without 8BIM")
    blend = w.take(4).decode("latin-1")
    opacity, clipping, flags, _filler = w.u8(), w.u8(), w.u8(), w.u8()
    extra = w.u32()
    extra_end = w.pos + extra
    mask = w.u32()
    w.take(mask)
    ranges = w.u32()
    w.take(ranges)
    name = pascal_name(w, 4)
    while w.pos < extra_end:  # additional layer information
        w.take(8)
        w.take(w.u32())
    w.expect_end(extra_end, "extra data of layer %r" % name)
    return {"name": name, "rect": [top, left, bottom, right], "channels": channels, "blend": blend,
            "opacity": opacity, "clipping": clipping, "flags": flags}


def layer_info(w, end, depth_bytes):
    count = abs(w.i16())
    layers = [layer_record(w) for _ in range(count)]
    for layer in layers:
        top, left, bottom, right = layer["rect"]
        layer["data"] = {}
        for cid, length in layer["channels"]:
            start = w.pos
            layer["data"][cid] = start + 2
            compression = w.u16()
            if compression != 0:
                raise ValueError("channel %d of %r is compressed" % (cid, layer["name"]))
            w.take((bottom - top) * (right - left) * depth_bytes)
            w.expect_end(start + length, "channel %d of %r" % (cid, layer["name"]))
    if end - w.pos not in (0, 1):  # the layer information may be padded to even
        w.expect_end(end, "layer information")
    w.pos = end
    return layers


def layer_and_mask(w, end, depth_bytes, answer):
    info_length = w.u32()
    info_end = w.pos + info_length
    answer["layer_block"] = "classic" if info_length else None
    answer["layers"] = layer_info(w, info_end, depth_bytes) if info_length else []
    mask_length = w.u32()
    w.take(mask_length)
    answer["tagged"] = []
    while w.pos < end:
        if w.take(4) not in (b"8BIM", b"8B64"):
            raise ValueError("tagged block without signature at %d" % (w.pos - 4))
        key = w.take(4).decode("latin-1")
        length = w.u32()
        block_end = w.pos + length
        answer["tagged"].append(key)
        if key in ("Lr16", "Lr32"):
            answer["layer_block"] = key
            answer["layers"] = layer_info(w, block_end, depth_bytes)
        else:
            w.take(length)
        w.expect_end(block_end, "block %s" % key)
        w.take((4 - (w.pos - (block_end - length - 4)) % 4) % 4)  # blocks padded to 4, length field counted
    w.expect_end(end, "layer and mask information")


def walk(data):
    w = Walker(data)
    answer = {"header": header(w), "sections": []}
    depth_bytes = answer["header"]["depth"] // 8

    def section(name):
        length = w.u32()
        answer["sections"].append({"name": name, "offset": w.pos - 4, "length": length})
        return w.pos + length

    w.take(section("color mode data") - w.pos)
    answer["resources"] = resources(w, section("image resources"))
    layer_and_mask(w, section("layer and mask information"), depth_bytes, answer)
    compression = w.u16()
    if compression != 0:
        raise ValueError("merged image is compressed")
    h = answer["header"]
    answer["merged_bytes"] = h["channels"] * h["width"] * h["height"] * depth_bytes
    merged_at = w.pos
    w.take(answer["merged_bytes"])
    w.expect_end(len(data), "file")
    top = answer["layers"][-1]
    answer["merged_mismatches"] = merged_mismatches(data, h, top["data"], merged_at)
    for layer in answer["layers"]:
        del layer["data"]
    return answer


def sample(data, at, depth_bytes):
    if depth_bytes == 1:
        return data[at]
    if depth_bytes == 2:
        value = struct.unpack(">H", data[at:at + 2])[0]
        return 32768 if value == 65535 else value // 2
    return data[at:at + 4]


def encode16(value):
    return 65535 if value >= 32768 else 2 * value


def merged_mismatches(data, h, top, merged_at):
    depth_bytes = h["depth"] // 8
    width, height = h["width"], h["height"]
    plane = width * height * depth_bytes
    mismatches = 0
    for y in range(height):
        for x in range(width):
            at = (y * width + x) * depth_bytes
            light = ((x ^ y) & 8) == 0
            alpha = sample(data, top[-1] + at, depth_bytes)
            for channel in range(3):
                colour = sample(data, top[channel] + at, depth_bytes)
                found = data[merged_at + channel * plane + at:merged_at + channel * plane + at + depth_bytes]
                if depth_bytes == 1:
                    expected = bytes([((255 - alpha) * (255 if light else 204) + alpha * colour) // 255])
                elif depth_bytes == 2:
                    mixed = ((32640 if light else 26112) * (32768 - alpha) + alpha * colour) >> 15
                    expected = struct.pack(">H", encode16(mixed))
                else:
                    expected = colour
                mismatches += found != expected
            if depth_bytes == 2:
                mismatches += data[merged_at + 3 * plane + at:merged_at + 3 * plane + at + 2] != b"\xff\xff"
    return mismatches


def main():
    request = json.load(sys.stdin)
    try:
        answer = walk(open(request["path"], "rb").read())
    except ValueError as error:
        answer = {"error": str(error)}
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
