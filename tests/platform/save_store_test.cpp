// Behaviour every save store must share, run on the in-memory store and on the SQLite file.

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory_save_store.h"
#include "platform/sqlite_save_store.h"
#include "platform/temp_dir.h"

namespace qor::engine {
namespace {

// The test parameter: which store a run of the shared cases uses.
enum class StoreKind { Memory, Sqlite };

// Runs a case on one store, chosen by the parameter. Cases go through Store() and call Reopen() to
// stand for a restart; they must fetch the store anew after that, since the SQLite one is replaced
// by another object.
class SaveStoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override { Reopen(); }

  // What a later run of the game would see: the file store is closed and opened again; the
  // memory store keeps its committed values, as it would across a restart in a flow test.
  void Reopen() {
    if (GetParam() == StoreKind::Memory) {
      // Made on the first call and kept from then on, because its values live only in the object.
      // SetUp already closes it once through here, so the cases also rely on a memory store taking
      // writes after Close.
      if (!store_) store_ = std::make_unique<MemorySaveStore>();
      store_->Close();
      return;
    }
    // The old store has to go before the file is opened again; otherwise two stores would have the
    // same file open at once.
    store_.reset();
    auto opened = SqliteSaveStore::Open(dir_ / "save.db");
    ASSERT_EQ(opened.outcome, SqliteSaveStore::OpenOutcome::Ok) << opened.message;
    store_ = std::move(opened.store);
  }

  SaveStore& Store() { return *store_; }

