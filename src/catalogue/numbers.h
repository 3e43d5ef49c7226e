// The number reader for list values such as "0.16;1.4;0.01".
#pragma once

#include <cstddef>

namespace qel {

// Converts the longest prefix of the token (len bytes) of the form
// [blanks][sign]digits[.digits][(e|E|d|D)[sign]digits]; no digit gives 0.0.
// "." is the decimal point whatever the locale, and the result is correctly
// rounded, so every build reads the same bits from the same text. Too large
// a value gives an infinity of the token's sign.
// used, when given, receives the length of that prefix (0 when it has no
// digit).
double ReadNumber(const char* token, std::size_t len, std::size_t* used = nullptr);

// The next token of a list value from p on: skips the separators before it
// and sets start and len. False, with p at the terminator, when no token is
// left.
bool NextNumberToken(const char*& p, const char*& start, std::size_t& len);

// Splits value at ';' as strtok does (runs of separators count as one, no
// empty token) and stores the first `limit` numbers in slots[0], slots[1],
// ... Slots beyond the last token keep their value. Returns the number of
// tokens stored.
int SplitNumbers(const char* value, double* slots, int limit);
// The same for a value whose length is known.
int SplitNumbers(const char* value, std::size_t length, double* slots, int limit);

}  // namespace qel
