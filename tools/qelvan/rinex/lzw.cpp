#include "rinex/lzw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qelvan {
namespace {

// The header: two magic bytes, then the widest code's bits (low 5 bits)
// and the block-mode flag, under which code 256 clears the table.
constexpr unsigned char kMagic0 = 0x1F, kMagic1 = 0x9D;
constexpr unsigned kBitsMask = 0x1F;
constexpr unsigned kBlockMode = 0x80;
constexpr unsigned kMinBits = 9, kMaxBits = 16;
constexpr unsigned kClear = 256;
constexpr unsigned kFirst = 257;  // the first code of a string in block mode
// Once the table is full, the ratio is checked after every this many bytes.
constexpr std::size_t kCheckGap = 10000;

const char* const kCorrupt = "the Unix compress (.Z) data is corrupt or truncated";

// Codes are written in groups of eight, each group as many bytes as a code
// has bits; when the width changes, or the table is cleared, the group
// being filled is padded out and the next starts with the new width.
class LzwSource : public ByteSource {
public:
    template <class T>
    explicit LzwSource(T from) : prefix_(1u << kMaxBits), suffix_(1u << kMaxBits), stack_(1u << kMaxBits) {
        Attach(std::move(from));
        for (unsigned c = 0; c < 256; ++c) suffix_[c] = static_cast<unsigned char>(c);
        stackPos_ = stack_.size();
    }

    // Reads the header; false with Error() set when it is unusable.
    bool Start() {
        unsigned char header[3];
        std::size_t got = 0;
        while (got < 3) {
            const long n = Pull(header + got, 3 - got);
            if (n < 0) return false;
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got < 3 || header[0] != kMagic0 || header[1] != kMagic1) {
            error_ = "the Unix compress (.Z) data is truncated (the file ends inside its header)";
            return false;
        }
        maxBits_ = header[2] & kBitsMask;
        blockMode_ = (header[2] & kBlockMode) != 0;
        if (maxBits_ < kMinBits || maxBits_ > kMaxBits) {
            error_ = std::string(kCorrupt) + " (its header asks for codes of " + std::to_string(maxBits_) +
                     " bits; compress writes 9 to 16)";
            return false;
        }
        maxMaxCode_ = 1u << maxBits_;
        freeEnt_ = blockMode_ ? kFirst : 256;
        bits_ = kMinBits;
        maxCode_ = bits_ == maxBits_ ? maxMaxCode_ : (1u << bits_) - 1;
        groupBytes_ = bits_;
        return true;
    }

    long Read(char* buffer, std::size_t size) override {
        if (failed_) return -1;
        std::size_t n = 0;
        while (n < size) {
            if (stackPos_ < stack_.size()) {
                const std::size_t take = std::min(size - n, stack_.size() - stackPos_);
                std::memcpy(buffer + n, &stack_[stackPos_], take);
                stackPos_ += take;
                n += take;
                continue;
            }
            if (ended_ || !Step()) break;
        }
        if (failed_) return -1;
        return static_cast<long>(n);
    }

private:
    void Attach(std::unique_ptr<ByteSource> raw) { raw_ = std::move(raw); }
    void Attach(std::string_view bytes) { bytes_ = bytes; }

    // Up to size bytes of the stream; -1 on a read error.
    long Pull(unsigned char* to, std::size_t size) {
        if (!raw_) {
            const std::size_t n = std::min(size, bytes_.size());
            std::memcpy(to, bytes_.data(), n);
            bytes_.remove_prefix(n);
            return static_cast<long>(n);
        }
        std::size_t got = 0;
        while (got < size) {
            if (inPos_ == inLen_) {
                const long n = raw_->Read(reinterpret_cast<char*>(in_), sizeof in_);
                if (n < 0) return Fail(raw_->Error());
                if (n == 0) break;
                inPos_ = 0;
                inLen_ = static_cast<std::size_t>(n);
            }
            const std::size_t take = std::min(size - got, inLen_ - inPos_);
            std::memcpy(to + got, in_ + inPos_, take);
            inPos_ += take;
            got += take;
        }
        return static_cast<long>(got);
    }

    long Fail(const std::string& message) {
        error_ = message;
        failed_ = true;
        return -1;
    }

    // The stream ends in the last group: more than a byte's padding left
    // after its last whole code means the file was cut inside a code.
    bool EndInGroup() {
        ended_ = true;
        if (groupBytes_ * 8 - groupCode_ * bits_ >= 8) {
            Fail(std::string(kCorrupt) + " (the file ends inside a code)");
            return false;
        }
        return true;
    }

