// What every command takes and gives, whichever component runs it: the
// streams it writes to, the JSON switch, the exit statuses and the one-line
// error. Each command writes its answer to out (text, or one JSON document),
// errors and warnings to err, one line each, and returns the exit status.
#pragma once

#include <ostream>
#include <string>

namespace qelvan {

// Exit statuses: those of a receiver lookup mirror the library's answer.
constexpr int kExitFound = 0;     // found; check: no findings
constexpr int kExitNotFound = 1;  // not found, or nothing to show; check: findings
constexpr int kExitError = 2;     // usage or file error
constexpr int kExitDisabled = 3;  // found, but the receiver is not enabled

struct Context {
    std::ostream& out;
    std::ostream& err;
    bool json = false;
};

// Writes "qelvan: message" to err and returns kExitError.
inline int Fail(const Context& ctx, const std::string& message) {
    ctx.err << "qelvan: " << message << "\n";
    return kExitError;
}

}  // namespace qelvan
