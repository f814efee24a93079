#!/usr/bin/env python3
"""Writes the seeds of fuzz_der_classes and fuzz_jvt_tls_cross_sign:
unsigned TBSCertificates (a TLS-style one with the five standard extensions
and an alternative name, one with the TLS-required-extensions extension, a
version 1 one) and a few OIDs as content octets and as text."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def tlv(tag, content):
    n = len(content)
    if n < 0x80:
        length = bytes([n])
    elif n < 0x100:
        length = bytes([0x81, n])
    else:
        length = bytes([0x82, n >> 8, n & 0xFF])
    return bytes([tag]) + length + content


def oid(text):
    arcs = [int(a) for a in text.split(".")]
    out = bytearray()
    for v in [40 * arcs[0] + arcs[1]] + arcs[2:]:
        groups = [v & 0x7F]
        v >>= 7
        while v:
            groups.append(0x80 | (v & 0x7F))
            v >>= 7
        out += bytes(reversed(groups))
    return bytes(out)


def seq(*items):
    return tlv(0x30, b"".join(items))


def name(cn):
    return seq(tlv(0x31, seq(tlv(0x06, oid("2.5.4.3")), tlv(0x0C, cn.encode()))))


def extension(text, value, critical=False):
    return seq(tlv(0x06, oid(text)), *([tlv(0x01, b"\xff")] if critical else []), tlv(0x04, value))


def tbs(version3=True, extensions=()):
    algorithm = seq(tlv(0x06, oid("1.2.643.7.1.1.3.2")))
    key_params = seq(tlv(0x06, oid("1.2.643.7.1.2.1.1.1")), tlv(0x06, oid("1.2.643.7.1.1.2.2")))
    spki = seq(seq(tlv(0x06, oid("1.2.643.7.1.1.1.1")), key_params), tlv(0x03, b"\x00" + tlv(0x04, bytes(range(64)))))
    validity = seq(tlv(0x17, b"240305134510Z"), tlv(0x17, b"260305235959Z"))
    fields = []
    if version3:
        fields.append(tlv(0xA0, tlv(0x02, b"\x02")))
    fields += [tlv(0x02, bytes(range(1, 21))), algorithm, name("issuer"), validity, name("subject"), spki]
    if extensions:
        fields.append(tlv(0xA3, seq(*extensions)))
    return seq(*fields)


STANDARD = [
    extension("2.5.29.14", tlv(0x04, b"\x11" * 20)),
    extension("2.5.29.15", tlv(0x03, b"\x01\x86"), True),
    extension("2.5.29.19", seq(tlv(0x01, b"\xff")), True),
    extension("2.5.29.31", seq(seq(tlv(0xA0, tlv(0xA0, tlv(0x86, b"http://crl.example/x.crl")))))),
    extension("2.5.29.35", seq(tlv(0x80, b"\x22" * 20))),
]
SAN = extension("2.5.29.17", seq(tlv(0x82, b"localhost")))
TLS = extension("1.3.6.1.4.1.32473.1800.2.3", seq(tlv(0x06, oid("2.5.29.17"))))

SEEDS = {
    "tbs-tls": tbs(extensions=STANDARD + [SAN]),
    "tbs-tls-required": tbs(extensions=STANDARD + [SAN, TLS]),
    "tbs-v1": tbs(version3=False),
    "oid-octets": oid("1.2.840.113549.1.1.11"),
    "oid-text": b"1.3.6.1.4.1.32473.1800.2.3",
}

for target, directory in (("fuzz_der_classes", HERE), ("fuzz_jvt_tls_cross_sign",
                                                         os.path.join(HERE, "..", "..", "..", "jvt"))):
    out = os.path.join(directory, "seeds", target)
    os.makedirs(out, exist_ok=True)
    for seed, data in SEEDS.items():
        if target == "fuzz_jvt_tls_cross_sign" and not seed.startswith("tbs"):
            continue
        with open(os.path.join(out, seed), "wb") as f:
            f.write(data)
