#include "runner.h"

namespace qeltool {

std::filesystem::path SampleFolder() { return ProgramFolder() / "tool-data" / "sample"; }

}  // namespace qeltool
