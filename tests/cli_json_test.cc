// hankaku-cli --json end to end on a tree with the names that break naive
// output (quotes, backslashes, line ends, control characters, bytes that
// are not UTF-8, renamed folders within renamed folders), read back with
// Python's JSON parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli_process.h"

namespace hankaku {
namespace {

// What tests/check_json_lines.py says of the outputs in `files`.
std::string Checked(const std::vector<std::string>& files) {
  std::string command = "python3 '" HANKAKU_JSON_CHECK "'";
  for (const std::string& file : files) command += " '" + file + "'";
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "python3 did not start";
  std::string said;
  char buffer[4096];
  for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, read);
  pclose(pipe);
  return said;
}

class CliJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Folder("Ｑ\"ｕｏｔｅ");
    tree_.Folder("Ｑ\"ｕｏｔｅ/ｂａｃｋ\\ｓｌａｓｈ");
    tree_.File("Ｑ\"ｕｏｔｅ/ｂａｃｋ\\ｓｌａｓｈ/ｎｅｗ\nｌｉｎｅ");
    tree_.File("Ｑ\"ｕｏｔｅ/ｂａｃｋ\\ｓｌａｓｈ/\x01ｃｔｌ\x1f\x7f");
    tree_.File("Ｑ\"ｕｏｔｅ/ｂａｃｋ\\ｓｌａｓｈ/ｘ\xff\xfe");
    tree_.File("Ｑ\"ｕｏｔｅ/ｃ");  // taken, in a folder that is renamed
    tree_.File("Ｑ\"ｕｏｔｅ/c");
    tree_.Folder("ｂｙｔｅｓ\x80");
    tree_.Folder("ｂｙｔｅｓ\x80/Ｆ");
    tree_.File("ｂｙｔｅｓ\x80/Ｆ/\xe2\x80\xae\xef\xbd\x94ｘｔ");  // U+202E
    tree_.Folder("keep\t");
    tree_.Folder("keep\t/Ｄ");
    tree_.Folder("keep\t/Ｄ/ｅ");
    tree_.File("keep\t/Ｄ/ｅ/ｆ");
    tree_.File("ａ");  // taken, at the top
    tree_.File("a");
  }

  // Runs hankaku-cli --json with `options`, its output kept in `name`.
  CliResult RunJson(const std::string& name, std::vector<std::string> options) {
    options.insert(options.begin(), "--json");
    options.push_back(tree_.root());
    const CliResult result = RunCli(options);
    std::ofstream(outputs_.Path(name), std::ios::binary) << result.out;
    return result;
  }

  std::string Output(const std::string& name) { return outputs_.Path(name); }

  TempTree tree_;
  TempTree outputs_;
};

TEST_F(CliJsonTest, EveryLineParsesAndEveryFinalPathExistsAfterTheRunAndTheUndo) {
  const CliResult dry = RunJson("dry", {"--dry-run"});
  const CliResult run = RunJson("run", {"-j", "3"});
  EXPECT_EQ(run.status, 1);  // the two names taken
  EXPECT_EQ(Checked({Output("run")}), "ok\n") << run.out;
  // The dry run foresees every line but the summary's.
  const std::vector<std::string> dry_lines = SplitLines(dry.out), run_lines = SplitLines(run.out);
  ASSERT_EQ(dry_lines.size(), run_lines.size());
  ASSERT_GT(run_lines.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(dry_lines.begin(), dry_lines.end() - 1),
            std::vector<std::string>(run_lines.begin(), run_lines.end() - 1));
  EXPECT_EQ(run_lines.back(),
            "{\"type\":\"summary\",\"dry_run\":false,\"renamed\":11,\"failed\":2,\"skipped\":0,"
            "\"ended\":\"completed\",\"undo\":\"hankaku-cli --undo '" +
                tree_.root() + "'\"}");
  // A file whose folders are renamed after it, and one that failed in a
  // folder renamed after it.
  const std::string root = tree_.root();
  EXPECT_NE(run.out.find("{\"type\":\"item\",\"status\":\"renamed\",\"path\":\"" + root +
                         "/Ｑ\\\"ｕｏｔｅ/ｂａｃｋ\\\\ｓｌａｓｈ/ｎｅｗ\\nｌｉｎｅ\",\"final\":\"" +
                         root + "/Q\\\"uote/back\\\\slash/new\\nline\"}\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("{\"type\":\"item\",\"status\":\"failed\",\"path\":\"" + root +
                         "/Ｑ\\\"ｕｏｔｅ/ｃ\",\"final\":\"" + root +
                         "/Q\\\"uote/ｃ\",\"reason\":\"already exists\"}\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("\"final\":\"" + root + "/keep\\t/D/e/f\"}"), std::string::npos);

  const CliResult undo = RunJson("undo", {"--undo"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(Checked({Output("run"), Output("undo")}), "ok\n") << undo.out;
  EXPECT_TRUE(undo.out.ends_with(
      "{\"type\":\"summary\",\"dry_run\":false,\"restored\":11,\"not_restored\":0}\n"));
}

// Standard error says what it says without --json; standard output holds
// the JSON alone.
TEST_F(CliJsonTest, StandardErrorIsAsWithoutJson) {
  TempTree twin;
  twin.File("ａ");
  twin.File("a");
  const CliResult plain = RunCliOn(twin, {"--dry-run"});
  const CliResult json = RunCliOn(twin, {"--dry-run", "--json"});
  EXPECT_EQ(json.err, plain.err);
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(json.out,
            "{\"type\":\"item\",\"status\":\"failed\",\"path\":\"R/ａ\",\"final\":\"R/ａ\","
            "\"reason\":\"already exists\"}\n"
            "{\"type\":\"summary\",\"dry_run\":true,\"renamed\":0,\"failed\":1,\"skipped\":0,"
            "\"ended\":\"completed\",\"undo\":null}\n");
}

}  // namespace
}  // namespace hankaku
