// How the library and its INI reader match names: ASCII letters fold to one
// case and every other byte, 128 and up included, stands for itself. The
// hash agrees with the comparison: names equal under EqualFolded hash alike.
#pragma once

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

// True when a and b have the same length and match with ASCII case folded.
inline bool EqualFolded(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    // Names nearly always come in the same case.
    if (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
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

// FNV-1a over the bytes with ASCII case folded.
inline std::uint32_t HashFolded(std::string_view s) noexcept {
    std::uint32_t h = 2166136261u;
    for (char c : s) {
        h ^= static_cast<unsigned char>(FoldAscii(c));
        h *= 16777619u;
    }
    return h;
}

// The same for a terminated string.
inline std::uint32_t HashFolded(const char* s) noexcept {
    std::uint32_t h = 2166136261u;
    for (; *s != '\0'; ++s) {
        h ^= static_cast<unsigned char>(FoldAscii(*s));
        h *= 16777619u;
    }
    return h;
}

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
