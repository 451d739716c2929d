#include "Platform/Sha256.h"

#include <openssl/evp.h>

#include <openssl/crypto.h>

#include <stdexcept>

namespace {

// OpenSSL initialises itself on first use and, when that happens on a thread other than the
// main one, keeps per-thread state it never frees. Initialising while the program starts puts
// that state on the main thread, where OpenSSL's own exit handler releases it.
const bool initialised = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1;

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    if (!context_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 unavailable");
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Sha256::update(const void* data, size_t size) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data, size);
}

std::array<uint8_t, 32> Sha256::finish() {
    std::array<uint8_t, 32> out{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), out.data(), &length);
    return out;
}

std::string Sha256::finishHex() {
    static const char digits[] = "0123456789abcdef";
    auto digest = finish();
    std::string out;
    out.reserve(64);
    for (uint8_t b : digest) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.finishHex();
}
