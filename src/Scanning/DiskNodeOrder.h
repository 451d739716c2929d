#pragma once
// The two orders in which lists of nodes are shown: by size, largest first, and by name as a
// person expects it (NameCollation::Collator). Ties fall back on the nodes' paths in the plain
// order (NameCollation::comparePlain: code points after canonical composition, case-sensitive),
// and nodes equal in that too keep their order. Name keys are made once per node, not once per
// comparison, on up to four threads for a long list; paths are read only to break ties. Each
// calling thread keeps the working memory of its last sort for the next one. Any thread.

#include <vector>

#include "Platform/NameCollation.h"
#include "Scanning/DiskNode.h"

namespace DiskNodeOrder {

// Larger bytes first (signed comparison); equal bytes by path.
void sortBySize(std::vector<DiskNodePtr>& nodes);

// By name under `collator`; names it finds equal by path.
void sortByName(std::vector<DiskNodePtr>& nodes, const NameCollation::Collator& collator);

}  // namespace DiskNodeOrder
