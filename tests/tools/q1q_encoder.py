#!/usr/bin/env python3
"""Independent writer of ".q1q" settings files (test oracle).

Writes a settings file of any version from 1 to 40 holding the factory
settings, with chosen fields overridden, so that tests can feed the C++
reader files it did not write itself and compare the C++ writer's bytes with
these. Standard library only, so any python3 runs it.

Layout: big-endian signed 32-bit words, no signature. Word 1 is the version;
a file of version v holds every word whose first version is at most v, in
word order (71 words at version 40). A version-40 file then ends with the
preview block, written here as the single word 0 ("no preview"). Encodings:
  colour   three words, each channel 0..65535 zero-extended
  vector   three words, trunc(double(float(v)) * 100)
  centre   one word,    trunc(double(float(f)) * 65536)
  checkbox one word,    0 or 1
  integer  one word,    the value as it is (layerMode: 1..14)
  reserved one word,    always 0
Products are taken in double from the single-precision value and truncated
toward zero: -0.68 gives -68, 0.29 (0.28999999 as a float) gives 28.
Older versions are written word for word as given: the reader's conversions
of old files (inverted balances and the like) are not undone here.

Usage:
  q1q_encoder.py [--version N] [--legacy [--legacy-size WxH]]
                 [--set NAME=VALUE ...] [--word N=VALUE ...]
                 [--truncate-after-bytes K] -o FILE
  q1q_encoder.py --list
  q1q_encoder.py --empty -o FILE

  --version N     1..40, default 40.
  --set NAME=VALUE  NAME as listed by --list, with or without "TParameters.";
                  colours and vectors as three comma-separated values
                  ("R,G,B" of 0..65535, decimal or 0x hex; "x,y,z" decimals),
                  the centre coordinates as one decimal.
  --word N=VALUE  after encoding, replace word N (numbered as in a version-40
                  file; an older file is a prefix of that order, so the numbers
                  hold for every version) by the signed 32-bit VALUE: for words
                  no field names (reserved words, the second cloud colour, the
                  version word) and values --set refuses.
  --legacy        write word 66 as the legacy preview flag 1 followed by a
                  legacy picture: width, height, then width x height pixels of
                  red, green, blue bytes (red 4x, green 8y, blue 128, each
                  modulo 256). Versions 22..40; without --version, version 25.
  --legacy-size WxH  the legacy picture's stored size, default 64x32.
  --truncate-after-bytes K  keep only the first K bytes (all when K is larger).
  --list          one line per word group in file order, tab-separated:
                  name, type, factory value (as --set takes it), words, first
                  version.
  --empty         write a 0-byte file.
The file is written to a temporary file beside FILE and renamed over it.
Exit status 2 for a bad command line or value, 3 when FILE cannot be written.
"""
import argparse
import math
import os
import struct
import sys
import tempfile

CURRENT_VERSION = 40
OLDEST_VERSION = 1
FIRST_LEGACY_PREVIEW_VERSION = 22
DEFAULT_LEGACY_VERSION = 25
PREVIEW_BLOCK_VERSION = 40
LEGACY_PREVIEW_FLAG_WORD = 66
NO_PREVIEW = 0
LEGACY_PREVIEW_FLAG = 1
DEFAULT_LEGACY_SIZE = (64, 32)
RECORD_PREFIX = "TParameters."
INT32_MIN, INT32_MAX = -2**31, 2**31 - 1


class UsageError(Exception):
    """A bad command line or value; the message says which."""


def as_float(value):
    """The nearest IEEE single-precision value, as a Python float."""
    return struct.unpack(">f", struct.pack(">f", value))[0]


def shortest_float_text(value):
    """The shortest decimal that reads back as the same single-precision value."""
    for digits in range(1, 10):
        text = f"{value:.{digits}g}"
        if as_float(float(text)) == value:
            return text
    return repr(value)


def checked_int32(value, what):
    if not INT32_MIN <= value <= INT32_MAX:
        raise UsageError(f"{what}: {value} does not fit a signed 32-bit word")
    return value


def parse_int(text, what):
    try:
        return int(text, 0)
    except ValueError:
        raise UsageError(f"{what}: '{text}' is not an integer") from None


def parse_float(text, what):
    try:
        value = float(text)
    except ValueError:
        raise UsageError(f"{what}: '{text}' is not a number") from None
    if not math.isfinite(value):
        raise UsageError(f"{what}: '{text}' is not a finite number")
    return as_float(value)


def parse_in_range(text, what, low, high):
    value = parse_int(text, what)
    if not low <= value <= high:
        raise UsageError(f"{what}: {value} is outside {low}..{high}")
    return value


