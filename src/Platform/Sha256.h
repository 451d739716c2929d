#pragma once
// SHA-256 over bytes (OpenSSL EVP). `Sha256` hashes incrementally; `sha256Hex` in one call.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    // The digest; the object may not be updated afterwards.
    std::array<uint8_t, 32> finish();
    // Lower-case hexadecimal digest.
    std::string finishHex();

private:
    void* context_;
};

std::string sha256Hex(std::string_view bytes);
