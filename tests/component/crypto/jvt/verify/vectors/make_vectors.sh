#!/bin/sh
# Makes the PE attribute certificate of the certificate-table tests with
# OpenSSL, so that the record the verifier accepts comes from software other
# than ours:
#   signed-data.der              `openssl cms -sign -outform DER` (PKCS#7
#                                signed data, definite lengths) over a short
#                                text, under a throwaway self-signed RSA key
#   attribute-certificate.bin    the same in one WIN_CERTIFICATE record:
#                                dwLength (with the padding, little-endian),
#                                wRevision 0x0200, wCertificateType 2 (PKCS#7
#                                signed data), the DER, zero bytes up to the
#                                next 8-byte boundary
# The content is lengthened until the DER needs padding, so that the tests
# have padding bytes to spoil. The key lives in a temporary directory and is
# thrown away.
set -eu

out=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ossl() { openssl "$@" 2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }; }

ossl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/key.pem" -subj "/CN=attribute certificate vector" \
    -days 36500 -out "$tmp/cert.pem"

text="NVSignatureCheck attribute certificate"
while :; do
    printf '%s' "$text" > "$tmp/content"
    ossl cms -sign -binary -nodetach -md sha256 -in "$tmp/content" -signer "$tmp/cert.pem" \
        -inkey "$tmp/key.pem" -outform DER -out "$out/signed-data.der"
    size=$(wc -c < "$out/signed-data.der")
    [ $((size % 8)) -ne 0 ] && break
    text="$text."
done
rm -f "$tmp/key.pem"

padding=$(((8 - size % 8) % 8))
length=$((8 + size + padding))
le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
{ le32 "$length"; printf '00020200'; } | xxd -r -p > "$out/attribute-certificate.bin"
cat "$out/signed-data.der" >> "$out/attribute-certificate.bin"
head -c "$padding" /dev/zero >> "$out/attribute-certificate.bin"

openssl version > "$out/MADE_WITH"
