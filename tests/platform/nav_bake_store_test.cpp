/*
 * Checks that baked navigation meshes kept on disk come back exactly as a bake without a store
 * makes them, and that a record which does not fit is never served. The folder is a setting on
 * NavMesh that outlives any one bake, so each test turns it on for a scope and every bake inside
 * that scope may read or write records. Reference meshes are therefore baked before the folder is
 * set. Each bake's `fromStore` flag then tells whether a record was used, and the meshes are
 * compared tile by tile through Detour.
 */
#include <gtest/gtest.h>

#include <DetourNavMesh.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_bytes.h"
#include "platform/nav_bake_store.h"
#include "platform/nav_geometry.h"
#include "platform/navigation.h"
#include "platform/temp_dir.h"
#include "platform/verdict_memo.h"
#include "platform/whole_file.h"

namespace qor::engine {
namespace {

namespace fs = std::filesystem;

// Bakes go to `folder` for the scope, and to nowhere after.
class KeptBakes {
 public:
  explicit KeptBakes(const fs::path& folder) { NavMesh::KeepBakesIn(folder); }
  ~KeptBakes() { NavMesh::KeepBakesIn({}); }
  // A copy's destructor would switch the store off while the original is still in scope.
  KeptBakes(const KeptBakes&) = delete;
  KeptBakes& operator=(const KeptBakes&) = delete;
};

// Two stages of ground joined end to end, obstacles on both, so the mesh has a shape to get wrong.
NavGeometry Level(float blockX = 0) {
  // The ground spans z -10 to 10, and the second copy, moved by 20, spans 10 to 30, so they share
  // the edge at z = 10. Changing `blockX` moves one block in both stages, which gives another
  // input of the same size.
  NavGeometry stage;
  stage.AddQuad({0, 0, 0}, 14, 20);
  stage.AddBox({blockX, 1, 0}, {4, 2, 3}, false);
  stage.AddBox({-4, 1, 6}, {2, 2, 2}, false);
  NavGeometry level;
  level.Append(stage, {0, 0, 0});
  level.Append(stage, {0, 0, 20});
  return level;
}

NavBakeSettings Tiled() {
  NavBakeSettings s;
  s.tileSize = 40;
  return s;
}

// Every tile's linked data, byte for byte: what the crowd and the queries read.
void ExpectSameMesh(const NavMesh& a, const NavMesh& b) {
  const dtNavMesh& x = *a.DetourMesh();
  const dtNavMesh& y = *b.DetourMesh();
  // Equal tile counts come first because the loop indexes both meshes with one bound. A failed
  // ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_EQ(x.getMaxTiles(), y.getMaxTiles());
  EXPECT_EQ(std::memcmp(x.getParams(), y.getParams(), sizeof(dtNavMeshParams)), 0);
  for (int i = 0; i < x.getMaxTiles(); ++i) {
    const dtMeshTile* s = x.getTile(i);
    const dtMeshTile* t = y.getTile(i);
    ASSERT_EQ(s->dataSize, t->dataSize) << "tile " << i;
    // Detour builds the salt into its tile and polygon references, so equal data with another salt
    // would still give different references.
    ASSERT_EQ(s->salt, t->salt) << "tile " << i;
    // Unused tile slots have no data to compare.
    if (s->dataSize > 0) {
      EXPECT_EQ(std::memcmp(s->data, t->data, s->dataSize), 0) << "tile " << i;
    }
  }
}

// Returns a value, so it can't use ASSERT; a failed bake is recorded as a failure and still handed
// back.
NavBakeResult BakeOk(const NavGeometry& g, const NavBakeSettings& s) {
  NavBakeResult r = NavMesh::Bake(g, s);
  EXPECT_TRUE(r.Ok()) << r.message;
  return r;
}

TEST(NavBakeStore, AStoredBakeLoadsTheMeshAFreshBakeGivesBitForBit) {
  for (const NavBakeSettings& settings : {NavBakeSettings{}, Tiled()}) {
    SCOPED_TRACE(settings.tileSize);
    const NavBakeResult fresh = BakeOk(Level(), settings);
    qor::test::TempDir dir;
    // Declared after `dir`, so it is destroyed first: the store is off before the temporary folder
    // goes away.
    const KeptBakes kept(dir / "bakes");
    const NavBakeResult first = BakeOk(Level(), settings);
    const NavBakeResult again = BakeOk(Level(), settings);
    EXPECT_FALSE(first.stats.fromStore);
    ASSERT_TRUE(again.stats.fromStore);
    EXPECT_EQ(again.stats.tiles, fresh.stats.tiles);
    EXPECT_EQ(again.stats.polygons, fresh.stats.polygons);
    ExpectSameMesh(fresh.mesh, first.mesh);
    ExpectSameMesh(fresh.mesh, again.mesh);
    std::vector<Vec3> a, b;
    ASSERT_TRUE(fresh.mesh.FindPath({0, 0, -8}, {0, 0, 28}, &a));
    ASSERT_TRUE(again.mesh.FindPath({0, 0, -8}, {0, 0, 28}, &b));
    // Compared without a tolerance, since equal mesh data must give equal corners.
    EXPECT_EQ(a, b);
    // Another input is never served a stored mesh: a moved block, other settings.
    EXPECT_FALSE(BakeOk(Level(0.5f), settings).stats.fromStore);
    NavBakeSettings coarser = settings;
    coarser.cellSize = 0.3f;
    EXPECT_FALSE(BakeOk(Level(), coarser).stats.fromStore);
  }
}

TEST(NavBakeStore, ABadRecordIsBakedAgainAndWrittenAnew) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& record, const fs::path& other)> spoil;
    // Whether the bake after the spoiled one finds a good record again.
    bool rewritten;
  };
  const std::vector<Case> cases = {
      {"a byte flipped",
       [](const fs::path& record, const fs::path&) {
         std::string text = testing::ReadBytes(record);
         // Flips one bit and keeps the length, so a check of the size alone would not notice it.
         text[text.size() / 2] ^= 0x20;
         ASSERT_EQ(WriteWholeFile(record, text), "");
       },
       true},
      {"cut short", [](const fs::path& record, const fs::path&) { fs::resize_file(record, fs::file_size(record) - 9); }, true},
      {"empty", [](const fs::path& record, const fs::path&) { fs::resize_file(record, 0); }, true},
      {"written by another build",
       [](const fs::path& record, const fs::path&) {
         std::string text = testing::ReadBytes(record);
         // The build's identity must stand in the record as plain text: if `find` missed it,
         // `replace` would throw.
         text.replace(text.find(BuildIdentity()), BuildIdentity().size(), "0.0.1 another");
         ASSERT_EQ(WriteWholeFile(record, text), "");
       },
       true},
      // Under its name, the record of another input: the name is a hash, the key inside is exact.
      {"another input's record", [](const fs::path& record, const fs::path& other) { fs::copy_file(other, record, fs::copy_options::overwrite_existing); }, true},
      {"a folder in its place",
       [](const fs::path& record, const fs::path&) {
         // The file has to go first, because a folder can't be created over it. The record can
         // then not be written, so later bakes keep working without the store.
         fs::remove(record);
         fs::create_directory(record);
       },
       false},
  };
  const NavBakeResult fresh = BakeOk(Level(), {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qor::test::TempDir dir;
    const NavBakeStore store(dir / "bakes");
    const KeptBakes kept(store.Folder());
    BakeOk(Level(), {});
    BakeOk(Level(2), {});
    // Both records exist by now: the first is the one to spoil, the second serves the case that
    // puts a valid record under the wrong name.
    c.spoil(store.RecordPath(Level(), {}), store.RecordPath(Level(2), {}));
    const NavBakeResult again = BakeOk(Level(), {});
    EXPECT_FALSE(again.stats.fromStore);
    ExpectSameMesh(fresh.mesh, again.mesh);
    // The bake above should have replaced the record, so this one loads it, except where a folder
    // blocks the path.
    EXPECT_EQ(BakeOk(Level(), {}).stats.fromStore, c.rewritten);
  }
}

