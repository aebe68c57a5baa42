/*
 * Checks how InstanceBatcher::Build turns a flat list of mesh draws into batches that index one
 * shared instance array. The tests make their draws with At, call Build, then read Batches() and
 * Instances(). At puts its x argument into the model matrix, where it comes back as model[12], so
 * an instance can be matched to its draw after regrouping.
 */
#include "platform/instance_batcher.h"

#include <gtest/gtest.h>

namespace qor::engine::gfx {
namespace {

const MeshHandle kMeshA{1, 1}, kMeshB{2, 1};
const TextureHandle kTexture{1, 1};

MeshDraw At(MeshHandle mesh, float x, TextureHandle texture = {}, float alpha = 1) {
  return {mesh, Mat4::Trs({x, 0, 0}, Quat{}, {1, 1, 1}), Color{1, 1, 1, alpha}, texture, 0};
}

TEST(InstanceBatcher, DrawsOfOneMeshBecomeOneBatch) {
  std::vector<MeshDraw> draws;
  for (int i = 0; i < 110; ++i) draws.push_back(At(kMeshA, static_cast<float>(i)));
  InstanceBatcher b;
  b.Build(draws);
  ASSERT_EQ(b.Batches().size(), 1u);
  EXPECT_EQ(b.Batches()[0].instanceCount, 110u);
  ASSERT_EQ(b.Instances().size(), 110u);
  EXPECT_EQ(b.Instances()[37].model[12], 37.0f);  // translation column, frame order kept
}

TEST(InstanceBatcher, GroupsByMeshAndTextureKeepingFrameOrderInside) {
  // Each draw's x equals its index in this list, so the loop below can find an instance's source
  // draw from x alone. Three groups result: mesh A untextured (0 and 3), mesh B (1 and 4), and
  // mesh A with kTexture (2).
  const std::vector<MeshDraw> draws = {At(kMeshA, 0), At(kMeshB, 1), At(kMeshA, 2, kTexture),
                                       At(kMeshA, 3), At(kMeshB, 4)};
  InstanceBatcher b;
  b.Build(draws);
  ASSERT_EQ(b.Batches().size(), 3u);
  std::vector<float> xs;
  for (const InstanceAttributes& a : b.Instances()) xs.push_back(a.model[12]);
  // Batches are compared with their own source draws, so the order of the batches among themselves
  // is left open.
  for (const InstanceBatch& batch : b.Batches()) {
    for (uint32_t i = 1; i < batch.instanceCount; ++i) {
      EXPECT_LT(xs[batch.firstInstance + i - 1], xs[batch.firstInstance + i]);
    }
    for (uint32_t i = 0; i < batch.instanceCount; ++i) {
      const MeshDraw& source = draws[static_cast<size_t>(xs[batch.firstInstance + i])];
      EXPECT_EQ(source.mesh, batch.mesh);
      EXPECT_EQ(source.texture, batch.texture);
    }
  }
}

TEST(InstanceBatcher, BlendedDrawsComeAfterOpaqueOnesAndInvisibleOnesAreDropped) {
  // The draw with a default mesh handle and the one with alpha 0 are dropped.
  const std::vector<MeshDraw> draws = {At(kMeshA, 0, {}, 0.5f), At(kMeshA, 1), At({}, 2),
                                       At(kMeshB, 3, {}, 0), At(kMeshB, 4)};
  InstanceBatcher b;
  b.Build(draws);
  ASSERT_EQ(b.Batches().size(), 3u);
  EXPECT_FALSE(b.Batches()[0].blended);
  EXPECT_FALSE(b.Batches()[1].blended);
  EXPECT_TRUE(b.Batches()[2].blended);
  EXPECT_EQ(b.Instances().size(), 3u);
}

TEST(InstanceBatcher, InstanceCarriesTintAndClampedFlash) {
  MeshDraw d = At(kMeshA, 0);
  d.tint = Color{0.25f, 0.5f, 0.75f, 1};
  d.flash = 3;
  InstanceBatcher b;
  b.Build(std::vector<MeshDraw>{d});
  ASSERT_EQ(b.Instances().size(), 1u);
  const InstanceAttributes& a = b.Instances()[0];
  EXPECT_EQ(a.tint[0], 0.25f);
  EXPECT_EQ(a.tint[2], 0.75f);
  EXPECT_EQ(a.flash, 1.0f);
}

}  // namespace
}  // namespace qor::engine::gfx
