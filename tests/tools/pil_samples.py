#!/usr/bin/env python3
"""Prints an image file as Python's imaging library reads it.

First line: the mode, the width and the height. Second line: every sample,
row by row and plane by plane within each pixel, separated by spaces; floats
are printed in full so that they read back exactly.
"""
import sys

import numpy
from PIL import Image

with Image.open(sys.argv[1]) as image:
    image.load()
    samples = numpy.asarray(image)
    print(image.mode, image.width, image.height)
    print(" ".join(repr(value) for value in samples.ravel().tolist()))