def split_components(text, what):
    parts = text.split(",")
    if len(parts) != 3:
        raise UsageError(f"{what}: '{text}' needs three comma-separated values")
    return parts


def scaled_word(value, scale, what):
    """trunc(value x scale) in double precision, toward zero."""
    return checked_int32(math.trunc(value * scale), what)


class Kind:
    """How one field is typed on the command line and stored as words."""

    def __init__(self, name, words, parse, encode, show):
        self.name, self.words = name, words
        self.parse, self.encode, self.show = parse, encode, show


INTEGER = Kind("integer", 1,
               lambda text, what: checked_int32(parse_int(text, what), what),
               lambda value, what: [value], str)
CHECKBOX = Kind("checkbox", 1,
                lambda text, what: parse_in_range(text, what, 0, 1),
                lambda value, what: [value], str)
LAYER_MODE = Kind("layerMode", 1,
                  lambda text, what: parse_in_range(text, what, 1, 14),
                  lambda value, what: [value], str)
COLOUR = Kind("colour", 3,
              lambda text, what: tuple(parse_in_range(part, what, 0, 65535)
                                       for part in split_components(text, what)),
              lambda value, what: list(value),
              lambda value: ",".join(str(channel) for channel in value))
VECTOR = Kind("vector", 3,
              lambda text, what: tuple(parse_float(part, what)
                                       for part in split_components(text, what)),
              lambda value, what: [scaled_word(v, 100, what) for v in value],
              lambda value: ",".join(shortest_float_text(v) for v in value))
CENTRE = Kind("centre", 1, parse_float,
              lambda value, what: [scaled_word(value, 65536, what)],
              shortest_float_text)

FACTORY_LIGHT_XY = as_float(-0.68)
FACTORY_LIGHT_Z = as_float(math.sqrt(1.0 - FACTORY_LIGHT_XY ** 2 - FACTORY_LIGHT_XY ** 2))

# Every field the file holds: its kind and its factory value. spareColor has
# no factory value of its own; a new settings record starts zero-filled.
FIELDS = {
    "landColor": (COLOUR, (0x3B1C, 0x42D1, 0x9CC5)),
    "atmosphereColor": (COLOUR, (0x6BF0, 0x8311, 0x9CC5)),
    "oceanColor": (COLOUR, (0x0CD9, 0x1721, 0x47F5)),
    "atmosphereThickness": (INTEGER, 33),
    "cloudHeight": (INTEGER, 50),
    "cloudShadow": (INTEGER, 80),
    "lightingContrast": (INTEGER, 80),
    "planetSize": (INTEGER, 65),
    "terrainRoughness": (INTEGER, 57),
    "spareValue1": (INTEGER, 0),
    "hurricaneRadius": (INTEGER, 30),
    "hurricaneCount": (INTEGER, 4),
    "hurricaneTwist": (INTEGER, 50),
    "atmosphereBrightness": (INTEGER, 33),
    "realClouds": (CHECKBOX, 0),
    "lightFromBehind": (CHECKBOX, 0),
    "seaLevel": (INTEGER, 50),
    "landColorBalance": (INTEGER, 50),
    "craterCount": (INTEGER, 40),
    "craterRadius": (INTEGER, 50),
    "craterDepth": (INTEGER, 50),
    "cloudGain": (INTEGER, 50),
    "spareValue2": (INTEGER, 4),
    "cloudColor": (COLOUR, (0xFFFF, 0xFFFF, 0xFFFF)),
    "spareColor": (COLOUR, (0, 0, 0)),
    "relief": (INTEGER, 50),
    "cloudAmount": (INTEGER, 50),
    "useTerrainImage": (CHECKBOX, 0),
    "layerMode": (LAYER_MODE, 1),
    "cityDensity": (INTEGER, 0),
    "cloudSmoothness": (INTEGER, 57),
    "singleLandColor": (CHECKBOX, 0),
    "iceExtent": (INTEGER, 20),
    "cloudRelief": (INTEGER, 50),
    "lightDirection": (VECTOR, (FACTORY_LIGHT_XY, FACTORY_LIGHT_XY, FACTORY_LIGHT_Z)),
    "planetAxis": (VECTOR, (0.0, -1.0, 0.0)),
    "randomSeed": (INTEGER, 21),
    "cloudShear": (INTEGER, 100),
    "cloudSource": (INTEGER, 0),
    "landColor2": (COLOUR, (0xE3E3, 0xC8C8, 0x9191)),
    "iceColor": (COLOUR, (0xE1E1, 0xE3E3, 0xEFEF)),
    "cityLightColor": (COLOUR, (0x70A3, 0x6147, 0x3333)),
    "planetCenterX": (CENTRE, 0.5),
    "planetCenterY": (CENTRE, 0.5),
}