    // The next code: true with *code set, false at the end or on an error.
    bool NextCode(unsigned* code) {
        while (groupCode_ == 8 || (groupCode_ + 1) * bits_ > groupBytes_ * 8) {
            if (lastGroup_) return EndInGroup() && false;
            const long n = Pull(group_, bits_);
            if (n < 0) return false;
            groupBytes_ = static_cast<unsigned>(n);
            groupCode_ = 0;
            lastGroup_ = groupBytes_ < bits_;
        }
        const unsigned bit = groupCode_ * bits_;
        std::uint32_t word = 0;
        for (unsigned i = 0; i < 3 && bit / 8 + i < groupBytes_; ++i) word |= std::uint32_t(group_[bit / 8 + i]) << (8 * i);
        *code = (word >> (bit % 8)) & ((1u << bits_) - 1);
        ++groupCode_;
        return true;
    }

    // The rest of the group is padding: the next code starts a group.
    bool EndGroup() {
        if (groupCode_ == 8) return true;
        if (lastGroup_) return EndInGroup();
        groupCode_ = 8;
        return true;
    }

    // Decodes one code onto the stack; false at the end or on an error.
    bool Step() {
        if (freeEnt_ > maxCode_) {
            if (!EndGroup()) return false;
            ++bits_;
            maxCode_ = bits_ == maxBits_ ? maxMaxCode_ : (1u << bits_) - 1;
            if (ended_) return false;
        }
        unsigned code = 0;
        if (!NextCode(&code)) {
            ended_ = true;
            return false;
        }
        if (!started_) {
            if (code >= 256) return Corrupt(code);
            started_ = true;
            oldCode_ = code;
            finChar_ = static_cast<unsigned char>(code);
            stack_[--stackPos_] = finChar_;
            return true;
        }
        if (code == kClear && blockMode_) {
            std::fill(prefix_.begin(), prefix_.end(), 0);
            freeEnt_ = kFirst - 1;
            if (!EndGroup()) return false;
            bits_ = kMinBits;
            maxCode_ = bits_ == maxBits_ ? maxMaxCode_ : (1u << bits_) - 1;
            return !ended_;
        }
        const unsigned inCode = code;
        if (code >= freeEnt_) {
            if (code > freeEnt_) return Corrupt(code);
            stack_[--stackPos_] = finChar_;  // the string just read, and its first byte again
            code = oldCode_;
        }
        while (code >= 256) {
            if (stackPos_ == 0) return Corrupt(inCode);
            stack_[--stackPos_] = suffix_[code];
            code = prefix_[code];
        }
        if (stackPos_ == 0) return Corrupt(inCode);
        finChar_ = suffix_[code];
        stack_[--stackPos_] = finChar_;
        if (freeEnt_ < maxMaxCode_) {
            prefix_[freeEnt_] = static_cast<std::uint16_t>(oldCode_);
            suffix_[freeEnt_] = finChar_;
            ++freeEnt_;
        }
        oldCode_ = inCode;
        return true;
    }

    bool Corrupt(unsigned code) {
        stackPos_ = stack_.size();
        Fail(std::string(kCorrupt) + " (code " + std::to_string(code) + " names no string yet)");
        return false;
    }

    std::unique_ptr<ByteSource> raw_;
    std::string_view bytes_;
    unsigned char in_[16384];
    std::size_t inPos_ = 0, inLen_ = 0;

    std::vector<std::uint16_t> prefix_;
    std::vector<unsigned char> suffix_;
    std::vector<unsigned char> stack_;  // a string's bytes, last first, read from stackPos_ on
    std::size_t stackPos_ = 0;

    unsigned char group_[kMaxBits];
    unsigned groupBytes_ = 0, groupCode_ = 8;
    bool lastGroup_ = false;

