// The native build's screen hash: OpenSSL's SHA-256, which picks the CPU's
// SHA instructions where there are some (about seven times our own code).
#include "sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace dosdeck {

// Hashes in a single call; a digest length other than 32 counts as a failure just as a zero return
// does.
std::string sha256_hex(std::span<const uint8_t> bytes)
{
    Sha256Digest digest;
    unsigned int length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr)
        || length != digest.size())
        throw std::runtime_error("the crypto library's SHA-256 failed");
    return to_hex(digest);
}

// Owns one library context. Copy construction and assignment are deleted because two States
// holding the same pointer would both free it; copy duplicates the running digest instead.
struct Sha256Stream::State {
    State() : context(EVP_MD_CTX_new())
    {
        if (!context || !EVP_DigestInit_ex(context, EVP_sha256(), nullptr))
            throw std::runtime_error("the crypto library's SHA-256 failed");
    }
    ~State() { EVP_MD_CTX_free(context); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void copy(const State& other)
    {
        if (!EVP_MD_CTX_copy_ex(context, other.context))
            throw std::runtime_error("the crypto library's SHA-256 failed");
    }

    EVP_MD_CTX* context;
};

Sha256Stream::Sha256Stream() : m_state(std::make_unique<State>()) {}
Sha256Stream::~Sha256Stream() = default;

// The new State gets its own context first, and copy then replaces its fresh start with the
// other's progress, so the two streams go on independently.
Sha256Stream::Sha256Stream(const Sha256Stream& other) : m_state(std::make_unique<State>())
{
    m_state->copy(*other.m_state);
}

Sha256Stream& Sha256Stream::operator=(const Sha256Stream& other)
{
    if (this != &other)
        m_state->copy(*other.m_state);
    return *this;
}

void Sha256Stream::update(std::span<const uint8_t> bytes)
{
    if (!EVP_DigestUpdate(m_state->context, bytes.data(), bytes.size()))
        throw std::runtime_error("the crypto library's SHA-256 failed");
}

std::string Sha256Stream::hex() const
{
    // A finalised context takes no further updates, so the work is done on a duplicate: after
    // update of "a", hex(), then update of "b", the next hex() gives the digest of "ab".
    State rest;
    rest.copy(*m_state);
    Sha256Digest digest;
    unsigned int length = 0;
    if (!EVP_DigestFinal_ex(rest.context, digest.data(), &length) || length != digest.size())
        throw std::runtime_error("the crypto library's SHA-256 failed");
    return to_hex(digest);
}

}  // namespace dosdeck
