// The kept folders given back when no descriptor is left: never one a
// thread works in, and fewer kept from then on.
#include "platform/posix_kept_folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/temp_tree.h"

namespace hankaku {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(PosixKeptFoldersTest, GivesBackWhatNoThreadWorksInAndKeepsFewerAfter) {
  const TempTree tree;
  PosixKeptFolders kept(16);
  // One thread stays in the first folder; another goes through them all.
  PosixKeptFolders::Worker stays(kept);
  PosixKeptFolders::Worker passes(kept);
  std::vector<KeptFolder> folders;
  for (int i = 0; i < 8; ++i) {
    folders.push_back(kept.Adopt(open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    ASSERT_NE(folders.back(), kNotKept);
  }
  const int worked_in = stays.Enter(folders[0]);
  std::vector<int> descriptors;
  for (size_t i = 1; i < folders.size(); ++i) {
    descriptors.push_back(passes.Enter(folders[i]));
    passes.Leave();
  }

  // Eight open: seven are kept from now on, and one that no thread works
  // in is closed.
  ASSERT_TRUE(kept.GiveBack());
  EXPECT_TRUE(IsOpen(worked_in));
  EXPECT_EQ(passes.Enter(folders[0]), worked_in);
  passes.Leave();
  size_t closed = 0;
  for (size_t i = 1; i < folders.size(); ++i) {
    const int now = passes.Enter(folders[i]);
    passes.Leave();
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
  EXPECT_EQ(passes.Enter(folders[0]), worked_in);
  passes.Leave();
  stays.Leave();
  EXPECT_TRUE(kept.GiveBack()) << "left by its thread, it is given back too";
  EXPECT_EQ(passes.Enter(folders[0]), -1);
  passes.Leave();
}

// Threads enter and leave kept folders while another gives them back, as
// threads renaming in their folders do when a listing runs out of
// descriptors: a thread never finds the descriptor it was given closed, nor
// another folder's, before it leaves.
TEST(PosixKeptFoldersTest, NeverClosesADescriptorUnderAThreadThatEnteredIt) {
  const TempTree tree;
  constexpr int kFolders = 64;
  constexpr int kThreads = 4;
  struct stat root_status;
  ASSERT_EQ(stat(tree.root().c_str(), &root_status), 0);
  for (int round = 0; round < 200; ++round) {
    PosixKeptFolders kept(kFolders);
    for (int i = 0; i < kFolders; ++i) {
      ASSERT_NE(kept.Adopt(open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                kNotKept);
    }
    std::atomic<bool> done = false;
    std::atomic<int> faults = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        PosixKeptFolders::Worker worker(kept);
        for (unsigned i = static_cast<unsigned>(t); !done.load(std::memory_order_relaxed);
             i += kThreads) {
          const int fd = worker.Enter(i % kFolders);
          // Closed, or taken by another open since: the descriptor no
          // longer shows the folder.
          struct stat status;
          if (fd >= 0 && (fstat(fd, &status) != 0 || status.st_dev != root_status.st_dev ||
                          status.st_ino != root_status.st_ino)) {
            faults.fetch_add(1, std::memory_order_relaxed);
          }
          worker.Leave();
        }
      });
    }
    // Other opens take the numbers given back, as a run's listings would.
    std::vector<int> others;
    while (kept.GiveBack()) {
      others.push_back(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    done = true;
    for (std::thread& thread : threads) thread.join();
    for (const int fd : others) close(fd);
    ASSERT_EQ(faults.load(), 0) << "in round " << round;
  }
}
}  // namespace
}  // namespace hankaku
