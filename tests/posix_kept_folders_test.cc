// The kept folders given back when no descriptor is left: never one a
// thread works in, and fewer kept from then on.
#include "platform/posix_kept_folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "tests/temp_tree.h"

namespace hankaku {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(PosixKeptFoldersTest, GivesBackWhatNoThreadWorksInAndKeepsFewerAfter) {
  const TempTree tree;
  PosixKeptFolders kept(16);
  std::vector<KeptFolder> folders;
  for (int i = 0; i < 8; ++i) {
    folders.push_back(kept.Adopt(open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    ASSERT_NE(folders.back(), kNotKept);
  }
  const int worked_in = kept.Enter(folders[0]);
  std::vector<int> descriptors;
  for (size_t i = 1; i < folders.size(); ++i) {
    descriptors.push_back(kept.Enter(folders[i]));
    kept.Leave(folders[i]);
  }

  // Eight open: seven are kept from now on, and one that no thread works
  // in is closed.
  ASSERT_TRUE(kept.GiveBack());
  EXPECT_TRUE(IsOpen(worked_in));
  EXPECT_EQ(kept.Enter(folders[0]), worked_in);
  kept.Leave(folders[0]);
  size_t closed = 0;
  for (size_t i = 1; i < folders.size(); ++i) {
    const int now = kept.Enter(folders[i]);
    kept.Leave(folders[i]);
    EXPECT_TRUE(now == -1 || now == descriptors[i - 1]);
    closed += now == -1;
  }
  EXPECT_EQ(closed, 1u);
  // As many are kept as the bound allows: no more.
  const int another = open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(kept.Keep(another), kNotKept);
  close(another);

  // Given back again and again, down to the one a thread works in.
  while (kept.GiveBack()) {
  }
  EXPECT_TRUE(IsOpen(worked_in));
  EXPECT_EQ(kept.Enter(folders[0]), worked_in);
  kept.Leave(folders[0]);
  kept.Leave(folders[0]);
  EXPECT_TRUE(kept.GiveBack()) << "left by its thread, it is given back too";
  EXPECT_EQ(kept.Enter(folders[0]), -1);
  kept.Leave(folders[0]);
}

}  // namespace
}  // namespace hankaku
