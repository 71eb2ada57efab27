// The native build's screen hash: OpenSSL's SHA-256, which picks the CPU's
// SHA instructions where there are some (about seven times our own code).
#include "sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace dosdeck {

std::string sha256_hex(std::span<const uint8_t> bytes)
{
    Sha256Digest digest;
    unsigned int length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr)
        || length != digest.size())
        throw std::runtime_error("the crypto library's SHA-256 failed");
    return to_hex(digest);
}

}  // namespace dosdeck
