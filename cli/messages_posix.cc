// Translate through gettext. The program's main sets the locale of its
// messages (LC_MESSAGES) from the environment; the catalog is bound here, on
// the first message, so that a program that never sets its locale (the unit
// tests) speaks English.
#include <libintl.h>

#include <cstdlib>

#include "cli/messages.h"

namespace hankaku {
namespace {

constexpr char kDomain[] = "hankaku";

// Where the catalogs are: the install's locale folder, or for the tests,
// which run the program before it is installed, HANKAKU_LOCALEDIR.
const char* LocaleFolder() {
  const char* for_tests = std::getenv("HANKAKU_LOCALEDIR");
  return for_tests != nullptr && for_tests[0] != '\0' ? for_tests : HANKAKU_LOCALEDIR;
}

bool BindCatalog() {
  bindtextdomain(kDomain, LocaleFolder());
  // The texts are UTF-8 whatever the locale's character set, as the
  // console writes them.
  bind_textdomain_codeset(kDomain, "UTF-8");
  return true;
}

}  // namespace

const char* Translate(const char* english) {
  // gettext's text for "" is the catalog's header.
  if (english[0] == '\0') return english;
  static const bool bound = BindCatalog();
  static_cast<void>(bound);
  return dgettext(kDomain, english);
}

}  // namespace hankaku
