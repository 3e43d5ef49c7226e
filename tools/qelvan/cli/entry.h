/* The qelvan command line run in process: the one entry point of the tool,
 * which its program and the Python package call alike. Plain C. */
#ifndef QELVAN_CLI_ENTRY_H
#define QELVAN_CLI_ENTRY_H

#include <stddef.h>

#if defined(_WIN32) || !defined(__GNUC__)
#define QELVAN_TOOL_API
#else
#define QELVAN_TOOL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Receives a piece of what a command writes, in the order written. */
typedef void (*qelvan_sink)(void* context, const char* bytes, size_t size);

/* Runs the command line argv[0..argc-1] (argv[0] the program's name) as the
 * qelvan program does: what it writes to standard output goes to out, what
 * it writes to standard error to err, each piece as it is written, with
 * context; "-" reads the process's standard input. Returns the exit status;
 * *refused (when not null) is 1 when the line was refused before any
 * command ran (an unknown command or option, a value out of range), else 0.
 * Throws nothing. */
QELVAN_TOOL_API int qelvan_run(int argc, const char* const* argv, qelvan_sink out, qelvan_sink err,
                               void* context, int* refused)
#ifdef __cplusplus
    noexcept
#endif
    ;

#ifdef __cplusplus
}
#endif

#endif