VERSION_WORD = "version"
RESERVED = "reserved"
LEGACY_FLAG = "legacyPreviewFlag"

# The words in file order: (first word number, field or marker, first version).
LAYOUT = [
    (1, VERSION_WORD, 1),
    (2, "landColor", 1), (5, "atmosphereColor", 1), (8, "oceanColor", 1),
    (11, "atmosphereThickness", 1), (12, "cloudHeight", 1), (13, "cloudShadow", 1),
    (14, "lightingContrast", 1), (15, "planetSize", 1), (16, "terrainRoughness", 1),
    (17, "spareValue1", 1), (18, "hurricaneRadius", 1), (19, "hurricaneCount", 1),
    (20, "hurricaneTwist", 1), (21, "atmosphereBrightness", 1), (22, "realClouds", 1),
    (23, "lightFromBehind", 1), (24, "seaLevel", 1), (25, "landColorBalance", 1),
    (26, "craterCount", 1), (27, "craterRadius", 1), (28, "craterDepth", 1),
    (29, "cloudGain", 1), (30, "spareValue2", 1),
    (31, "cloudColor", 1), (34, "cloudColor", 1),
    (37, "spareColor", 2), (40, "relief", 2), (41, "cloudAmount", 2),
    (42, "useTerrainImage", 2),
    (43, "layerMode", 3), (44, RESERVED, 3),
    (45, "cityDensity", 4), (46, "cloudSmoothness", 4), (47, "singleLandColor", 4),
    (48, "iceExtent", 5), (49, "cloudRelief", 5),
    (50, "lightDirection", 8), (53, "planetAxis", 8),
    (56, "randomSeed", 12), (57, "cloudShear", 14), (58, RESERVED, 16),
    (59, "cloudSource", 17), (60, "landColor2", 18), (63, "iceColor", 18),
    (LEGACY_PREVIEW_FLAG_WORD, LEGACY_FLAG, FIRST_LEGACY_PREVIEW_VERSION),
    (67, "cityLightColor", 23),
    (70, "planetCenterX", 30), (71, "planetCenterY", 30),
]


def words_of(entry):
    return FIELDS[entry][0].words if entry in FIELDS else 1


def check_layout():
    """The word numbers written beside the layout must follow from the kinds."""
    expected = 1
    for word, entry, _ in LAYOUT:
        assert word == expected, f"{entry} stands at word {word}, not {expected}"
        expected += words_of(entry)
    assert expected - 1 == 71, "a version-40 file holds 71 words"


check_layout()


def field_name(name):
    short = name[len(RECORD_PREFIX):] if name.startswith(RECORD_PREFIX) else name
    if short not in FIELDS:
        raise UsageError(f"unknown field '{name}' (see --list)")
    return short


def first_version_of(field):
    return min(first for _, entry, first in LAYOUT if entry == field)


def settings_with(assignments, version):
    """The factory settings with each NAME=VALUE of assignments applied."""
    settings = {name: factory for name, (_, factory) in FIELDS.items()}
    for assignment in assignments:
        name, equals, text = assignment.partition("=")
        if not equals:
            raise UsageError(f"--set '{assignment}' is not NAME=VALUE")
        field = field_name(name)
        if first_version_of(field) > version:
            raise UsageError(f"{field} is not held by version-{version} files "
                             f"(it is from version {first_version_of(field)})")
        settings[field] = FIELDS[field][0].parse(text, field)
    return settings


def legacy_picture(width, height):
    """Flag, width, height, then the pixels row by row, red, green, blue."""
    pixels = bytes(channel for y in range(height) for x in range(width)
                   for channel in ((4 * x) % 256, (8 * y) % 256, 128))
    return struct.pack(">iii", LEGACY_PREVIEW_FLAG, width, height) + pixels


def value_words(settings, version):
    """The file's words up to and including the legacy flag, and those after it."""
    before, after = [], []
    target = before
    for _, entry, first in LAYOUT:
        if first > version:
            continue
        if entry == VERSION_WORD:
            target.append(version)
        elif entry in (RESERVED, LEGACY_FLAG):
            target.append(0)
        else:
            target.extend(FIELDS[entry][0].encode(settings[entry], entry))
        if entry == LEGACY_FLAG:
            target = after
    return before, after


def apply_word_overrides(words, overrides):
    for override in overrides:
        number_text, equals, value_text = override.partition("=")
        if not equals:
            raise UsageError(f"--word '{override}' is not N=VALUE")
        number = parse_int(number_text, "--word")
        if not 1 <= number <= len(words):
            raise UsageError(f"--word {number}: this file holds words 1..{len(words)}")
        words[number - 1] = checked_int32(parse_int(value_text, "--word"), f"word {number}")


