#include "core/summary.h"

#include "core/protocol.h"
#include "core/source.h"

namespace seqlens {

void writeSummary(CMidiSource&, LineWriter&) {
    // The summary lines arrive with their own change.
}

}  // namespace seqlens
