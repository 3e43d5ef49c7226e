// Small text helpers that every component of the tool shares.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qelvan {

// The text of a fixed-width record field: its bytes up to the first zero or
// the whole width, since a full field has no terminator.
std::string FieldText(const char* field, std::size_t width);
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}

// A name with ASCII case folded as the library and its reader match names
// (qel::FoldAscii): names that match have the same folded text, so it serves
// as a set or map key.
std::string Folded(std::string_view name);

// The catalogue's file name ("receiver.ini"), from the library's string table.
const std::string& CatalogueFileName();

// The shortest decimal form that reads back as the same double ("0.16").
std::string FormatNumber(double value);

// The fewest characters that the library's number reader reads back as the
// same bits: ".3", "12345678e15", "-0", "1e999" for an infinity. A value
// written so is never longer than any text the reader took it from.
std::string ShortestNumber(double value);

// JSON wants UTF-8. Every byte is taken as Windows code page 1252, the code
// page the library serves, as the Python package reads it: the five bytes
// the code page leaves undefined stand for the C1 controls of the same
// value. Different bytes give different text.
std::string ToUtf8(const std::string& bytes);

// JSON text of a file's path, which is the file system's text rather than
// the catalogue's: on Windows the ANSI code page, as ToUtf8; elsewhere the
// bytes of a name, valid UTF-8 as they are and any other byte as ToUtf8
// reads it, so that every path gives valid JSON text.
std::string PathToUtf8(const std::string& path);

// A control byte (0x00-0x1F, 0x7F): no name a header or a message can
// carry as it is.
constexpr bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool HasControlByte(std::string_view text);

// Text for a message: the value in single quotes, control bytes shown as
// \xNN so that a finding stays on one line.
std::string Quoted(const std::string& value);

// A plain text table: columns as wide as their widest cell, two spaces
// apart, no trailing blanks.
class Table {
public:
    explicit Table(std::vector<std::string> header);
    void Add(std::vector<std::string> row);
    // The header line first, unless withHeader is false.
    std::string Render(bool withHeader = true) const;
    bool Empty() const { return rows_.empty(); }

private:
    std::vector<std::string> header_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace qelvan
