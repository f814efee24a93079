#!/usr/bin/python3
"""Reference PE checksums of the hand-built images of PeFormatHelperTest.cpp,
computed by Debian's python3-pefile (software outside the project). Run once
with /usr/bin/python3 after `apt-get install python3-pefile`; the printed
values are committed in the test's table, which needs no package.

The images are built exactly as BuildPe in the test builds them."""
import struct

import pefile


def build_pe(magic, tail, security=None, lfanew=0x80, rva_count=16):
    directory = lfanew + 24 + (112 if magic == 0x20B else 96)
    opt_size = directory - lfanew - 24 + 8 * rva_count
    size = lfanew + 24 + opt_size + tail
    image = bytearray((i * 13 + 5) % 255 + 1 for i in range(size))
    struct.pack_into("<H", image, 0, 0x5A4D)
    struct.pack_into("<H", image, 24, 0x40)
    struct.pack_into("<I", image, 60, lfanew)
    struct.pack_into("<I", image, lfanew, 0x4550)
    struct.pack_into("<H", image, lfanew + 20, opt_size)
    struct.pack_into("<H", image, lfanew + 24, magic)
    struct.pack_into("<I", image, directory - 4, rva_count)
    if security is not None:
        struct.pack_into("<II", image, directory + 32, security[0], security[1])
    return bytes(image)


# name, magic, tail, security entry (offset from the end of the optional
# header, size) or None
CASES = [
    ("PE32, even size", 0x10B, 300, None),
    ("PE32, odd size", 0x10B, 301, None),
    ("PE32+, even size", 0x20B, 500, None),
    ("PE32, security entry", 0x10B, 400, (16, 48)),
    ("PE32+, odd size, security entry", 0x20B, 333, (40, 8 + 100)),
]

for name, magic, tail, security in CASES:
    lfanew = 0x80
    end = lfanew + 24 + (112 if magic == 0x20B else 96) + 8 * 16
    entry = None if security is None else (end + security[0], security[1])
    data = build_pe(magic, tail, entry)
    pe = pefile.PE(data=data, fast_load=True)
    print('{"%s", 0x%08X},' % (name, pe.generate_checksum()))