def file_bytes(version, settings, overrides, legacy_size):
    before, after = value_words(settings, version)
    words = before + after
    apply_word_overrides(words, overrides)
    packed = struct.pack(f">{len(words)}i", *words)
    if legacy_size is None:
        body = packed
    else:
        split = 4 * (len(before) - 1)  # the flag word itself is the picture's first word
        body = packed[:split] + legacy_picture(*legacy_size) + packed[split + 4:]
    if version >= PREVIEW_BLOCK_VERSION:
        body += struct.pack(">i", NO_PREVIEW)
    return body


def write_whole_file(path, data):
    """Write data to a temporary file beside path, then rename it over path."""
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(prefix=".q1q-", dir=folder)
    try:
        with os.fdopen(handle, "wb") as stream:
            stream.write(data)
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise


def listing():
    lines = [f"{VERSION_WORD}\tversion\t{CURRENT_VERSION}\t1\t1"]
    for word, entry, first in LAYOUT[1:]:
        count = words_of(entry)
        span = str(word) if count == 1 else f"{word}-{word + count - 1}"
        if entry in FIELDS:
            kind, factory = FIELDS[entry]
            columns = [RECORD_PREFIX + entry, kind.name, kind.show(factory), span, first]
            lines.append("\t".join(str(column) for column in columns))
        else:
            lines.append(f"{entry}\tzero\t0\t{span}\t{first}")
    lines.append(f"previewKind\tzero\t{NO_PREVIEW}\tafter the last word\t{PREVIEW_BLOCK_VERSION}")
    return "\n".join(lines)


def parse_size(text):
    width, times, height = text.lower().partition("x")
    if not times:
        raise UsageError(f"--legacy-size '{text}' is not WxH")
    return (parse_in_range(width, "--legacy-size width", 0, 4096),
            parse_in_range(height, "--legacy-size height", 0, 4096))


def chosen_version(options):
    if options.version is None:
        return DEFAULT_LEGACY_VERSION if options.legacy else CURRENT_VERSION
    if not OLDEST_VERSION <= options.version <= CURRENT_VERSION:
        raise UsageError(f"--version {options.version} is outside "
                         f"{OLDEST_VERSION}..{CURRENT_VERSION}")
    if options.legacy and options.version < FIRST_LEGACY_PREVIEW_VERSION:
        raise UsageError(f"--legacy needs version {FIRST_LEGACY_PREVIEW_VERSION} or later "
                         f"(word {LEGACY_PREVIEW_FLAG_WORD})")
    return options.version


def encoded_file(options):
    if options.empty:
        return b""
    if options.legacy_size is not None and not options.legacy:
        raise UsageError("--legacy-size needs --legacy")
    version = chosen_version(options)
    legacy_size = None
    if options.legacy:
        legacy_size = DEFAULT_LEGACY_SIZE
        if options.legacy_size is not None:
            legacy_size = parse_size(options.legacy_size)
    data = file_bytes(version, settings_with(options.set, version), options.word, legacy_size)
    if options.truncate_after_bytes is not None:
        if options.truncate_after_bytes < 0:
            raise UsageError("--truncate-after-bytes needs a count of 0 or more")
        data = data[:options.truncate_after_bytes]
    return data


def argument_parser():
    parser = argparse.ArgumentParser(
        description="Write a .q1q settings file holding the factory settings.",
        epilog="See the top of this file for the layout and the encodings.")
    parser.add_argument("--version", type=int)
    parser.add_argument("--legacy", action="store_true")
    parser.add_argument("--legacy-size")
    parser.add_argument("--truncate-after-bytes", type=int)
    parser.add_argument("--set", action="extend", nargs="+", default=[], metavar="NAME=VALUE")
    parser.add_argument("--word", action="extend", nargs="+", default=[], metavar="N=VALUE")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--empty", action="store_true")
    parser.add_argument("-o", dest="output", metavar="FILE")
    return parser


def main(arguments):
    parser = argument_parser()
    options = parser.parse_args(arguments)
    if options.list:
        print(listing())
        return 0
    if options.output is None:
        parser.error("-o FILE is needed (or --list)")
    try:
        data = encoded_file(options)
    except UsageError as error:
        print(f"q1q_encoder.py: {error}", file=sys.stderr)
        return 2
    try:
        write_whole_file(options.output, data)
    except OSError as error:
        print(f"q1q_encoder.py: cannot write {options.output}: {error}", file=sys.stderr)
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
