// What hankaku-cli --version prints, on Linux and Windows alike: the
// version of project() in CMakeLists.txt (HANKAKU_PROJECT_VERSION, defined
// by the test's target), then copyright and licence as GNU tools print them.
#pragma once

namespace hankaku {

inline constexpr char kExpectedVersion[] =
    "hankaku-cli " HANKAKU_PROJECT_VERSION
    "\n"
    "Copyright (C) 2026 The hankaku developers.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace hankaku
