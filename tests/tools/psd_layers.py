#!/usr/bin/env python3
"""Reads a PSD file with psd-tools and describes what a standard reader
finds in it.

Request (stdin, JSON): {"path": FILE, "png_dir": FOLDER or absent}.
Answer: {"size": [w, h], "depth": bits, "channels": n, "layers": [{"name",
"size": [w, h], "channels": n, "visible": bool}], "merged": [w, h] of the
merged image or null, "resource_ids": [...]}; with png_dir, each layer is
saved there as NN-name.png and the merged image as merged.png, so that a
person can look at them.
"""
import json
import os
import sys

from psd_tools import PSDImage


def main():
    request = json.load(sys.stdin)
    psd = PSDImage.open(request["path"])
    answer = {"size": [psd.width, psd.height], "depth": psd.depth, "channels": psd.channels,
              "layers": [], "resource_ids": sorted(int(key) for key in psd.image_resources.keys())}
    png_dir = request.get("png_dir")
    for index, layer in enumerate(psd):
        pixels = layer.numpy()
        answer["layers"].append({"name": layer.name, "size": [layer.width, layer.height],
                                 "channels": int(pixels.shape[2]) if pixels is not None else 0,
                                 "visible": bool(layer.visible)})
        if png_dir:
            image = layer.topil()
            image.save(os.path.join(png_dir, "%02d-%s.png" % (index + 1, layer.name.replace("/", "-"))))
    merged = psd.topil()
    answer["merged"] = list(merged.size) if merged is not None else None
    if png_dir and merged is not None:
        merged.save(os.path.join(png_dir, "merged.png"))
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