TEST(NavBakeStore, TheFolderKeepsTheLatestRecordsOnly) {
  qor::test::TempDir dir;
  const NavBakeStore store(dir / "bakes");
  const KeptBakes kept(store.Folder());
  NavBakeSettings fast;
  fast.cellSize = 0.5f;
  const int count = static_cast<int>(NavBakeStore::kKeptRecords) + 3;
  // Each record a second apart in the past, so the order holds on a file system of coarse times.
  const fs::file_time_type start = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (int i = 0; i < count; ++i) {
    BakeOk(Level(0.1f * static_cast<float>(i)), fast);
    // Set after the bake, so a record carries the present time while it is being written and is
    // the newest then; only afterwards does it take its place in the past, in order of `i`.
    fs::last_write_time(store.RecordPath(Level(0.1f * static_cast<float>(i)), fast), start + std::chrono::seconds(i));
  }
  size_t records = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(store.Folder())) records += entry.path().extension() == ".bake";
  EXPECT_EQ(records, NavBakeStore::kKeptRecords);
  // The first record is the oldest, so it is among the three that had to go.
  EXPECT_FALSE(fs::exists(store.RecordPath(Level(0), fast)));
  EXPECT_TRUE(BakeOk(Level(0.1f * static_cast<float>(count - 1)), fast).stats.fromStore);
}

}  // namespace
}  // namespace qor::engine
