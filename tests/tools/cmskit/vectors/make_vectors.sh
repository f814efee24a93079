#!/bin/sh
# Makes the CMS kit's outside cross-check: the kit writes a sample catalog
# (cmskit_make_sample, fresh keys thrown away at exit) and OpenSSL with its
# GOST engine (Debian package libengine-gost-openssl) reads and verifies it,
# so that the structure, the signed attributes, the signatures and the
# time-stamp token are pinned by software other than ours.
#
# Usage: make_vectors.sh <build directory>   (cmskit_make_sample must be built)
#
# Written next to this script:
#   the sample (see make_sample.cpp), and per object what OpenSSL made of it:
#   *.asn1parse.txt   openssl asn1parse -inform DER -i
#   *.cms-print.txt   openssl cms -cmsout -print -inform DER
#   *.verify.txt      openssl cms -verify, once with -noverify (signatures and
#                     message digests only) and once with the root as the
#                     only trust anchor (-purpose any: the chain, not the
#                     library's purposes); the tampered catalog must fail
#   valid-catalog.signature.md_gost12_256.txt
#                     openssl dgst -md_gost12_256 of the signer's signature
#                     value, which the token's message imprint must equal
set -eu

build=$(cd "$1" && pwd)
out=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$build/tests/tools/cmskit/cmskit_make_sample" "$out"
openssl x509 -inform DER -in "$out/root.der" -out "$tmp/root.pem"

for f in valid-catalog valid-catalog.token tampered-catalog; do
    openssl asn1parse -inform DER -i -in "$out/$f.der" > "$out/$f.asn1parse.txt"
    openssl cms -cmsout -print -inform DER -in "$out/$f.der" -engine gost \
        > "$out/$f.cms-print.txt" 2>/dev/null
done

verify() {
    # Records the outcome whichever it is; the exit status is checked by the
    # caller.
    {
        echo "\$ openssl cms -verify -noverify -inform DER -in $1.der -engine gost"
        openssl cms -verify -noverify -inform DER -in "$out/$1.der" -engine gost -out /dev/null 2>&1 \
            | grep -v '^Engine' | sed 's/^[0-9A-F]*:error:/error:/'
        echo "\$ openssl cms -verify -CAfile root.pem -purpose any -inform DER -in $1.der -engine gost"
        openssl cms -verify -CAfile "$tmp/root.pem" -purpose any -inform DER -in "$out/$1.der" \
            -engine gost -out /dev/null 2>&1 | grep -v '^Engine' | sed 's/^[0-9A-F]*:error:/error:/'
    } > "$out/$1.verify.txt"
}
verify valid-catalog
verify valid-catalog.token
verify tampered-catalog
grep -c '^CMS Verification successful$' "$out/valid-catalog.verify.txt" | grep -qx 2
grep -c '^CMS Verification successful$' "$out/valid-catalog.token.verify.txt" | grep -qx 2
! grep -q 'successful' "$out/tampered-catalog.verify.txt"

openssl dgst -engine gost -md_gost12_256 -r "$out/valid-catalog.signature.bin" 2>/dev/null \
    | sed 's/ .*//' > "$out/valid-catalog.signature.md_gost12_256.txt"

openssl version > "$out/MADE_WITH"
dpkg-query -W -f='${Package} ${Version}\n' libengine-gost-openssl >> "$out/MADE_WITH" 2>/dev/null || true
