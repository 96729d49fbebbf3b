// A FUSE mirror leaves no mount behind, however the test that made it ends.
#include "tests/fuse_mirror.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/await.h"
#include "tests/temp_tree.h"

namespace hankaku {
namespace {

TEST(FuseMirrorTest, ItsEndUnmountsIt) {
  std::string mount;
  {
    FuseMirror share;
    if (!share.mounted()) GTEST_SKIP() << "bindfs cannot mount a FUSE file system here";
    mount = share.mount();
    ASSERT_TRUE(IsMountPoint(mount));
  }
  EXPECT_FALSE(IsMountPoint(mount));
}

// A test process killed with its mirror mounted, as ctest's time limit or a
// user ends it: alone, and with its process group, bindfs too.
TEST(FuseMirrorTest, ATestKilledWithItsMirrorMountedLeavesNoMount) {
  for (const bool with_bindfs : {false, true}) {
    SCOPED_TRACE(with_bindfs ? "the test and bindfs killed" : "the test killed");
    TempTree sandbox;  // the killed test's temporary folder
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);  // not held open by bindfs
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
      close(report[0]);
      setpgid(0, 0);
      setenv("TMPDIR", sandbox.root().c_str(), 1);
      FuseMirror share;
      const std::string mount = share.mounted() ? share.mount() : "";
      if (write(report[1], mount.data(), mount.size()) < 0) _exit(1);
      close(report[1]);
      if (share.mounted()) pause();  // until killed
      _exit(0);
    }
    close(report[1]);
    std::string mount;
    char buffer[4096];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) mount.append(buffer, n);
    close(report[0]);
    if (!mount.empty()) kill(with_bindfs ? -test : test, SIGKILL);
    waitpid(test, nullptr, 0);
    if (mount.empty()) GTEST_SKIP() << "bindfs cannot mount a FUSE file system here";
    EXPECT_TRUE(Await([&] { return !IsMountPoint(mount); })) << mount << " is still mounted";
  }
}

}  // namespace
}  // namespace hankaku
