// The one place where a run decides names.
#pragma once

#include <string>
#include <string_view>

#include "engine/run_options.h"

namespace hankaku {

// The new name of an item named `name`, in `out`; false when the name stays
// as it is, and `out` is then unspecified. The new name may be longer or
// shorter than the old one.
bool DecideNewName(const RunOptions& options, std::u16string_view name, std::u16string& out);

// False where DecideNewName keeps `name` as it is; true where it gives it a
// new one, and, with --nfc, where only composing it could tell (see
// NameConversion::MayChange). Found in one read of the name, without a
// copy: the scan asks it of every file it lists, and keeps only those it
// holds for.
bool MayGetNewName(const RunOptions& options, std::u16string_view name);

}  // namespace hankaku
