#include "tests/random_tree.h"

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_text.h"

namespace hankaku {
namespace {

// Half-width and full-width forms of the same few characters, so that names
// of one folder often convert alike or to a name already there.
constexpr char16_t kAlphabet[] = u"aａBＢ1１ 　．x";

std::u16string RandomName(std::mt19937& random) {
  std::uniform_int_distribution<size_t> unit(0, std::size(kAlphabet) - 2);
  std::u16string name;
  for (int length = 1 + random() % 3; length > 0; --length) name.push_back(kAlphabet[unit(random)]);
  return name;
}

}  // namespace

// A random tree beneath /R: most folders narrow, some wide, one chain deep,
// a few links, and a share of items whose renames or listings fail.
void MakeRandomTree(FakeFileSystem& fs, unsigned seed) {
  std::mt19937 random(seed);
  fs.AddFolder(u"/R");
  std::vector<std::pair<std::u16string, int>> folders{{u"/R", 0}};
  const size_t deep_one = 1 + random() % 5;
  for (size_t i = 0; i < folders.size() && folders.size() < 150; ++i) {
    const auto [folder, depth] = folders[i];
    const bool wide = random() % 12 == 0;
    const int width = wide ? 80 : i == 0 ? 12 : static_cast<int>(random() % 9);
    std::set<std::u16string> names;
    for (int k = 0; k < width; ++k) {
      std::u16string name = RandomName(random);
      if (wide) name += u"＿" + std::u16string(1, static_cast<char16_t>(u'ａ' + k % 26));
      if (!names.insert(name).second) continue;
      const std::u16string path = folder + u"/" + name;
      const unsigned kind = random() % 100;
      if (kind < 30 && depth < 6) {
        fs.AddFolder(path);
        folders.emplace_back(path, depth + 1);
        if (random() % 25 == 0) fs.FailListingOf(path, FsError::kAccessDenied);
      } else if (kind < 34) {
        fs.AddLink(path, /*to_folder=*/kind < 32);
      } else {
        fs.AddFile(path, std::to_string(seed) + Utf8(path));
      }
      if (random() % 20 == 0) fs.FailRenamesOf(path, FsError::kBusy);
    }
    if (i == deep_one) {
      std::u16string path = folder;
      for (int level = 0; level < 60; ++level) {
        path += level % 2 == 0 ? u"/ｄ" : u"/d";
        fs.AddFolder(path);
      }
      fs.AddFile(path + u"/ｆ", "deep");
    }
  }
}

}  // namespace hankaku
