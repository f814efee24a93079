#!/usr/bin/env python3
"""Writes the seeds of fuzz_jvt_format_reader: hand-built PE32 and PE32+
headers (16 and 4 data-directory entries), a short and an odd e_lfanew, and
plain text. Each seed starts with the two control bytes of the target
(read sizes, failing source call), then the content."""
import os
import struct
import sys


def pe(magic, lfanew=0x40, rva_count=16, tail=64):
    headers = 264 if magic == 0x20B else 248
    image = bytearray((i * 7 + 1) % 255 + 1 for i in range(lfanew + headers + tail))
    struct.pack_into("<H", image, 0, 0x5A4D)  # "MZ"
    struct.pack_into("<H", image, 24, 0x40)  # e_lfarlc
    struct.pack_into("<i", image, 60, lfanew)
    struct.pack_into("<I", image, lfanew, 0x4550)  # "PE\0\0"
    struct.pack_into("<H", image, lfanew + 24, magic)
    struct.pack_into("<I", image, lfanew + (132 if magic == 0x20B else 116), rva_count)
    return bytes(image)


SEEDS = {
    "valid-pe32": (0x3A, 0, pe(0x10B)),
    "valid-pe32-4-entries": (0x11, 0, pe(0x10B, rva_count=4)),
    "valid-pe32plus": (0x32, 0, pe(0x20B, lfanew=0x80)),
    "valid-pe32plus-4-entries": (0x07, 0, pe(0x20B, rva_count=4)),
    "failing-source-pe32": (0x00, 2, pe(0x10B)),
    "short-pe32plus": (0x3F, 0, pe(0x20B)[: 0x40 + 248]),
    "odd-lfanew": (0x1B, 0, pe(0x10B, lfanew=0x44)[:60] + struct.pack("<i", 0x41) + pe(0x10B)[64:]),
    "text": (0x24, 0, b"plain text, not an image\n" * 20),
}

if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "seeds", "fuzz_jvt_format_reader")
    os.makedirs(out, exist_ok=True)
    for name, (sizes, fail, content) in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes([sizes, fail]) + content)
