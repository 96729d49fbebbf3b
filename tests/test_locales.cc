/*
 * Runs localedef on the first call, into a temporary folder that static storage keeps until the
 * process exits normally.
 */
#include "tests/test_locales.h"

#include <cstdlib>
#include <stdexcept>

#include "tests/temp_tree.h"

namespace hankaku {

const std::string& TestLocales() {
  static const TempTree folder;
  // A throw leaves `made` uninitialized, so the next call runs localedef again, into the same
  // folder.
  static const bool made = [] {
    for (const char* locale : {"ja_JP", "en_US"}) {
      const std::string command = std::string("localedef --quiet -i ") + locale + " -f UTF-8 '" +
                                  folder.root() + "/" + locale + ".UTF-8'";
      if (std::system(command.c_str()) != 0) {
        throw std::runtime_error(command + " failed: is the package locales installed?");
      }
    }
    return true;
  }();
  static_cast<void>(made);
  return folder.root();
}

}  // namespace hankaku
