// The messages of the command-line tool in the user's language. Every text
// a person reads is written in English in the source, marked with Translate
// (or N_ where it sits in a table), and looked up in the catalog made from
// po/<language>.po: through gettext on POSIX systems, in a catalog built
// into the program on Windows. po/update.sh extracts the marked texts.
#pragma once

namespace hankaku {

// The text for the user's language, in UTF-8; `english` itself when the
// language is English or the catalog has no text for it. The result lives
// as long as the program.
const char* Translate(const char* english);

}  // namespace hankaku

// Marks a text in a table for the catalog; it is translated where it is
// used, with Translate.
#define N_(text) text
