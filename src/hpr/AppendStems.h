#pragma once
// Stems read apart from the document they follow (a file read ahead, a part
// of a large file) join the stems read before them only where reading on
// would have given the same: one rule for both.

#include <cstddef>
#include <string>

#include "hpr/HprData.h"

// Why `part`'s stems may not follow `data`'s, empty when they may: no key
// that the same machine delivered before (the reader would pass over that
// stem), no multi-tree bunch across the join (its stems count back).
std::string WhyStemsCannotFollow(const THprData& data, const THprData& part);

// Registers the part's stem keys in `data`, its stems placed from `base` on,
// and adds what the part passed over.
void AppendStemKeys(THprData& data, const THprData& part, size_t base);
