// Name keys: how the library matches names. A key is the text with every
// whitespace byte (8 to 13 and 32; never a byte from 128 up) removed, and
// two keys are equal when they match with ASCII letters folded to one case.
#pragma once

#include "base/ascii.h"
#include "catalogue/limits.h"

#include <cstddef>

namespace qel {

struct ManufacturerNode;

inline bool IsNameBlank(unsigned char c) { return c == 32 || (c >= 8 && c <= 13); }

// Deletes whitespace in place; returns text.
char* StripWhitespace(char* text);

// The key of a fixed-width field: its bytes up to the first zero or the
// full width, whitespace removed, into key (width + 1 bytes).
void MakeFieldKey(const char* field, std::size_t width, char* key);

// Two keys are equal when they match with ASCII case folded.
inline bool NamesEqual(const char* a, const char* b) { return EqualFolded(a, b); }

// Copies at most limit bytes of text into buffer (limit bytes) with zero
// fill, forces the last byte to zero and strips whitespace. Reads no more
// than limit bytes of text, so text need not be terminated within them.
char* MakeSearchKey(const char* text, int limit, char* buffer);

// The first manufacturer of list whose key equals the search key of name.
const ManufacturerNode* FindManufacturerByName(const ManufacturerNode* list, const char* name);
// The first manufacturer of list whose key equals key, a search key already
// made.
const ManufacturerNode* FindManufacturerByKey(const ManufacturerNode* list, const char* key);

// A bounded copy with zero fill: at most cut bytes of value, the rest of
// the cut zero; bytes of the field beyond the cut are not touched.
void CopyCut(char* field, const char* value, std::size_t cut);

}  // namespace qel
