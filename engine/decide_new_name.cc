/*
 * Sends the naming decision and the scan's pre-check through the same choice: the run's own
 * conversion if set, which replaces the full-width one, not adds to it.
 */
#include "engine/decide_new_name.h"

#include "engine/convert_name.h"
#include "engine/name_conversion.h"

namespace hankaku {

bool DecideNewName(const RunOptions& options, std::u16string_view name, std::u16string& out) {
  if (options.conversion != nullptr) return options.conversion->Convert(name, out);
  return ConvertName(name, out);
}

// Must branch as DecideNewName does: a false for a name that function would change makes the scan
// drop the file.
bool MayGetNewName(const RunOptions& options, std::u16string_view name) {
  if (options.conversion != nullptr) return options.conversion->MayChange(name);
  return ConvertNameChanges(name);
}

}  // namespace hankaku
