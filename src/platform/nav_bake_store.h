#pragma once
// Baked navigation meshes kept on disk between runs, each under its exact input: the geometry and
// the settings, byte for byte, and the build that baked it. A bake asked again with the same input
// (the same level next start, a retried level in another run) loads the stored Detour tiles
// instead of going through Recast, and so gets the very mesh a fresh bake would give. A record
// that is missing, cut short, damaged (its checksum), of another build or of another input is no
// record: the bake runs and the record is written anew. The folder keeps the most recently
// written records only. It is a cache, not a seal: whoever can write there can change meshes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/nav_geometry.h"
#include "platform/navigation.h"

namespace qor::engine {

// What a bake made, as the mesh loads it.
struct StoredBake {
  std::string meshParams;          // the Detour mesh's parameters, as bytes
  std::vector<std::string> tiles;  // each tile's Detour data as it was made, before linking
  NavBakeStats stats;
};

class NavBakeStore {
 public:
  static constexpr size_t kKeptRecords = 48;

  NavBakeStore() = default;  // keeps nothing
  explicit NavBakeStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  bool Keeps() const { return !folder_.empty(); }
  std::optional<StoredBake> Find(const NavGeometry& geometry, const NavBakeSettings& settings) const;
  // Empty when written; otherwise why not (nothing is lost but the next bake's time).
  std::string Keep(const NavGeometry& geometry, const NavBakeSettings& settings, const StoredBake& bake) const;

  const std::filesystem::path& Folder() const { return folder_; }
  // The record a given input is kept in.
  std::filesystem::path RecordPath(const NavGeometry& geometry, const NavBakeSettings& settings) const;

 private:
  std::filesystem::path RecordPathOf(const std::string& inputKey) const;

  std::filesystem::path folder_;
};

}  // namespace qor::engine
