/*
 * Turns raw bytes, numbers and rows into text for output and messages. The functions are
 * independent of each other except for the encoding ones: PathToUtf8 hands bytes to ToUtf8, which
 * looks up code points and lets AppendUtf8 write them. The one state kept between calls is the
 * file name that CatalogueFileName builds on first use. A Table is filled row by row and measured
 * only when it is rendered.
 */
#include "text.h"

#include "base/ascii.h"
#include "catalogue/limits.h"
#include "catalogue/strings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qelvan {

// The static is built once, on the first call, so the returned reference stays valid for later
// calls.
const std::string& CatalogueFileName() {
    static const std::string name = [] {
        char text[qel::kPathSize];
        qel::CompiledTableString(qel::IDS_CONFIG_FILE, text, sizeof text);
        return std::string(text);
    }();
    return name;
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        c = qel::FoldAscii(c);
    return folded;
}

// The search is bounded by width, so a full field is never read past its end. Bytes after the
// first zero are dropped.
std::string FieldText(const char* field, std::size_t width) {
    const void* zero = std::memchr(field, '\0', width);
    std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : width;
    return std::string(field, n);
}

// to_chars ignores the locale and writes no terminator, so the string is built from the two
// pointers.
std::string FormatNumber(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Splits the scientific form into digits and exponent, builds a plain and an exponent spelling
// from them, and returns the shorter. 1000 gives digits "1" and point 4, so "1e3" wins over
// "1000".
std::string ShortestNumber(double value) {
    // Handled first because to_chars writes an infinity without an exponent, which the code below
    // needs.
    if (std::isinf(value)) return value > 0 ? "1e999" : "-1e999";  // read back as infinities
    // The shortest digits that round back, and where the decimal point goes:
    // value = 0.digits * 10^point.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    // Read from the text, not from value < 0, which is false for negative zero.
    const bool negative = text[0] == '-';
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    const std::string sign = negative ? "-" : "";
    if (digits == "0") return sign + "0";
    const int n = static_cast<int>(digits.size());
    // The scientific exponent counts from behind the first digit, so the point lies one further:
    // 1.5 is "1.5e+00", which gives point 1.
    const int point = std::stoi(text.substr(e + 1)) + 1;

    // Plain: "120", "1.5" or ".003"; a leading zero before the point is not
    // needed by the reader. Exponent: the digits as an integer, "12345678e15".
    std::string plain;
    if (point >= n)
        plain = digits + std::string(static_cast<std::size_t>(point - n), '0');
    else if (point > 0)
        plain = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                digits.substr(static_cast<std::size_t>(point));
    else
        plain = "." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    // The digits are taken as an integer here, so the exponent drops by their count: "15" with
    // point 1 becomes "15e-1". On equal length the plain form is returned.
    const std::string exponent = digits + "e" + std::to_string(point - n);
    return sign + (exponent.size() < plain.size() ? exponent : plain);
}

namespace {

// Writes one to three bytes, enough for code points below 0x10000, which is all that ToUtf8
// passes. 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Code page 1252 at 0x80..0x9F; the five undefined bytes map to the C1
// controls of the same value, as the system's conversion and the Python
// package do.
const std::uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string ToUtf8(const std::string& bytes) {
    std::string out;
    // The unsigned type matters: as a signed char, bytes from 0x80 up would be negative and miss
    // the table range. From 0xA0 up the byte is its own code point.
    for (unsigned char c : bytes) {
        if (c >= 0x80 && c < 0xA0)
            AppendUtf8(out, kCp1252High[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

#ifndef _WIN32
namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 when none starts
// there (overlong forms, surrogates and code points past U+10FFFF are not
// valid).
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at) {
    // The caller must pass a position inside the text, since the first byte is read unchecked.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    if (c < 0x80) return 1;
    std::size_t length;
    unsigned min;
    unsigned code;
    // The lead byte gives the length and its share of the code bits; min is the smallest code
    // point that needs that length.
    if ((c & 0xE0) == 0xC0) length = 2, min = 0x80, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) length = 3, min = 0x800, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) length = 4, min = 0x10000, code = c & 0x07;
    else return 0;
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // C0 80 decodes to 0, below its min of 0x80, and so is refused as overlong; ED A0 80 decodes
    // to the surrogate 0xD800.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace
#endif

std::string PathToUtf8(const std::string& path) {
#ifdef _WIN32
    return ToUtf8(path);
#else
    std::string out;
    out.reserve(path.size());
    for (std::size_t at = 0; at < path.size();) {
        if (const std::size_t n = Utf8SequenceAt(path, at)) {
            out.append(path, at, n);
            at += n;
        } else {
            // Only one byte is converted before trying again, so a broken sequence does not
            // swallow valid text after it: E9 41 becomes C3 A9 41.
            out += ToUtf8(path.substr(at, 1));
            ++at;
        }
    }
    return out;
#endif
}

bool HasControlByte(std::string_view text) {
    for (unsigned char c : text)
        if (IsControlByte(c)) return true;
    return false;
}

// A tab in the value comes out as \x09. Quotes and backslashes are left as they are, so the result
// is for reading, not for parsing back.
std::string Quoted(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "'";
    for (unsigned char c : value) {
        if (IsControlByte(c)) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

Table::Table(std::vector<std::string> header) : header_(std::move(header)) {}

void Table::Add(std::vector<std::string> row) {
    // Render indexes rows by header column, so each row gets exactly that many cells: missing ones
    // become empty and extra ones are dropped.
    row.resize(header_.size());
    rows_.push_back(std::move(row));
}

std::string Table::Render(bool withHeader) const {
    std::vector<std::size_t> width(header_.size());
    for (std::size_t c = 0; c < header_.size(); ++c) {
        // A header that is not printed must not widen its column. Widths count bytes.
        width[c] = withHeader ? header_[c].size() : 0;
        for (const auto& row : rows_)
            width[c] = std::max(width[c], row[c].size());
    }
    std::string out;
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) text += "  ";
            text += cells[c];
            // The width is at least that of the cell, so the subtraction cannot wrap. The last
            // column gets no padding.
            if (c + 1 < cells.size()) text.append(width[c] - cells[c].size(), ' ');
        }
        // Empty cells at the end of a row still leave padding and separators behind, which are cut
        // here.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out += text + "\n";
    };
    if (withHeader) line(header_);
    for (const auto& row : rows_)
        line(row);
    return out;
}

}  // namespace qelvan
