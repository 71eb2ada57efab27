#include "sha256.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace dosdeck {
namespace {

std::span<const uint8_t> bytes_of(std::string_view text)
{
    return { reinterpret_cast<const uint8_t*>(text.data()), text.size() };
}

// Every digest is taken by both: the build's quickest (the system's library
// natively) and our own, which the browser uses.
struct Implementation {
    std::string_view name;
    std::string (*hex)(std::span<const uint8_t>);
};
constexpr Implementation kImplementations[] = {
    { "quickest", sha256_hex },
    { "portable", portable_sha256_hex },
};

struct Vector {
    std::string_view message;
    std::string_view digest;
};

// The examples published with the standard and NIST's byte-oriented vectors.
TEST(Sha256, MatchesThePublishedTestVectors)
{
    const Vector vectors[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1" },
    };
    for (const Implementation& implementation : kImplementations) {
        for (const Vector& v : vectors)
            EXPECT_EQ(implementation.hex(bytes_of(v.message)), v.digest)
                << implementation.name << ", message '" << v.message << "'";
    }
}

TEST(Sha256, MatchesTheMillionAVector)
{
    const std::vector<uint8_t> million(1'000'000, 'a');
    for (const Implementation& implementation : kImplementations)
        EXPECT_EQ(implementation.hex(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0")
            << implementation.name;
}

// Pieces that straddle block boundaries and the padding's edge (55, 56, 64 bytes).
TEST(Sha256, GivesTheSameDigestHoweverTheInputIsCut)
{
    std::vector<uint8_t> message(200);
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<uint8_t>(i * 7 + 3);
    for (size_t length : { 55u, 56u, 63u, 64u, 65u, 200u }) {
        std::span<const uint8_t> whole(message.data(), length);
        for (size_t cut : { size_t { 0 }, size_t { 1 }, length / 2, length }) {
            Sha256 pieces;
            pieces.update(whole.first(cut));
            pieces.update(whole.subspan(cut));
            Sha256 once;
            once.update(whole);
            EXPECT_EQ(pieces.finish(), once.finish()) << "length " << length << " cut at " << cut;
        }
    }
}

// The figure for a screen of colour numbers, checked against sha256sum.
TEST(Sha256, HashesAScreenOfColourNumbers)
{
    for (const Implementation& implementation : kImplementations) {
        std::vector<uint8_t> screen(640 * 480);
        EXPECT_EQ(implementation.hex(screen), "7818f5542a0404157573be6cffc0e0c8e68ce3c0f5d17d07ccdd9313fb700baf")
            << implementation.name;
        for (size_t i = 0; i < screen.size(); ++i)
            screen[i] = static_cast<uint8_t>(i % 16);
        EXPECT_EQ(implementation.hex(screen), "53b5497c5b3aebb6cb30b9e6ddbca3fea2a1b78b1d173ac86b0d12f55a0e00f2")
            << implementation.name;
    }
}

// Lengths round every block edge, of bytes that vary as screens do: the two
// agree on all of them.
TEST(Sha256, OurOwnAgreesWithTheLibraryOnEveryLength)
{
    std::vector<uint8_t> bytes(1100);
    uint32_t random = 2463534242;
    for (uint8_t& byte : bytes) {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        byte = static_cast<uint8_t>(random);
    }
    for (size_t length = 0; length <= bytes.size(); ++length) {
        const std::span<const uint8_t> message(bytes.data(), length);
        ASSERT_EQ(portable_sha256_hex(message), sha256_hex(message)) << "length " << length;
    }
}

}  // namespace
}  // namespace dosdeck
