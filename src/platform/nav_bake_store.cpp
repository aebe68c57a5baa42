/*
 * Turns a bake's input and result into one flat byte record, and reads it back only when every
 * part agrees. The input is flattened into a key whose checksum names the file; the key is stored
 * inside too, so Find compares the whole input, not just the name. Keep and Find must walk the
 * same sequence: header, key, mesh parameters, tile count, tiles, four stats, then the body's
 * checksum. A failed read is simply a miss, while a failed write comes back as text.
 */
#include "platform/nav_bake_store.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "platform/data_file.h"
#include "platform/verdict_memo.h"
#include "platform/whole_file.h"

namespace qor::engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordTitle = "qor nav bake 1";
// With its dot, because DropOldestRecords compares it with path::extension(), which includes the
// dot.
constexpr const char* kRecordExtension = ".bake";
// Far above a level of the most stages a catalogue allows.
constexpr uintmax_t kMaxRecordBytes = uintmax_t{256} << 20;

// Copies the value's raw bytes in the machine's own byte order, so it suits only plain values
// without pointers or padding.
template <typename T>
void Put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The element count goes first; without it, items moved from one array's end to the next one's
// start could give the same key.
template <typename T>
void PutArray(std::string& out, const std::vector<T>& values) {
  Put(out, static_cast<uint64_t>(values.size()));
  out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

void PutBytes(std::string& out, std::string_view bytes) {
  Put(out, static_cast<uint64_t>(bytes.size()));
  out.append(bytes);
}

// A new setting must join the key below, or two bakes that differ only in it would share a record.
static_assert(sizeof(NavBakeSettings) == 64, "NavBakeSettings changed: add the new field to InputKey");

// The input exactly: every setting field by field (no padding), every vertex, index, mark and box.
std::string InputKey(const NavGeometry& g, const NavBakeSettings& s) {
  std::string key;
  // Floats enter by their bits, so 0.0 and -0.0 give different keys: at worst an extra bake, never
  // a wrong mesh.
  for (float value : {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope,
                      s.regionMinSize, s.regionMergeSize, s.edgeMaxLength, s.edgeMaxError, s.detailSampleDistance,
                      s.detailSampleMaxError})
    Put(key, value);
  for (int32_t value : {int32_t{s.vertsPerPoly}, int32_t{s.heightDetail}, int32_t{s.filterLedges},
                        static_cast<int32_t>(s.partition), int32_t{s.tileSize}})
    Put(key, value);
  PutArray(key, g.vertices);
  PutArray(key, g.triangles);
  PutArray(key, g.walkable);
  Put(key, static_cast<uint64_t>(g.blockers.size()));
  for (const NavBlocker& b : g.blockers)
    for (float value : {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z}) Put(key, value);
  return key;
}

// Eight bytes a step: cheap beside the bake it spares, and any flipped or lost byte shows.
uint64_t Checksum(std::string_view bytes) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ bytes.size();
  size_t i = 0;
  // Twenty bytes make two whole words, at 0 and 8, and the last four bytes are mixed in singly
  // below.
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    h = (h ^ word) * 0xff51afd7ed558ccdull;
    // Multiplying carries changes only towards higher bits; the shift brings them back down.
    h ^= h >> 29;
  }
  for (; i < bytes.size(); ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ull;
  return h ^ (h >> 32);
}

// The closing newline keeps a build identity from matching a longer one that starts with it.
std::string Header() { return fmt::format("{}\n{}\n", kRecordTitle, BuildIdentity()); }

// Reads what Put wrote, refusing to run past the end.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  template <typename T>
  bool Get(T& value) {
    // at_ never passes the size, so this subtraction cannot wrap, whereas adding a damaged, huge
    // length to at_ could.
    if (bytes_.size() - at_ < sizeof value) return false;
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
    return true;
  }
  bool GetBytes(std::string_view& out) {
    uint64_t size = 0;
    if (!Get(size) || bytes_.size() - at_ < size) return false;
    // A view into the caller's buffer, valid only while that buffer lives.
    out = bytes_.substr(at_, size);
    at_ += size;
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// Threads that check looks side by side bake at once; their records go through one writer.
std::mutex& WriterLock() {
  static std::mutex lock;
  return lock;
}

void DropOldestRecords(const fs::path& folder) {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> records;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == kRecordExtension) records.emplace_back(entry.last_write_time(ec), entry.path());
  if (records.size() <= NavBakeStore::kKeptRecords) return;
  std::sort(records.begin(), records.end());
  // With 50 records and 48 kept, only 0 and 1 go. Equal times are ordered by path, and a file that
  // cannot be removed is passed over.
  for (size_t i = 0; i + NavBakeStore::kKeptRecords < records.size(); ++i) fs::remove(records[i].second, ec);
}

}  // namespace

