/*
 * Exercises a memo file that records one passed content and later vouches for it. Tests write a
 * memo with Remember, disturb the file or the question, and then ask Vouches; errors come back as
 * text, with an empty string for success. Further tests cover the build identity that ties a memo
 * to one executable, and the choice of cache folder from the environment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/env_value.h"
#include "platform/file_bytes.h"
#include "platform/temp_dir.h"
#include "platform/verdict_memo.h"
#include "platform/whole_file.h"

namespace qor::engine {
namespace {

namespace fs = std::filesystem;

const std::string kPassed = "{\"looks\": [1, 2, 3]}\n";

// Each case remembers the same content in a fresh folder, then changes either the memo on disk or
// the bytes asked about. Damage of any listed kind must read as "not vouched" and not as an error.
TEST(VerdictMemo, VouchesOnlyForTheExactBytesThisBuildRemembered) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& memo)> spoil;  // what happens to the memo after it was written
    std::string asked;
    bool vouched;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](const fs::path&) {}, kPassed, true},
      {"one byte changed", [](const fs::path&) {}, "{\"looks\": [1, 2, 4]}\n", false},
      {"a byte more", [](const fs::path&) {}, kPassed + " ", false},
      {"a byte less", [](const fs::path&) {}, kPassed.substr(0, kPassed.size() - 1), false},
      {"missing", [](const fs::path& memo) { fs::remove(memo); }, kPassed, false},
      {"cut short", [](const fs::path& memo) { fs::resize_file(memo, fs::file_size(memo) - 3); }, kPassed, false},
      {"empty", [](const fs::path& memo) { fs::resize_file(memo, 0); }, kPassed, false},
      {"written by another build",
       [](const fs::path& memo) {
         std::string text = testing::ReadBytes(memo);
         // The memo has to contain the identity as plain text: otherwise find returns npos and
         // replace throws.
         text.replace(text.find(BuildIdentity()), BuildIdentity().size(), "0.0.1 another");
         // A failed ASSERT leaves just this lambda, and the case then carries on to the Vouches
         // check.
         ASSERT_EQ(WriteWholeFile(memo, text), "");
       },
       kPassed, false},
      {"a folder in its place",
       [](const fs::path& memo) {
         // The file has to go first, because a folder cannot be created under a name that is
         // taken.
         fs::remove(memo);
         fs::create_directory(memo);
       },
       kPassed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qor::test::TempDir dir;
    // Neither "cache" nor "qor" exists yet, so Remember has to create both.
    const VerdictMemo memo(dir / "cache" / "qor" / "check");
    ASSERT_EQ(memo.Remember(kPassed), "") << "the memo's missing folders are made";
    c.spoil(memo.Path());
    EXPECT_EQ(memo.Vouches(c.asked), c.vouched);
  }
}

TEST(VerdictMemo, RememberingReplacesTheOldVerdictAndAnUnwritableMemoSaysWhy) {
  qor::test::TempDir dir;
  const VerdictMemo memo(dir / "check");
  ASSERT_EQ(memo.Remember(kPassed), "");
  ASSERT_EQ(memo.Remember("other"), "");
  EXPECT_TRUE(memo.Vouches("other"));
  EXPECT_FALSE(memo.Vouches(kPassed)) << "one verdict at a time";

  // A folder already sits at the memo's path, so writing fails and the error must include that
  // path.
  fs::create_directory(dir / "taken");
  const VerdictMemo blocked(dir / "taken");
  EXPECT_NE(blocked.Remember(kPassed).find((dir / "taken").string()), std::string::npos);
  EXPECT_FALSE(blocked.Vouches(kPassed));

  // A memo without a path accepts Remember without an error, so callers need no special case, but
  // it never vouches.
  const VerdictMemo none;
  EXPECT_EQ(none.Remember(kPassed), "");
  EXPECT_FALSE(none.Vouches(kPassed)) << "without a place, nothing is remembered";
}

TEST(VerdictMemo, TheBuildIdentityNamesTheVersionAndTheExecutable) {
  const std::string identity = BuildIdentity();
#ifdef __EMSCRIPTEN__
  // The web build has no build id; its memos are never kept anyway (no cache folder).
  EXPECT_EQ(identity.find(' '), std::string::npos) << identity;
  return;
#endif
  // "<version> <build id in hex>": the linker gives every build of different code its own id.
  const size_t space = identity.find(' ');
  ASSERT_NE(space, std::string::npos) << identity;
  // Sixteen hex digits are 8 bytes of id, counted from after the first space to the end.
  EXPECT_GE(identity.size() - space - 1, 16u) << identity;
  EXPECT_EQ(identity.find_first_not_of("0123456789abcdef", space + 1), std::string::npos) << identity;
}

TEST(VerdictMemo, TheCacheFolderFollowsTheUsersSettingsAndIsNoneWithoutAHome) {
  struct Case {
    std::optional<std::string> cacheHome, home;
    fs::path expected;
  };
  // An absolute XDG_CACHE_HOME wins; otherwise the folder is .cache under HOME. A relative HOME
  // such as "home" is refused as well, which gives an empty path.
  const std::vector<Case> cases = {
      {"/x/cache", "/home/p", "/x/cache/qor/check"},
      // A relative setting would move the cache with the working folder.
      {"cache", "/home/p", "/home/p/.cache/qor/check"},
      {std::nullopt, "/home/p", "/home/p/.cache/qor/check"},
      {std::nullopt, "home", ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.string());
    // Both locals must live until the check below, as the path is worked out from the environment
    // at the call.
    const qor::test::EnvValue cacheHome("XDG_CACHE_HOME", c.cacheHome);
    const qor::test::EnvValue home("HOME", c.home);
#ifdef __EMSCRIPTEN__
    EXPECT_EQ(DefaultCachePath("check"), fs::path()) << "the browser keeps no cache folder";
#else
    EXPECT_EQ(DefaultCachePath("check"), c.expected);
#endif
  }
}

}  // namespace
}  // namespace qor::engine
