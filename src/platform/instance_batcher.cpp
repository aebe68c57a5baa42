/*
 * Sorts the indices of the drawable entries by blend state, mesh and texture, then walks them
 * once, opening a batch when the key changes and adding one instance per draw.
 */
#include "platform/instance_batcher.h"

#include <algorithm>
#include <tuple>

namespace qor::engine::gfx {
namespace {

constexpr float kOpaqueAlpha = 0.999f;

bool IsBlended(const MeshDraw& d) { return d.tint.a < kOpaqueAlpha; }

auto BatchKey(const MeshDraw& d) {
  return std::tuple(IsBlended(d), d.mesh.index, d.mesh.generation, d.texture.index,
                    d.texture.generation);
}

}  // namespace

void InstanceBatcher::Build(std::span<const MeshDraw> draws) {
  _order.clear();
  _batches.clear();
  _instances.clear();
  for (uint32_t i = 0; i < draws.size(); ++i) {
    if (!draws[i].mesh.IsNone() && draws[i].tint.a > 0) _order.push_back(i);
  }
  // Putting the index last in the key breaks ties, since std::sort alone may reorder draws with
  // equal keys.
  std::sort(_order.begin(), _order.end(), [&](uint32_t a, uint32_t b) {
    return std::tuple_cat(BatchKey(draws[a]), std::tuple(a)) <
           std::tuple_cat(BatchKey(draws[b]), std::tuple(b));
  });
  _instances.reserve(_order.size());
  for (const uint32_t index : _order) {
    const MeshDraw& d = draws[index];
    // Instance i comes from _order[i], so firstInstance also finds the draw that opened the batch.
    // Keys A, A, B give batches (first 0, count 2) and (first 2, count 1).
    if (_batches.empty() || BatchKey(draws[_order[_batches.back().firstInstance]]) != BatchKey(d)) {
      _batches.push_back({d.mesh, d.texture, IsBlended(d), static_cast<uint32_t>(_instances.size()), 0});
    }
    ++_batches.back().instanceCount;
    InstanceAttributes& a = _instances.emplace_back();
    std::copy(std::begin(d.model.m), std::end(d.model.m), a.model);
    a.tint[0] = d.tint.r;
    a.tint[1] = d.tint.g;
    a.tint[2] = d.tint.b;
    a.tint[3] = d.tint.a;
    a.flash = Clamp01(d.flash);
  }
}

}  // namespace qor::engine::gfx
