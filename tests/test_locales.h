// Locales for running hankaku-cli in another language than the tests'
// own, whatever locales the machine was set up with.
#pragma once

#include <string>

namespace hankaku {

// A folder for LOCPATH that holds ja_JP.UTF-8 and en_US.UTF-8, made once
// for the test process by localedef from the system's locale sources;
// throws std::runtime_error when they cannot be made.
const std::string& TestLocales();

}  // namespace hankaku
