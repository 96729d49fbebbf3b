// The scan's work on one folder, the same whichever worker does it: list the
// folder into its list. The scheduler only decides which folder is listed
// when.
#pragma once

#include <vector>

namespace hankaku {

class EntryList;
class FolderWorker;

// Lists the folder of `list` and fills the list: all folders first, then
// all files, each in listing order. Names that cannot be given a path are
// left out and noted in the list. The lists of the subfolders to be read
// next are added to `subfolders` in order. A folder that cannot be listed
// keeps its error in the list, which stays empty.
void ScanFolder(EntryList& list, FolderWorker& worker, std::vector<EntryList*>& subfolders);

}  // namespace hankaku
