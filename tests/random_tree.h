// Seeded random trees in the in-memory file system, for comparing runs and
// undos on several threads with the same on one.
#pragma once

#include "tests/fake_file_system.h"

namespace hankaku {

// A random tree beneath /R: most folders narrow, some wide, one chain deep,
// a few links, and a share of items whose renames or listings fail.
void MakeRandomTree(FakeFileSystem& fs, unsigned seed);

}  // namespace hankaku
