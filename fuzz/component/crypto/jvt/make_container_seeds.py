#!/usr/bin/env python3
"""Writes the seeds of fuzz_jvt_container_search: streams with embedded
signature containers written here from the layout (start tag, base64
header, payload, "%%"), not with the library's writer. Each seed starts with
the target's seven control bytes (flags, read size, four chunk sizes), then
the stream."""
import base64
import os
import struct
import sys
import zlib

TAG = b"\r\n=!"


def container(payload, b64=False, version=1, size=None, crc_xor=0, footer=b"%%"):
    stored = base64.b64encode(payload) if b64 else payload
    size = len(payload) if size is None else size
    header = bytes([version, 1 if b64 else 0, 0]) + size.to_bytes(3, "little")
    header += struct.pack("<IH", zlib.crc32(stored) ^ crc_xor, 0)
    return TAG + base64.b64encode(header) + stored + footer


def control(flags, read_size, chunks):
    return bytes([flags]) + struct.pack("<H", read_size - 1) + bytes(c - 1 for c in chunks)


def content(n, seed):
    return bytes((i * 31 + seed * 7 + 3) % 256 for i in range(n))


def false_candidates(count, valid=None, after=b"", past_the_end=False):
    """|count| start tags, one every 24 bytes, each declaring a raw payload
    that ends on one shared "%%" with the checksum 0; the one at |valid| gets
    its right checksum; |after| follows the footer. With |past_the_end| a tag
    before them declares a payload longer than the stream."""
    region = 24 if past_the_end else 0
    footer = region + 24 * count
    stream = bytearray(content(footer, 13) + b"%%" + after)
    def head(at, crc):
        header = bytes([1, 0, 0]) + (footer - at - 20).to_bytes(3, "little") + struct.pack("<IH", crc, 0)
        stream[at:at + 20] = TAG + base64.b64encode(header)
    for i in range(count):
        head(region + 24 * i, 0)
    if valid is not None:
        at = region + 24 * valid
        head(at, zlib.crc32(bytes(stream[at + 20:footer])))
    if past_the_end:
        header = bytes([1, 0, 0]) + len(stream).to_bytes(3, "little") + bytes(6)
        stream[0:20] = TAG + base64.b64encode(header)
    return bytes(stream)


SEEDS = {
    "valid-raw": (0, 4096, [255] * 4, content(200, 1) + container(b"payload bytes")),
    "valid-base64": (0, 21, [3, 7, 1, 22], content(50, 2) + container(content(100, 3), b64=True)),
    "valid-two-the-second-wins": (0, 22, [23, 23, 23, 23],
                                  container(b"first") + content(40, 4) + container(b"second", b64=True)),
    "tampered-crc-first-wins": (0, 3, [1, 2, 3, 4],
                                container(b"first") + content(10, 5) + container(b"second", crc_xor=1)),
    "tampered-size-first-wins": (0, 23, [5, 5, 5, 5],
                                 container(b"first") + container(b"second", size=9)),
    "tampered-version-first-wins": (0, 2, [2, 2, 2, 2],
                                    container(b"first", b64=True) + container(b"second", version=2)),
    "tampered-footer-first-wins": (0, 64, [9, 13, 17, 21],
                                   container(b"first") + container(b"second", footer=b"%#")),
    "truncated-at-end": (0, 7, [7, 7, 7, 7], content(30, 6) + container(content(60, 7))[:-1]),
    "false-tag-then-real": (0, 1, [1, 1, 1, 1],
                            TAG + base64.b64encode(bytes([1, 0, 0, 0xFF, 0xFF, 0xFF]) + bytes(6))
                            + content(9, 8) + container(b"real")),
    "split-tag": (0, 3, [3, 256, 256, 256], container(content(40, 9))),
    "fix-checksums": (1, 5, [4, 9, 2, 30], content(20, 10) + container(b"xxxx", crc_xor=7) + TAG + b"AQAABAAAAAAAAAAA" + b"zzzz%%"),
    "false-candidates-one-footer": (0, 100, [64, 100, 7, 255], false_candidates(40, after=container(b"after"))),
    "false-candidates-one-valid": (0, 23, [23, 1, 200, 64], false_candidates(40, valid=17)),
    "false-candidates-past-the-end": (0, 255, [255] * 4, false_candidates(30, valid=11, past_the_end=True)),
    "no-container": (0, 13, [1, 50, 2, 99], content(300, 11) + b"\r\n=" + content(5, 12) + b"\r\n"),
}

if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "seeds", "fuzz_jvt_container_search")
    os.makedirs(out, exist_ok=True)
    for name, (flags, read_size, chunks, stream) in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(control(flags, read_size, chunks) + stream)
