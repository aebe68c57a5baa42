#pragma once
// The navigation mesh: baked from a NavGeometry with Recast into a Detour mesh, then queried for
// paths and nearest points. Scene-independent; components on top feed it geometry and positions.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/nav_geometry.h"

class dtNavMesh;  // only the crowd reaches it, through NavMesh's private accessor

namespace qor::engine {

enum class NavPartition {
  Watershed,  // best polygons, slowest
  Monotone,   // fastest, long thin polygons
  Layers,     // between the two
};

struct NavBakeSettings {
  float cellSize = 0.25f;          // metres, voxel width on the ground plane
  float cellHeight = 0.2f;         // metres, voxel height
  float agentRadius = 0.35f;       // metres; walkable area keeps this far from edges and obstacles
  float agentHeight = 1.8f;        // metres of clearance needed
  float agentMaxClimb = 0.4f;      // metres, highest step an agent walks up
  float agentMaxSlope = 45.0f;     // degrees, steepest walkable ground
  float regionMinSize = 8.0f;      // voxels per side; smaller islands are dropped
  float regionMergeSize = 20.0f;   // voxels per side; smaller regions merge into neighbours
  float edgeMaxLength = 12.0f;     // metres, longest polygon edge along a border
  float edgeMaxError = 1.3f;       // voxels, contour simplification tolerance
  int vertsPerPoly = 6;            // 3..6
  // Height detail inside polygons, for uneven ground. Off, each polygon is flat between its
  // corners, which is exact for the flat grounds and box tops of our levels and saves a tenth
  // of the bake.
  bool heightDetail = false;
  // Marks ground next to a drop deeper than a step as unwalkable: needed on raised floors and
  // stairs; on flat ground whose only drop is its outer edge, which the agent radius keeps
  // agents away from anyway, it changes nothing but costs a tenth of the bake.
  bool filterLedges = true;
  float detailSampleDistance = 6;  // voxels between height samples, >= 0.9
  float detailSampleMaxError = 1;  // voxels
  NavPartition partition = NavPartition::Monotone;
  // Voxels per tile side; 0 bakes one tile over the whole geometry. With tiles, tiles whose
  // geometry (and the border around it) is the same are baked once and reused, so a level made
  // of repeated stage pieces costs little more than its distinct pieces, provided the tile
  // length divides the stage length.
  int tileSize = 0;

  bool operator==(const NavBakeSettings&) const = default;
};

enum class NavBakeOutcome {
  Baked,
  EmptyGeometry,    // no triangles
  BadGeometry,      // indices out of range, or counts that do not match
  BadSettings,      // a size that is zero, negative or out of its limits
  NothingWalkable,  // the bake produced no polygon
  BuildFailed,      // Recast or Detour refused (out of memory, too many polygons per tile)
};

struct NavBakeStats {
  int tiles = 0;         // tiles in the mesh
  int tilesBuilt = 0;    // tiles that went through Recast
  int tilesReused = 0;   // tiles copied from an identical one
  int polygons = 0;
  bool fromStore = false;  // loaded from the bake store (the counts are the stored bake's)
};

struct NavBakeResult;
struct StoredBake;

// Tolerance of FindPath's end check, metres along the ground.
inline constexpr float kNavPathEndTolerance = 0.1f;

class NavMesh {
 public:
  NavMesh();
  ~NavMesh();
  NavMesh(NavMesh&&) noexcept;
  NavMesh& operator=(NavMesh&&) noexcept;
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  static NavBakeResult Bake(const NavGeometry& geometry, const NavBakeSettings& settings = {});
  // Where bakes are kept between runs (see NavBakeStore): a bake of an input baked before by this
  // build loads the stored mesh, the same bit for bit. Empty keeps none. Process-wide; set while
  // no bake runs.
  static void KeepBakesIn(std::filesystem::path folder);

  // False for a default-constructed mesh or one whose bake failed.
  bool IsReady() const;
  // True only when a complete path joins `from` to `to`: both must lie on the mesh (within
  // `endTolerance` metres along the ground, and a step up or down), and the path must end at
  // `to`, not at the closest reachable point. `corners` receives the string-pulled path.
  bool FindPath(Vec3 from, Vec3 to, std::vector<Vec3>* corners = nullptr,
                float endTolerance = kNavPathEndTolerance) const;
  // The closest point of the mesh within `searchHalfExtents` metres of `point`.
  std::optional<Vec3> NearestPoint(Vec3 point, Vec3 searchHalfExtents = {2, 4, 2}) const;

  const NavBakeSettings& Settings() const;
  // The library's own mesh, for what drives the library directly: the crowd, and the benchmark
  // that runs the library's stock crowd beside it. Null when not ready.
  dtNavMesh* DetourMesh() const;

 private:
  struct Impl;
  explicit NavMesh(std::unique_ptr<Impl> impl);
  static std::unique_ptr<Impl> LoadStored(const StoredBake& stored, const NavBakeSettings& settings);

  std::unique_ptr<Impl> impl_;
};

struct NavBakeResult {
  NavBakeOutcome outcome = NavBakeOutcome::BuildFailed;
  std::string message;  // empty when baked
  NavMesh mesh;         // ready only when baked
  NavBakeStats stats;
  bool Ok() const { return outcome == NavBakeOutcome::Baked; }
};

}  // namespace qor::engine
