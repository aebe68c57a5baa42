// A process killed at any moment keeps every frame it finished and never half of one. A child
// process plays frames that each write a pair of related values (and add or remove a marker);
// the parent kills it at random moments and checks what a restart would find.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>

#include "platform/sqlite_save_store.h"
#include "platform/temp_dir.h"

namespace qor::engine {
namespace {

constexpr int32_t kCoinsPerFrame = 7;
constexpr int kKills = 36;

// Runs in the child until it is killed. Each finished frame is reported to the parent as its
// frame count, written only after CommitFrame returned.
[[noreturn]] void PlayFramesUntilKilled(const std::filesystem::path& path, int reportFd) {
  auto opened = SqliteSaveStore::Open(path);
  if (opened.outcome != SqliteSaveStore::OpenOutcome::Ok) _exit(2);
  SaveStore& store = *opened.store;
  int32_t frames = store.GetInt("Frames", 0);
  for (;;) {
    ++frames;
    store.SetInt("Coins", frames * kCoinsPerFrame);
    // Spread across other keys so a frame touches several pages of the file.
    store.SetInt("Filler" + std::to_string(frames % 50), frames);
    if (frames % 2 == 1) {
      store.SetInt("Odd", 1);
    } else {
      store.Delete("Odd");
    }
    store.SetInt("Frames", frames);
    store.CommitFrame();
    if (write(reportFd, &frames, sizeof frames) != sizeof frames) _exit(3);
  }
}

TEST(SaveStoreKillTest, KilledWriterNeverLeavesHalfAFrameAndKeepsFinishedOnes) {
  test::TempDir dir;
  const std::filesystem::path path = dir / "save.db";
  std::mt19937 random(20240601);
  int32_t framesBefore = 0;

  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      PlayFramesUntilKilled(path, fds[1]);
    }
    close(fds[1]);

    // Wait for a random number of finished frames, then let it run a random while longer so the
    // kill lands anywhere in a frame, a commit or a checkpoint.
    const int framesToSee = std::uniform_int_distribution<int>(1, 40)(random);
    int32_t lastReported = 0;
    for (int seen = 0; seen < framesToSee;) {
      int32_t frames = 0;
      if (read(fds[0], &frames, sizeof frames) != sizeof frames) break;
      lastReported = frames;
      ++seen;
    }
    usleep(std::uniform_int_distribution<unsigned>(0, 3000)(random));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself with status " << status;
    // Reports still in the pipe were written after their commits, so those frames count too.
    for (int32_t frames = 0; read(fds[0], &frames, sizeof frames) == sizeof frames;) lastReported = frames;
    close(fds[0]);

    auto opened = SqliteSaveStore::Open(path);
    ASSERT_EQ(opened.outcome, SqliteSaveStore::OpenOutcome::Ok) << opened.message;
    const SaveStore& store = *opened.store;
    const int32_t frames = store.GetInt("Frames", 0);
    EXPECT_EQ(store.GetInt("Coins", -1), frames * kCoinsPerFrame) << "frames " << frames;
    EXPECT_EQ(store.Has("Odd"), frames % 2 == 1) << "frames " << frames;
    EXPECT_EQ(store.GetInt("Filler" + std::to_string(frames % 50), -1), frames);
    EXPECT_GE(frames, lastReported) << "a finished frame was lost";
    EXPECT_GT(frames, framesBefore) << "no progress across a kill";
    framesBefore = frames;
  }
}

}  // namespace
}  // namespace qor::engine
