// A tree for the path limits of the Windows programs: near the root one
// item to convert, and in two chains of folders whose deepest paths pass
// MAX_PATH (300 units) and 1,000 units (1,100) a file and a folder with a
// file to convert.
#pragma once

#include <string>
#include <vector>

#include "tests/win32_temp_tree.h"

namespace hankaku {

struct LongPathTree {
  // The two deep folders, relative to the root.
  std::string past_max_path;
  std::string past_1000;
  // The relative paths a complete run prints, in its order.
  std::vector<std::string> converted;
};

LongPathTree MakeLongPathTree(const Win32TempTree& tree);

}  // namespace hankaku
