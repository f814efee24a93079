#pragma once

// The published examples of GOST R 34.10-2012, appendix A (RFC 7091, section
// 7); example 1 is also the example of GOST R 34.10-2001 (RFC 5832). Numbers
// are big-endian hexadecimal, as the standard prints them. Shared by the
// tests of the primitives component and of the test-only signer.

namespace gost_examples
{

struct Example
{
    const char* curve;  // libgcrypt's name of the standard's test curve
    const char* d;      // private key
    const char* qx;     // public key
    const char* qy;
    const char* e;  // digest as a number
    const char* k;  // nonce
    const char* r;  // signature
    const char* s;
};

inline const Example kR3410Examples[] = {
    {"GOST2001-test", "7a929ade789bb9be10ed359dd39a72c11b60961f49397eee1d19ce9891ec3b28",
     "7f2b49e270db6d90d8595bec458b50c58585ba1d4e9b788f6689dbd8e56fd80b",
     "26f1b489d6701dd185c8413a977b3cbbaf64d1c593d26627dffb101a87ff77da",
     "2dfbc1b372d89a1188c09c52e0eec61fce52032ab1022e8e67ece6672b043ee5",
     "77105c9b20bcd3122823c8cf6fcc7b956de33814e95b7fe64fed924594dceab3",
     "41aa28d2f1ab148280cd9ed56feda41974053554a42767b83ad043fd39dc0493",
     "01456c64ba4642a1653c235a98a60249bcd6d3f746b631df928014f6c5bf9c40"},
    {"GOST2012-512-test",
     "0ba6048aadae241ba40936d47756d7c93091a0e8514669700ee7508e508b1020"
     "72e8123b2200a0563322dad2827e2714a2636b7bfd18aadfc62967821fa18dd4",
     "115dc5bc96760c7b48598d8ab9e740d4c4a85a65be33c1815b5c320c854621dd"
     "5a515856d13314af69bc5b924c8b4ddff75c45415c1d9dd9dd33612cd530efe1",
     "37c7c90cd40b0f5621dc3ac1b751cfa0e2634fa0503b3d52639f5d7fb72afd61"
     "ea199441d943ffe7f0c70a2759a3cdb84c114e1f9339fdf27f35eca93677beec",
     "3754f3cfacc9e0615c4f4a7c4d8dab531b09b6f9c170c533a71d147035b0c591"
     "7184ee536593f4414339976c647c5d5a407adedb1d560c4fc6777d2972075b8c",
     "0359e7f4b1410feacc570456c6801496946312120b39d019d455986e364f3658"
     "86748ed7a44b3e794434006011842286212273a6d14cf70ea3af71bb1ae679f1",
     "2f86fa60a081091a23dd795e1e3c689ee512a3c82ee0dcc2643c78eea8fcacd3"
     "5492558486b20f1c9ec197c90699850260c93bcbcd9c5c3317e19344e173ae36",
     "1081b394696ffe8e6585e7a9362d26b6325f56778aadbc081c0bfbe933d52ff5"
     "823ce288e8c4f362526080df7f70ce406a6eeb1f56919cb92a9853bde73e5b4a"},
};

}  // namespace gost_examples