fs::path NavBakeStore::RecordPath(const NavGeometry& geometry, const NavBakeSettings& settings) const {
  return RecordPathOf(InputKey(geometry, settings));
}

fs::path NavBakeStore::RecordPathOf(const std::string& key) const {
  return folder_ / fmt::format("{:016x}{}", Checksum(key), kRecordExtension);
}

std::optional<StoredBake> NavBakeStore::Find(const NavGeometry& geometry, const NavBakeSettings& settings) const {
  if (!Keeps()) return std::nullopt;
  const std::string key = InputKey(geometry, settings);
  const fs::path path = RecordPathOf(key);
  std::string text;
  if (!ReadDataFile(path.string(), text, kMaxRecordBytes).empty()) return std::nullopt;
  const std::string header = Header();
  // The size test guarantees the eight checksum bytes that the subtraction below relies on.
  if (text.size() < header.size() + sizeof(uint64_t) || !std::string_view(text).starts_with(header)) return std::nullopt;
  std::string_view body = std::string_view(text).substr(header.size());
  uint64_t sum = 0;
  std::memcpy(&sum, body.data() + body.size() - sizeof sum, sizeof sum);
  body.remove_suffix(sizeof sum);
  if (Checksum(body) != sum) return std::nullopt;

  Cursor in(body);
  std::string_view storedKey, params;
  uint64_t tileCount = 0;
  // Different inputs can share a 64-bit file name, so the full key decides.
  if (!in.GetBytes(storedKey) || storedKey != key || !in.GetBytes(params) || !in.Get(tileCount)) return std::nullopt;
  StoredBake bake;
  bake.meshParams = params;
  // Nothing is reserved from tileCount: a count too large ends at the first tile the body cannot
  // supply.
  for (uint64_t i = 0; i < tileCount; ++i) {
    std::string_view tile;
    if (!in.GetBytes(tile)) return std::nullopt;
    // Copied, since the view points into text, which is gone after the return.
    bake.tiles.emplace_back(tile);
  }
  NavBakeStats& s = bake.stats;
  int32_t stats[4];
  for (int32_t& value : stats)
    if (!in.Get(value)) return std::nullopt;
  if (!in.AtEnd()) return std::nullopt;
  s.tiles = stats[0];
  s.tilesBuilt = stats[1];
  s.tilesReused = stats[2];
  s.polygons = stats[3];
  // Used records stay; the oldest written and unused go first.
  std::error_code ec;
  // A failure here is ignored; the bake is still good, and its record merely ages sooner.
  fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
  return bake;
}

std::string NavBakeStore::Keep(const NavGeometry& geometry, const NavBakeSettings& settings,
                               const StoredBake& bake) const {
  if (!Keeps()) return {};
  const std::string key = InputKey(geometry, settings);
  std::string body;
  PutBytes(body, key);
  PutBytes(body, bake.meshParams);
  Put(body, static_cast<uint64_t>(bake.tiles.size()));
  for (const std::string& tile : bake.tiles) PutBytes(body, tile);
  // Same order as the stats array in Find.
  for (int32_t value : {bake.stats.tiles, bake.stats.tilesBuilt, bake.stats.tilesReused, bake.stats.polygons})
    Put(body, value);
  std::string text = Header() + body;
  // Covers the body alone; Find checks the header by direct comparison.
  Put(text, Checksum(body));

  // Taken only now, so threads serialise their records in parallel and wait just for the disk
  // work.
  const std::lock_guard<std::mutex> hold(WriterLock());
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return fmt::format("{}: the folder cannot be made: {}", folder_.string(), ec.message());
  if (std::string error = WriteWholeFile(RecordPathOf(key), text); !error.empty()) return error;
  // Runs after the write, so the new record counts towards the limit.
  DropOldestRecords(folder_);
  return {};
}

}  // namespace qor::engine
