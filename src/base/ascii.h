// How the library and its INI reader match names: ASCII letters fold to one
// case and every other byte, 128 and up included, stands for itself. The
// hash agrees with the comparison: names equal under EqualFolded hash alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qel {

// A-Z to a-z; every other byte unchanged.
constexpr char FoldAscii(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr unsigned char FoldAscii(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Whether the n bytes at a and at b are the same. Names are short: up to 16
// bytes are compared inline as two words that may overlap, instead of
// through a call.
inline bool SameBytes(const char* a, const char* b, std::size_t n) noexcept {
    if (n >= 8 && n <= 16) {
        std::uint64_t a0, b0, a1, b1;
        std::memcpy(&a0, a, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&a1, a + n - 8, 8);
        std::memcpy(&b1, b + n - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (n >= 4 && n < 8) {
        std::uint32_t a0, b0, a1, b1;
        std::memcpy(&a0, a, 4);
        std::memcpy(&b0, b, 4);
        std::memcpy(&a1, a + n - 4, 4);
        std::memcpy(&b1, b + n - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    return std::memcmp(a, b, n) == 0;
}

// True when a and b have the same length and match with ASCII case folded.
inline bool EqualFolded(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    // Names nearly always come in the same case.
    if (SameBytes(a.data(), b.data(), a.size())) return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

// The same for two terminated strings, without measuring them first.
inline bool EqualFolded(const char* a, const char* b) noexcept {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (FoldAscii(*a) != FoldAscii(*b)) return false;
    }
    return *a == *b;  // same length
}

// Each byte of x with A-Z folded to a-z, eight at a time: a byte below
// 0x80 is a capital when its value is at least 'A' and not above 'Z',
// which the high bit of its low seven bits plus an offset tells without a
// carry into the next byte.
constexpr std::uint64_t FoldAsciiWord(std::uint64_t x) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    const std::uint64_t low = x & ~kHighs;
    const std::uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
    const std::uint64_t aboveZ = low + (0x80 - 'Z' - 1) * kOnes;
    return x | ((atLeastA & ~aboveZ & ~x & kHighs) >> 2);
}

// A hash of the bytes with ASCII case folded, eight at a time, and their
// number.
inline std::uint32_t HashFolded(std::string_view s) noexcept {
    constexpr std::uint64_t kMultiplier = 0xBF58476D1CE4E5B9u;
    std::uint64_t h = 0x9E3779B97F4A7C15u ^ s.size();
    std::size_t i = 0;
    auto add = [&h](std::uint64_t word) {
        h = (h ^ FoldAsciiWord(word)) * kMultiplier;
        h ^= h >> 29;
    };
    for (; s.size() - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        add(word);
    }
    if (i < s.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, s.data() + i, s.size() - i);
        add(word);
    }
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// The same for a terminated string.
inline std::uint32_t HashFolded(const char* s) noexcept { return HashFolded(std::string_view(s)); }

// The finalizer of MurmurHash3: spreads every input bit over all 32 bits,
// for small integers and for FNV hashes whose low bits are weak when keys
// differ only in their last bytes.
constexpr std::uint32_t MixHash(std::uint32_t x) noexcept {
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

}  // namespace qel
