// The edit commands: alias add and remove, maker add, add, enable and disable. Each
// reads the catalogue at file, makes its edit, has the library's loader
// verify it, and writes it through the checked write path (with dry run: a
// unified diff, nothing written). Exit 0 when the file was (or would be)
// changed, 1 when there was nothing to change, 2 when refused or on error.
#pragma once

#include "command.h"
#include "edit/edits.h"

#include <functional>
#include <string>

namespace qelvan {

// Why the file at path must not be replaced by an edit, or "": a file
// marked read-only (no write permission for anyone: its mode, not the
// caller's rights, so that it holds for an administrator too).
std::string ReadOnlyProblem(const std::string& path);

// Runs make over the file's bytes, locked against other edits, and writes
// what it gives when the library reads it as the edit expects and the file
// did not change meanwhile.
int RunEdit(const Context& ctx, const std::string& file, bool dryRun,
            const std::function<Edit(const std::string& bytes)>& make);

}  // namespace qelvan
