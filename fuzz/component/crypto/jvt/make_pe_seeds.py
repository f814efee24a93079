#!/usr/bin/env python3
"""Writes the seeds of the PE targets from hand-built PE32 and PE32+ images:
- fuzz_jvt_format_reader: headers with 16 and 4 data-directory entries, a
  short one, an odd e_lfanew and plain text, each after the target's two
  control bytes (read sizes, failing source call);
- fuzz_jvt_format_aware_hasher: images whose data directory ends where the
  optional header ends, each after one byte that picks the piece size;
- fuzz_common_pe_format_helper: the hasher's images without that byte.
usage: make_pe_seeds.py [format reader seed directory]"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def reader_pe(magic, lfanew=0x40, rva_count=16, tail=64):
    headers = 264 if magic == 0x20B else 248
    image = bytearray((i * 7 + 1) % 255 + 1 for i in range(lfanew + headers + tail))
    struct.pack_into("<H", image, 0, 0x5A4D)  # "MZ"
    struct.pack_into("<H", image, 24, 0x40)  # e_lfarlc
    struct.pack_into("<i", image, 60, lfanew)
    struct.pack_into("<I", image, lfanew, 0x4550)  # "PE\0\0"
    struct.pack_into("<H", image, lfanew + 24, magic)
    struct.pack_into("<I", image, lfanew + (132 if magic == 0x20B else 116), rva_count)
    return bytes(image)


def hasher_pe(magic, rva_count, lfanew=0x80, tail=64):
    directory = lfanew + 24 + (112 if magic == 0x20B else 96)
    opt_size = directory - lfanew - 24 + 8 * rva_count
    image = bytearray((i * 13 + 5) % 255 + 1 for i in range(lfanew + 24 + opt_size + tail))
    struct.pack_into("<H", image, 0, 0x5A4D)
    struct.pack_into("<H", image, 24, 0x40)
    struct.pack_into("<I", image, 60, lfanew)
    struct.pack_into("<I", image, lfanew, 0x4550)
    struct.pack_into("<H", image, lfanew + 20, opt_size)
    struct.pack_into("<H", image, lfanew + 24, magic)
    struct.pack_into("<I", image, directory - 4, rva_count)
    return bytes(image)


READER_SEEDS = {
    "valid-pe32": (0x3A, 0, reader_pe(0x10B)),
    "valid-pe32-4-entries": (0x11, 0, reader_pe(0x10B, rva_count=4)),
    "valid-pe32plus": (0x32, 0, reader_pe(0x20B, lfanew=0x80)),
    "valid-pe32plus-4-entries": (0x07, 0, reader_pe(0x20B, rva_count=4)),
    "failing-source-pe32": (0x00, 2, reader_pe(0x10B)),
    "short-pe32plus": (0x3F, 0, reader_pe(0x20B)[: 0x40 + 248]),
    "odd-lfanew": (0x1B, 0, reader_pe(0x10B, lfanew=0x44)[:60] + struct.pack("<i", 0x41) + reader_pe(0x10B)[64:]),
    "text": (0x24, 0, b"plain text, not an image\n" * 20),
}

HASHER_SEEDS = {
    "valid-pe32": b"\x07" + hasher_pe(0x10B, 16),
    "valid-pe32plus": b"\x03" + hasher_pe(0x20B, 16),
    "valid-pe32-4-entries": b"\x10" + hasher_pe(0x10B, 4),
    "short-pe32": b"\x05" + hasher_pe(0x10B, 16)[:0x80 + 100],
    "text": b"\x01" + b"plain text, not an image\n" * 4,
}


def write(directory, name, data):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    reader = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "seeds", "fuzz_jvt_format_reader")
    hasher = os.path.join(HERE, "seeds", "fuzz_jvt_format_aware_hasher")
    pe_helper = os.path.join(HERE, "..", "common", "pe_helper", "seeds", "fuzz_common_pe_format_helper")
    for name, (sizes, fail, content) in READER_SEEDS.items():
        write(reader, name, bytes([sizes, fail]) + content)
    for name, data in HASHER_SEEDS.items():
        write(hasher, name, data)
        write(pe_helper, name, data[1:])
