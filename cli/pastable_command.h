// Commands the tool prints for the user to run next (the undo hint, how to
// finish an interrupted run), written so that pasted into a shell they run
// on the very folder meant, whatever its name holds.
#pragma once

#include <string>
#include <string_view>

namespace hankaku {

// `folder` as one word of a POSIX shell (bash, dash, zsh): printable text in
// single quotes, a quote as '\'', and the characters that are shown as
// escapes, lone surrogates (bytes that are not UTF-8) among them, as their
// bytes in $'...' (\n, \t, \r, \xHH), which bash, zsh and ksh read and
// which no terminal acts on. Holds only printable characters.
std::u16string PosixShellWord(std::u16string_view folder);

// `folder` as one word for cmd.exe, read back by the C runtime's argument
// splitting: in double quotes, the backslashes before the closing quote
// doubled ("S:\\" is S:\, where "S:\" would be S:), and each % outside them
// ("100"%"x"), as cmd expands %NAME% even in quotes.
std::u16string CmdWord(std::u16string_view folder);

// `folder` as one word for PowerShell: in single quotes, inside which only
// the quote characters (' and its typographic forms) are special, doubled.
std::u16string PowerShellWord(std::u16string_view folder);

// "hankaku-cli OPTIONS FOLDER" for the shells of the platform whose paths
// use `separator`, the options (ASCII words, space separated, possibly none)
// as they are: for a POSIX shell; or, on Windows, one command that cmd and
// PowerShell read alike, or when the folder holds what one of them would
// expand (%; $, `, typographic double quotes), the command for each, named.
std::u16string PastableCommand(std::u16string_view options, std::u16string_view folder,
                               char16_t separator);

}  // namespace hankaku
