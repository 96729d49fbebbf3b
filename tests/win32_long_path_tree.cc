/*
 * Builds both chains before the items inside them, then lists the lines a run should print, where
 * a folder's contents still carry its full-width name because the folder is renamed after them.
 */
#include "tests/win32_long_path_tree.h"

namespace hankaku {

LongPathTree MakeLongPathTree(const Win32TempTree& tree) {
  LongPathTree made;
  made.past_max_path = tree.FolderOfLength(300);
  made.past_1000 = tree.FolderOfLength(1100);
  // The folder comes before its file, since File creates no parents.
  for (const std::string& deep : {made.past_max_path, made.past_1000}) {
    tree.Folder(deep + "\\ＳＵＢ");
    tree.File(deep + "\\ＳＵＢ\\ｘ");
    tree.File(deep + "\\ｆｉｌｅ");
  }
  tree.File("ｎｅａｒ");
  // Folders first, each after its contents: the chains, then the file.
  made.converted = {made.past_max_path + "\\ＳＵＢ\\x",
                    made.past_max_path + "\\SUB",
                    made.past_max_path + "\\file",
                    made.past_1000 + "\\ＳＵＢ\\x",
                    made.past_1000 + "\\SUB",
                    made.past_1000 + "\\file",
                    "near"};
  return made;
}

}  // namespace hankaku
