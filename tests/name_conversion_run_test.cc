// Runs with a NameConversion, whose new names may be shorter or longer than
// the old ones, on the in-memory file system.
#include <gtest/gtest.h>

#include <string>

#include "engine/dry_run_file_system.h"
#include "engine/name_conversion.h"
#include "engine/run_conversion.h"
#include "tests/fake_file_system.h"
#include "tests/recording_reporter.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

// Composes as NFC does for one composition exclusion: U+0958 has no composed
// form and decomposes into two units, so names of it double.
class DecomposingNormalizer final : public Normalizer {
 public:
  bool Compose(std::u16string& text) const override {
    std::u16string out;
    for (const char16_t unit : text)
      out += unit == u'\u0958' ? u"\u0915\u093C" : std::u16string(1, unit);
    if (out == text) return false;
    text = out;
    return true;
  }
};

std::u16string Repeat(std::u16string_view unit, size_t times) {
  std::u16string text;
  for (size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// A grown name that would pass the name limit or the path limit is a failure
// with its reason, the same in a dry run and a real one, and is never cut.
TEST(GrownNameTest, NamesPastTheNameOrPathLimitFailWhole) {
  const DecomposingNormalizer normalizer;
  const NameConversion conversion({.compose = &normalizer, .kana = true});
  const std::u16string qa = u"\u0958";
  const std::u16string ka_nukta = u"\u0915\u093C";
  struct Case {
    const char* what;
    PathSyntax syntax;
    size_t fits;  // the most units of U+0958 whose composed name still fits
  };
  const Case cases[] = {
      {"name limit in units", PathSyntax{u'/', 4096, false, 8, false}, 4},
      {"name limit in UTF-8 bytes", PathSyntax{u'/', 4096, false, 12, true}, 2},
      // "/R/" and the name in 15 units leave room for the terminator.
      {"path limit", PathSyntax{u'/', 16, false}, 6},
  };
  for (const Case& c : cases) {
    FakeFileSystem fs(c.syntax);
    fs.AddFolder(u"/R");
    fs.AddFile(u"/R/" + Repeat(qa, c.fits));
    fs.AddFile(u"/R/" + Repeat(qa, c.fits + 1));
    fs.AddFile(u"/R/ﾌｧｲﾙ");  // shorter once converted
    const auto before = fs.Tree(u"/R");
    RunOptions options;
    options.conversion = &conversion;

    DryRunFileSystem dry(fs);
    RecordingReporter predicted;
    const RunSummary dry_summary = RunConversion(u"/R", dry, predicted, options);
    EXPECT_EQ(fs.Tree(u"/R"), before) << c.what;

    RecordingReporter real;
    const RunSummary summary = RunConversion(u"/R", fs, real, options);
    EXPECT_EQ(real.lines, (Lines{Utf8(u"/R/" + Repeat(ka_nukta, c.fits)),
                                 Utf8(u"failed /R/" + Repeat(qa, c.fits + 1) + u" -> /R/" +
                                      Repeat(ka_nukta, c.fits + 1) + u": name too long"),
                                 "/R/ファイル"}))
        << c.what;
    EXPECT_EQ(predicted.lines, real.lines) << c.what;
    EXPECT_EQ(summary.tally.failed, 1u) << c.what;
    EXPECT_EQ(dry_summary.tally.failed, 1u) << c.what;
    EXPECT_EQ(fs.Tree(u"/R"), (std::vector<std::u16string>{Repeat(ka_nukta, c.fits),
                                                           Repeat(qa, c.fits + 1), u"ファイル"}))
        << c.what;
  }
}

// Names that only the new conversion makes alike: the first in listing order
// gets the name, in a dry run and a real one alike.
TEST(GrownNameTest, NamesTheConversionMakesAlikeLeaveTheFirstTheName) {
  const NameConversion conversion({.kana = true});
  FakeFileSystem fs;
  fs.AddFolder(u"/R");
  fs.AddFile(u"/R/ｶﾞ", "half-width");
  fs.AddFile(u"/R/カﾞ", "full-width and a mark");
  fs.AddFile(u"/R/ﾊﾟ", "half-width");
  fs.AddFile(u"/R/パ", "taken");
  RunOptions options;
  options.conversion = &conversion;

  DryRunFileSystem dry(fs);
  RecordingReporter predicted;
  RunConversion(u"/R", dry, predicted, options);
  RecordingReporter real;
  RunConversion(u"/R", fs, real, options);
  const Lines expected = {"/R/ガ", "failed /R/カﾞ -> /R/ガ: already exists",
                          "failed /R/ﾊﾟ -> /R/パ: already exists"};
  EXPECT_EQ(predicted.lines, expected);
  EXPECT_EQ(real.lines, expected);
  EXPECT_EQ(fs.Tree(u"/R"), (std::vector<std::u16string>{u"カﾞ", u"ガ", u"パ", u"ﾊﾟ"}));
}

}  // namespace
}  // namespace hankaku
