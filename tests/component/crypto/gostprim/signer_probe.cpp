// A program that does link the test signer (and libgcrypt's own signing
// call): the symbol check must find both in it.
#include "test_signer.h"

#include <gcrypt.h>

int main(int argc, char**)
{
    if (argc > 5)
    {
        const auto key = nvs::testsigner::SigningKey::generate("GOST2001-test");
        gcry_sexp_t sig = nullptr;
        gcry_pk_sign(&sig, nullptr, nullptr);
        return static_cast<int>(key.sign({1, 2, 3}).size());
    }
    return 0;
}
