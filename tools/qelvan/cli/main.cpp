// qelvan: queries the QELVAN32 receiver catalogue and checks receiver.ini
// files. The program is its command line (qelvan_run) over the process's
// standard output and error.
#include "cli/entry.h"

#include <cstdio>

namespace {

void Write(void* stream, const char* bytes, size_t size) {
    std::fwrite(bytes, 1, size, static_cast<std::FILE*>(stream));
}

// Standard error is unbuffered: each line of it comes when it is written.
void WriteError(void*, const char* bytes, size_t size) { Write(stderr, bytes, size); }

}  // namespace

int main(int argc, char** argv) {
    return qelvan_run(argc, argv, Write, WriteError, stdout, nullptr);
}
