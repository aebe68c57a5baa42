#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The game keeps its catalogue verdict and navigation bakes in the user's cache folder. The
  // tests, and the games they start as child processes, get a fresh one of their own: a run
  // must neither lean on what an earlier run left there nor fill the user's.
  std::string folder = (std::filesystem::temp_directory_path() / "qor-tests-cache-XXXXXX").string();
  const bool made = mkdtemp(folder.data()) != nullptr;
  if (made) setenv("XDG_CACHE_HOME", folder.c_str(), 1);
  const int result = RUN_ALL_TESTS();
  if (made) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return result;
}
