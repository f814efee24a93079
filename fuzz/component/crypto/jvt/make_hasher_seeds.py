#!/usr/bin/env python3
"""Writes the seeds of fuzz_jvt_format_aware_hasher: hand-built PE32 and
PE32+ images whose data directory ends where the optional header ends, each
after one byte that picks the fuzzer's piece size; and the same images
without that byte as the seeds of fuzz_common_pe_format_helper."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds", "fuzz_jvt_format_aware_hasher")


def pe(magic, rva_count, lfanew=0x80, tail=64):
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


SEEDS = {
    "valid-pe32": b"\x07" + pe(0x10B, 16),
    "valid-pe32plus": b"\x03" + pe(0x20B, 16),
    "valid-pe32-4-entries": b"\x10" + pe(0x10B, 4),
    "short-pe32": b"\x05" + pe(0x10B, 16)[:0x80 + 100],
    "text": b"\x01" + b"plain text, not an image\n" * 4,
}

PE_HELPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common", "pe_helper", "seeds",
                         "fuzz_common_pe_format_helper")

os.makedirs(HERE, exist_ok=True)
os.makedirs(PE_HELPER, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
    with open(os.path.join(PE_HELPER, name), "wb") as f:
        f.write(data[1:])
