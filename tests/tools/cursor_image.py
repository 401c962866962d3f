#!/usr/bin/python3
"""The cursor the X display shows now, as a fingerprint of its picture.

cursor_image.py

Prints one line: the cursor's width, height and hot spot and a SHA-256 of
its pixels (XFixesGetCursorImage), so that two cursors can be compared
whatever window set them.
"""
import hashlib
import struct

from Xlib import display


def main():
    d = display.Display()
    if not d.has_extension("XFIXES"):
        raise SystemExit("the display has no XFIXES extension")
    d.xfixes_query_version()
    image = d.xfixes_get_cursor_image(d.screen().root)
    pixels = struct.pack("<%dI" % len(image.cursor_image), *image.cursor_image)
    print(image.width, image.height, image.xhot, image.yhot, hashlib.sha256(pixels).hexdigest())


if __name__ == "__main__":
    main()
