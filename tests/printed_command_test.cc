// The commands hankaku-cli prints for the user to run next, pasted into
// bash as they are: they must run on the folder of the run that printed
// them, whatever its name holds and wherever the shell is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/temp_tree.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

// Names that a shell reads as something else unless quoted with care, each
// beside a decoy it could be mistaken for.
const struct {
  const char* what;
  std::string name;
} kHostileNames[] = {
    {"a quote", "it's"},
    {"a newline", "nl\nx"},
    {"a tab", "tab\tx"},
    {"a backslash and n, not a newline", "nl\\nx"},
    {"a trailing backslash", "end\\"},
    {"a byte that is not UTF-8", "sjis\x95\xf1"},
    {"a bidirectional control", "rlo\u202etxt.exe"},
    {"shell expansions", "$HOME `id` $(id) * ~ \"q\" !"},
    {"a leading hyphen", "-x"},
};

std::string After(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  return at == std::string::npos ? std::string() : text.substr(at + marker.size());
}

TEST(PrintedCommandTest, TheUndoHintPastedIntoBashTakesBackTheRunOnItsFolder) {
  for (const auto& [what, name] : kHostileNames) {
    SCOPED_TRACE(what);
    TempTree tree;
    tree.Folder(name);
    tree.File(name + "/ｆ");
    tree.Folder("decoy");
    // FOLDER relative to the run's current folder; the hint names it whole.
    ChildSetup setup;
    setup.current_folder = tree.root();
    const CliResult run = RunCli({"--", name}, RunAs::kCaller, setup);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = SplitLines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;  // nothing in the hint breaks the line
    const std::string hint = After(lines[0], "; undo: ");
    ASSERT_TRUE(hint.starts_with("hankaku-cli --undo ")) << lines[0];
    EXPECT_EQ(tree.Items(), Sorted({"decoy/", name + "/", name + "/f"}));

    const CliResult undo = RunPasted(hint);
    EXPECT_EQ(undo.status, 0) << hint << "\n" << undo.err;
    EXPECT_EQ(undo.err, "hankaku-cli: 1 restored, 0 not restored\n") << hint;
    EXPECT_EQ(tree.Items(), Sorted({"decoy/", name + "/", name + "/ｆ"}));
  }
}

}  // namespace
}  // namespace hankaku
