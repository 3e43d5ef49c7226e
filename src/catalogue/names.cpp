/*
 * Turns names into comparison keys and finds manufacturers by them. The by-name lookup builds its
 * key in a stack buffer and hands it to the by-key walk, so both match alike. Keys keep their
 * letter case, since folding happens in NamesEqual.
 */
#include "catalogue/names.h"

#include "catalogue/records.h"

#include <cstring>

namespace qel {

char* StripWhitespace(char* text) {
    // The write position never passes the read position, so no unread byte is overwritten.
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (!IsNameBlank(static_cast<unsigned char>(*in))) *out++ = *in;
    }
    *out = '\0';
    return text;
}

void MakeFieldKey(const char* field, std::size_t width, char* key) {
    std::size_t k = 0;
    for (std::size_t n = 0; n < width && field[n] != '\0'; ++n) {
        if (!IsNameBlank(static_cast<unsigned char>(field[n]))) key[k++] = field[n];
    }
    key[k] = '\0';
}

char* MakeSearchKey(const char* text, int limit, char* buffer) {
    int n = 0;
    while (n < limit && text[n] != '\0') {
        buffer[n] = text[n];
        ++n;
    }
    std::memset(buffer + n, 0, static_cast<std::size_t>(limit - n));
    // The cut comes before stripping: with limit 4, "AB CD" is copied as "AB C", cut to "AB " and
    // becomes "AB".
    buffer[limit - 1] = '\0';
    return StripWhitespace(buffer);
}

const ManufacturerNode* FindManufacturerByName(const ManufacturerNode* list, const char* name) {
    char key[kNameLimit];
    return FindManufacturerByKey(list, MakeSearchKey(name, kNameLimit, key));
}

const ManufacturerNode* FindManufacturerByKey(const ManufacturerNode* list, const char* key) {
    for (const ManufacturerNode* m = list; m != nullptr; m = m->next) {
        if (NamesEqual(m->key, key)) return m;
    }
    return nullptr;
}

void CopyCut(char* field, const char* value, std::size_t cut) {
    std::size_t n = 0;
    while (n < cut && value[n] != '\0') {
        field[n] = value[n];
        ++n;
    }
    // A value of cut bytes or more leaves no terminator.
    std::memset(field + n, 0, cut - n);
}

}  // namespace qel