    unsigned maxBits_ = kMaxBits, bits_ = kMinBits, maxCode_ = 0, maxMaxCode_ = 0, freeEnt_ = 0;
    bool blockMode_ = true;
    bool started_ = false;
    unsigned oldCode_ = 0;
    unsigned char finChar_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

template <class T>
std::unique_ptr<ByteSource> Open(T from, std::string* error) {
    auto source = std::make_unique<LzwSource>(std::move(from));
    if (!source->Start()) {
        *error = source->Error();
        return nullptr;
    }
    return source;
}

// The codes, least significant bit first, in groups as LzwSource reads them.
class CodeWriter {
public:
    explicit CodeWriter(std::string* out) : out_(out) {}
    void Put(unsigned code, unsigned bits) {
        buffer_ |= std::uint64_t(code) << count_;
        count_ += bits;
        runBits_ += bits;
        while (count_ >= 8) {
            out_->push_back(static_cast<char>(buffer_ & 0xFF));
            buffer_ >>= 8;
            count_ -= 8;
        }
    }
    // Pads the group being filled with zero bits.
    void EndGroup(unsigned bits) {
        const std::size_t group = std::size_t(bits) * 8;
        std::size_t pad = (group - runBits_ % group) % group;
        for (; pad > 0; pad -= std::min<std::size_t>(pad, 8)) Put(0, static_cast<unsigned>(std::min<std::size_t>(pad, 8)));
        runBits_ = 0;
    }
    void Flush() {
        if (count_ > 0) out_->push_back(static_cast<char>(buffer_ & 0xFF));
        buffer_ = 0;
        count_ = 0;
    }
    std::size_t Bytes() const { return out_->size(); }

private:
    std::string* out_;
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;
    std::size_t runBits_ = 0;
};

// The strings of the table: (code of the prefix, next byte) to code, by
// open addressing; a slot holds key + 1, 0 when free.
class StringTable {
public:
    StringTable() : keys_(kSlots), codes_(kSlots) {}
    void Clear() { std::fill(keys_.begin(), keys_.end(), 0); }
    // The slot of the key: its code when keys_[slot] is set, else where it goes.
    std::size_t Find(std::uint32_t key) const {
        std::size_t slot = (key * 2654435761u) >> (32 - kSlotBits);
        while (keys_[slot] != 0 && keys_[slot] != key + 1) slot = (slot + 1) & (kSlots - 1);
        return slot;
    }
    bool Has(std::size_t slot) const { return keys_[slot] != 0; }
    unsigned Code(std::size_t slot) const { return codes_[slot]; }
    void Set(std::size_t slot, std::uint32_t key, unsigned code) {
        keys_[slot] = key + 1;
        codes_[slot] = static_cast<std::uint16_t>(code);
    }

private:
    static constexpr unsigned kSlotBits = 17;  // twice the codes there can be
    static constexpr std::size_t kSlots = std::size_t(1) << kSlotBits;
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint16_t> codes_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenLzwDecoder(std::unique_ptr<ByteSource> raw, std::string* error) {
    return Open(std::move(raw), error);
}

std::unique_ptr<ByteSource> OpenLzwDecoder(std::string_view bytes, std::string* error) {
    return Open(bytes, error);
}

std::string LzwCompress(std::string_view plain) {
    std::string out;
    out.reserve(plain.size() / 2 + 16);
    out += static_cast<char>(kMagic0);
    out += static_cast<char>(kMagic1);
    out += static_cast<char>(kBlockMode | kMaxBits);
    if (plain.empty()) return out;
    CodeWriter writer(&out);
    StringTable table;
    const unsigned maxMaxCode = 1u << kMaxBits;
    unsigned bits = kMinBits;
    unsigned freeEnt = kFirst;
    // The reader widens its codes one code later than its table grows.
    unsigned widenAt = (1u << bits) + 1;
    std::size_t checkpoint = kCheckGap;
    std::uint64_t ratio = 0;
    const auto emit = [&](unsigned code) {
        if (freeEnt >= widenAt && bits < kMaxBits) {
            writer.EndGroup(bits);
            ++bits;
            widenAt = bits < kMaxBits ? (1u << bits) + 1 : maxMaxCode;
        }
        writer.Put(code, bits);
    };
    unsigned ent = static_cast<unsigned char>(plain[0]);
    for (std::size_t i = 1; i < plain.size(); ++i) {
        const unsigned c = static_cast<unsigned char>(plain[i]);
        const std::uint32_t key = std::uint32_t(ent) << 8 | c;
        const std::size_t slot = table.Find(key);
        if (table.Has(slot)) {
            ent = table.Code(slot);
            continue;
        }
        emit(ent);
        if (freeEnt < maxMaxCode) {
            table.Set(slot, key, freeEnt++);
        } else if (i >= checkpoint) {
            // A full table: cleared when the ratio so far stops rising.
            checkpoint = i + kCheckGap;
            const std::uint64_t now = (std::uint64_t(i) << 8) / std::max<std::size_t>(writer.Bytes(), 1);
            if (now > ratio) {
                ratio = now;
            } else {
                ratio = 0;
                writer.Put(kClear, bits);
                writer.EndGroup(bits);
                table.Clear();
                bits = kMinBits;
                widenAt = (1u << bits) + 1;
                freeEnt = kFirst;
            }
        }
        ent = c;
    }
    emit(ent);
    writer.Flush();
    return out;
}

}  // namespace qelvan
