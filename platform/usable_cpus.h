// How many processors this process may run on.
#pragma once

namespace hankaku {

// The processors of the process's affinity mask; at least 1.
unsigned UsableCpus();

}  // namespace hankaku
