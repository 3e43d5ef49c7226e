// The limits of the catalogue and of the searches made in it, each written
// once: the loader, the queries, the lifecycle and the qelvan tool take them
// from here.
#pragma once

#include "qelvan32.h"

namespace qel {

// A read value: the loader reads every value into this many bytes, so at
// most 127 characters of it count.
constexpr int kValueSize = 128;

// Search keys: a receiver or manufacturer name is matched on at most 19
// characters, a name or alias on at most 39 (the field widths less one).
constexpr int kNameLimit = 20;
constexpr int kAliasLimit = 40;
static_assert(kNameLimit == sizeof ReceiverEntry{}.name &&
                  kNameLimit == sizeof ManufacturerEntry{}.name,
              "a name search key is as wide as a name field");
static_assert(kAliasLimit == sizeof AliasEntry{}.text, "an alias search key is as wide as its field");

// The configuration path, folder and file name: at most 127 characters.
constexpr int kPathSize = 128;

// The most entries a list holds (keys 0 to 32767).
constexpr int kMaxListEntries = 32768;

}  // namespace qel
