#!/usr/bin/env python3
"""Builds the cloud-source list file from the table of the ten built-in
sources, transcribed here independently of the program.

Usage: cloud_list.py WEATHER_SERVER ARCHIVE_SERVER OUT
Each server is "scheme://host"; the file gets the magic, version 6 and
twelve entries (10 and 11 absent).
"""
import struct
import sys

weather, archive, out = sys.argv[1:4]

# name, server, path, (left, width, top, height), black, white, flags, heal A, heal B, format, time mode
SOURCES = [
    ("GOES-10 infrared 18 km", weather, "/data/west/latest_westirhem.gif", (1, 473, 15, 450), 0.4, 0.9, 1, 2, -1, 1, 0),
    ("GOES-10 water vapor 18 km", weather, "/data/west/latest_westwvhem.gif", (1, 473, 15, 450), 0.4, 0.9, 1, 2, -1, 1, 0),
    ("GOES-10 visible light 18 km", weather, "/data/west/latest_westvishem.gif", (1, 474, 15, 450), 0.4, 1.0, 1, 2, -1, 1, 0),
    ("GOES-8 infrared 18 km", weather, "/data/east/latest_eastirhem.gif", (3, 475, 14, 450), 0.4, 0.9, 1, 2, -1, 1, 0),
    ("GOES-8 water vapor 18 km", weather, "/data/east/latest_eastwvhem.gif", (3, 475, 14, 450), 0.4, 0.9, 1, 2, -1, 1, 0),
    ("GOES-8 visible light 18 km", weather, "/data/east/latest_eastvishem.gif", (3, 475, 14, 450), 0.4, 1.0, 1, 2, -1, 1, 0),
    ("GOES-West visible 4 km", archive,
     "/xrit/135.0W/GOES/>c>y/>p/>q/2100/>c>y_>p_>q_2100_GOES11_1_S1.jpeg", (52, 2709, 273, 2652), 0.6, 1.0, 0, 0, 1, 2, 3),
    ("GOES-West infrared 4 km", archive,
     "/xrit/135.0W/GOES/>c>y/>p/>q/2100/>c>y_>p_>q_2100_GOES11_4_S1.jpeg", (52, 2709, 273, 2697), 0, 1.0, 0, 0, 1, 2, 3),
    ("Meteosat 2G water vapor 4 km", archive,
     "/xrit/000.0E/MSG/>c>y/>p/>q/600/>c>y_>p_>q_600_MSG2_5_S1.jpeg", (79, 3554, 56, 3595), 0, 1.0, 0, 0, 1, 2, 3),
    ("METEOSAT-7 infrared 4 km", archive,
     "/xrit/057.0E/MET/>c>y/>p/>q/1800/>c>y_>p_>q_1800_MET7_2_S1.jpeg", (49, 2402, 52, 2397), 0.25, 1.0, 0, 0, 1, 2, 3),
]


def single(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def fixed(v):
    return int(single(single(v) * single(100000.0)))


def word(v):
    return struct.pack(">i", v)


def text(s):
    b = s.encode("latin-1")
    return word(len(b)) + b + b"\0"


data = word(-0x01235450) + word(6)  # 0xFEDCABB0 as a signed word
for name, server, path, disk, black, white, flags, heal_a, heal_b, fmt, mode in SOURCES:
    data += word(0)
    for v in (*disk, black, white):
        data += word(fixed(v))
    for v in (heal_a, heal_b, fmt, mode, flags):
        data += word(v)
    data += word(fixed(0.5)) + word(0) * 8
    data += text(server + path) + text(name)
data += word(-1) * 2
open(out, "wb").write(data)
