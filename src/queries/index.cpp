#include "queries/index.h"

namespace qel {

void BuildLookupIndex() noexcept {}
void ReleaseLookupIndex() noexcept {}

}  // namespace qel