  // Declared before the store so that it is destroyed after it: the file is closed before its
  // directory goes.
  test::TempDir dir_;
  std::unique_ptr<SaveStore> store_;
};

constexpr int32_t kAbsent = 424242;  // a default no case stores

struct KeyValue {
  std::string key;
  int32_t value;
};

// Checks awkward keys and the limits of the value range while pending, after the commit and after
// a reopen. Quotes and SQL fragments must be treated as plain key text, % and _ must not act as
// wildcards, and the empty key is a key like the others.
TEST_P(SaveStoreTest, EveryKeyAndValueRoundTrips) {
  const std::vector<KeyValue> cases = {
      {"Coins", 0},
      {"Level", 1},
      {"Debt", -1},
      {"Lowest", INT32_MIN},
      {"Highest", INT32_MAX},
      {"it's", 7},
      {"say \"hi\"", 8},
      {"'); DROP TABLE kv; --", 9},
      {"x' OR '1'='1", 10},
      {"100%_match", 11},
      {"key with spaces", 12},
      {"\u043c\u043e\u043d\u0435\u0442\u044b", 13},
      {std::string(2000, 'k'), 14},
      {"", 15},
  };
  const auto expectAll = [&](const char* when) {
    for (const auto& [key, value] : cases) {
      EXPECT_TRUE(Store().Has(key)) << when << ": " << key;
      EXPECT_EQ(Store().GetInt(key, kAbsent), value) << when << ": " << key;
    }
    // The size check catches what the lookups cannot: an extra entry, or two keys that were merged
    // into one.
    EXPECT_EQ(Store().All().size(), cases.size()) << when;
  };

  for (const auto& [key, value] : cases) Store().SetInt(key, value);
  expectAll("pending");
  Store().CommitFrame();
  expectAll("committed");
  Reopen();
  expectAll("reopened");
}

enum class Op { Set, Delete, Commit };
struct Step {
  Op op;
  std::string key;
  // The default lets Delete and Commit steps leave the value out; a Commit step ignores its key
  // too.
  int32_t value = 0;
};
struct Scenario {
  const char* name;
  std::vector<Step> steps;
  std::map<std::string, std::optional<int32_t>> expected;  // nullopt: must be absent
};

// Plays short scripts of writes, deletes and commits, and expects the same answer before the last
// commit, after it and after a reopen. For instance 5 is committed, then deleted and set to 6 in
// one frame: the store must already read 6 while that is pending.
TEST_P(SaveStoreTest, WritesAndDeletesEndInTheLastState) {
  const std::vector<Scenario> scenarios = {
      {"absent key reads the default", {}, {{"Coins", std::nullopt}}},
      {"overwrite in one frame keeps the last", {{Op::Set, "Coins", 5}, {Op::Set, "Coins", 9}}, {{"Coins", 9}}},
      {"overwrite across frames",
       {{Op::Set, "Coins", 5}, {Op::Commit, ""}, {Op::Set, "Coins", -3}},
       {{"Coins", -3}}},
      {"delete in the same frame as the write", {{Op::Set, "Coins", 5}, {Op::Delete, "Coins"}}, {{"Coins", std::nullopt}}},
      {"delete of a committed value",
       {{Op::Set, "Coins", 5}, {Op::Commit, ""}, {Op::Delete, "Coins"}},
       {{"Coins", std::nullopt}}},
      {"write after delete in one frame",
       {{Op::Set, "Coins", 5}, {Op::Commit, ""}, {Op::Delete, "Coins"}, {Op::Set, "Coins", 6}},
       {{"Coins", 6}}},
      {"delete of an absent key is harmless", {{Op::Delete, "Ghost"}, {Op::Set, "Coins", 1}},
       {{"Ghost", std::nullopt}, {"Coins", 1}}},
      {"delete touches only its key",
       {{Op::Set, "A", 1}, {Op::Set, "B", 2}, {Op::Commit, ""}, {Op::Delete, "A"}},
       {{"A", std::nullopt}, {"B", 2}}},
      {"zero is a value, not an absence", {{Op::Set, "Coins", 0}}, {{"Coins", 0}}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // The scenarios share one store, so what the previous one left is deleted and committed before
    // the next begins.
    for (const auto& [key, value] : Store().All()) Store().Delete(key);
    Store().CommitFrame();
    for (const Step& step : scenario.steps) {
      if (step.op == Op::Set) Store().SetInt(step.key, step.value);
      if (step.op == Op::Delete) Store().Delete(step.key);
      if (step.op == Op::Commit) Store().CommitFrame();
    }
    const auto expect = [&](const char* when) {
      for (const auto& [key, value] : scenario.expected) {
        EXPECT_EQ(Store().Has(key), value.has_value()) << when << ": " << key;
        // One comparison covers both cases: a stored 9 must read 9, and an absent key must give
        // back the default, 424242. Has, GetInt and All are checked together because they must
        // agree on what is present.
        EXPECT_EQ(Store().GetInt(key, kAbsent), value.value_or(kAbsent)) << when << ": " << key;
        EXPECT_EQ(Store().All().contains(key), value.has_value()) << when << ": " << key;
      }
    };
    expect("pending");
    Store().CommitFrame();
    expect("committed");
    Reopen();
    expect("reopened");
  }
}

// The first commit stores a change and counts as 1. The two empty ones after it leave the count
// alone, and the delete stored by CommitNow makes it 2.
TEST_P(SaveStoreTest, CommitOfAnEmptyFrameChangesNothing) {
  Store().SetInt("Coins", 3);
  Store().CommitFrame();
  EXPECT_FALSE(Store().HasPendingChanges());
  Store().CommitFrame();
  Store().CommitFrame();
  EXPECT_EQ(Store().GetInt("Coins", kAbsent), 3);
  // A copy of the store kept elsewhere is refreshed per stored commit: empty frames cost none.
  EXPECT_EQ(Store().StoredCommits(), 1u);
  Store().Delete("Coins");
  Store().CommitNow();
  EXPECT_EQ(Store().StoredCommits(), 2u);
}

// Closing commits what is pending, and a second Close must do no harm.
TEST_P(SaveStoreTest, CloseKeepsThePendingFrame) {
  Store().SetInt("Coins", 11);
  Store().Close();
  Store().Close();
  Reopen();
  EXPECT_EQ(Store().GetInt("Coins", kAbsent), 11);
}

// Each case above runs once per store, and the function gives the runs readable names in place of
// numbers.
INSTANTIATE_TEST_SUITE_P(BothStores, SaveStoreTest, ::testing::Values(StoreKind::Memory, StoreKind::Sqlite),
                         [](const auto& info) { return info.param == StoreKind::Memory ? "Memory" : "Sqlite"; });

// A pending write must not show among the committed entries, so a test that reads Committed() sees
// just what a restart would keep.
TEST(MemorySaveStoreTest, PendingWritesReachCommittedOnlyAtCommit) {
  MemorySaveStore store;
  store.SetInt("Coins", 4);
  store.SetInt("Level", 2);
  EXPECT_TRUE(store.Committed().empty());
  store.CommitFrame();
  EXPECT_EQ(store.Committed(), (SaveStore::Entries{{"Coins", 4}, {"Level", 2}}));
}

}  // namespace
}  // namespace qor::engine
