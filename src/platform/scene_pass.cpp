/*
 * Renders one frame of a 3D scene through OpenGL ES 3: solid meshes first, then the sky behind
 * them, then round ground shadows, then see-through meshes. Init has to succeed before Draw is
 * called, and both need a current GL context. Draw stores the camera matrices in members that the
 * shadow step reads again, and uploads the whole frame's instances into one buffer that both mesh
 * passes index into. The helper steps rely on the depth, cull and blend state left by the step
 * before, so their order matters.
 */
#include "platform/scene_pass.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/frame_stats.h"
#include "platform/gl_vertex_offset.h"
#include "platform/shader_sources.h"

namespace qor::engine::gfx {
namespace {

void SetColor3(int location, Color c) { glUniform3f(location, c.r, c.g, c.b); }
void SetVec3(int location, Vec3 v) { glUniform3f(location, v.x, v.y, v.z); }

// Turns the direction the light travels into the direction towards it, so (0, -2, 0) gives (0, 1,
// 0). A direction with no length counts as light from straight above.
Vec3 ToLight(const Lighting& lighting) {
  const Vec3 d = lighting.lightDirection.Normalized();
  return d.SqrLength() > 0 ? -d : Vec3{0, 1, 0};
}

}  // namespace

// An id of 0 stands for an object that was not created, so it is skipped.
ScenePass::~ScenePass() {
  const GLuint arrays[] = {_skyVertexArray, _shadowVertexArray};
  const GLuint buffers[] = {_instanceBuffer, _shadowCorners, _shadowInstances};
  for (GLuint id : arrays) {
    if (id != 0) glDeleteVertexArrays(1, &id);
  }
  for (GLuint id : buffers) {
    if (id != 0) glDeleteBuffers(1, &id);
  }
}

bool ScenePass::Init(std::string& error) {
  // Evaluation stops at the first program that fails to build, before any vertex array or buffer
  // is generated.
  if (!_meshProgram.Build("mesh", shaders::kMeshVertex, shaders::kMeshFragment, error) ||
      !_skyProgram.Build("sky", shaders::kSkyVertex, shaders::kSkyFragment, error) ||
      !_shadowProgram.Build("shadow", shaders::kShadowVertex, shaders::kShadowFragment, error)) {
    return false;
  }
  // Locations are filled in by position, so this order has to match the fields of the struct; the
  // same goes for the two below.
  _mesh = {_meshProgram.Uniform("u_viewProj"), _meshProgram.Uniform("u_view"),
           _meshProgram.Uniform("u_toLight"),  _meshProgram.Uniform("u_lightColor"),
           _meshProgram.Uniform("u_ambient"),  _meshProgram.Uniform("u_texture"),
           _meshProgram.Uniform("u_fogColor"), _meshProgram.Uniform("u_fogRange")};
  _sky = {_skyProgram.Uniform("u_forward"), _skyProgram.Uniform("u_right"),
          _skyProgram.Uniform("u_up"),      _skyProgram.Uniform("u_top"),
          _skyProgram.Uniform("u_horizon"), _skyProgram.Uniform("u_toLight"),
          _skyProgram.Uniform("u_lightColor")};
  _shadow = {_shadowProgram.Uniform("u_viewProj"), _shadowProgram.Uniform("u_view"),
             _shadowProgram.Uniform("u_shadow"), _shadowProgram.Uniform("u_fogRange")};

  glGenVertexArrays(1, &_skyVertexArray);
  glGenBuffers(1, &_instanceBuffer);

  glGenVertexArrays(1, &_shadowVertexArray);
  glBindVertexArray(_shadowVertexArray);
  // Corners run around the square, so a four-vertex fan covers it with two triangles.
  const float corners[] = {-1, -1, 1, -1, 1, 1, -1, 1};
  glGenBuffers(1, &_shadowCorners);
  glBindBuffer(GL_ARRAY_BUFFER, _shadowCorners);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(shaders::kCorner);
  glVertexAttribPointer(shaders::kCorner, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &_shadowInstances);
  glBindBuffer(GL_ARRAY_BUFFER, _shadowInstances);
  glEnableVertexAttribArray(shaders::kBlob);
  // The vertex array records the buffer bound at this moment. Later uploads refill that same
  // buffer, so the pointer needs no second setup.
  glVertexAttribPointer(shaders::kBlob, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  // Advances once per instance, so all four corners read the same blob.
  glVertexAttribDivisor(shaders::kBlob, 1);
  glBindVertexArray(0);
  if (glGetError() != GL_NO_ERROR) {
    error = "scene pass setup raised a GL error";
    return false;
  }
  return true;
}

// Neither binds nor clears a framebuffer: the caller must have cleared depth, as the sky shows
// only where the clear value remains. On return blending is still enabled, while depth testing and
// culling are off.
void ScenePass::Draw(const RenderFrame& frame, const InstanceBatcher& batcher,
                     const GpuResources& resources, float aspect) {
  const CameraView& cam = frame.camera;
  const Mat4 view = Mat4::View(cam.position, cam.rotation);
  const Mat4 projection = Mat4::Perspective(cam.fovYDegrees * kDegToRad, aspect, cam.nearZ, cam.farZ);
  const Mat4 viewProj = projection * view;
  std::copy(std::begin(view.m), std::end(view.m), _view);
  std::copy(std::begin(viewProj.m), std::end(viewProj.m), _viewProj);

  const auto& instances = batcher.Instances();
  glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceAttributes)),
               instances.empty() ? nullptr : instances.data(), GL_STREAM_DRAW);

  const Lighting& light = frame.lighting;
  _meshProgram.Use();
  glUniformMatrix4fv(_mesh.viewProj, 1, GL_FALSE, _viewProj);
  glUniformMatrix4fv(_mesh.view, 1, GL_FALSE, _view);
  SetVec3(_mesh.toLight, ToLight(light));
  SetColor3(_mesh.lightColor, light.light);
  SetColor3(_mesh.ambient, light.ambient);
  // Texture unit 0, the one DrawBatches makes active.
  glUniform1i(_mesh.texture, 0);
  glUniform4f(_mesh.fogColor, light.fog.r, light.fog.g, light.fog.b, light.fog.a);
  glUniform2f(_mesh.fogRange, light.fogStart, light.fogEnd);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  DrawBatches(batcher, resources, false);
  DrawSky(frame, aspect);

  // Shadows and see-through meshes blend over what is drawn, and write no depth, so they
  // never hide each other.
  glEnable(GL_BLEND);
  // Alpha has its own source factor so that blending over an opaque target keeps it opaque: 0.5
  // over 1 gives 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.25 + 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawShadows(frame);

  // DrawShadows may have switched programs. The mesh uniforms set above belong to their program,
  // so they still hold.
  _meshProgram.Use();
  DrawBatches(batcher, resources, true);

  // A depth clear obeys this mask, so leaving it off would make the next clear do nothing.
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
}

void ScenePass::DrawSky(const RenderFrame& frame, float aspect) {
  const CameraView& cam = frame.camera;
  // Scales right and up to reach the edges of the view one unit along forward: at 90 degrees and
  // aspect 2, right has length 2 and up length 1.
  const float tanY = std::tan(cam.fovYDegrees * kDegToRad * 0.5f);
  // World +X shows on the left of a camera looking along +Z, so the screen's right is -X.
  const Vec3 forward = cam.rotation.Rotate({0, 0, 1});
  const Vec3 right = cam.rotation.Rotate({-1, 0, 0}) * (tanY * aspect);
  const Vec3 up = cam.rotation.Rotate({0, 1, 0}) * tanY;
  const Lighting& light = frame.lighting;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);  // the far plane passes where the clear value is still there
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  _skyProgram.Use();
  SetVec3(_sky.forward, forward);
  SetVec3(_sky.right, right);
  SetVec3(_sky.up, up);
  SetColor3(_sky.top, light.skyTop);
  SetColor3(_sky.horizon, light.skyHorizon);
  SetVec3(_sky.toLight, ToLight(light));
  SetColor3(_sky.lightColor, light.light);
  glBindVertexArray(_skyVertexArray);
  // No attributes are enabled in this vertex array, so the shader has only the vertex index to
  // place its single triangle.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // The blended meshes and shadows drawn next count on this comparison.
  glDepthFunc(GL_LESS);
}

// Draws the batches whose blended flag matches, skipping any whose mesh is not found. The mesh
// program must be in use and the instance buffer filled.
void ScenePass::DrawBatches(const InstanceBatcher& batcher, const GpuResources& resources, bool blended) {
  constexpr auto stride = static_cast<GLsizei>(sizeof(InstanceAttributes));
  glActiveTexture(GL_TEXTURE0);
  for (const InstanceBatch& batch : batcher.Batches()) {
    if (batch.blended != blended) continue;
    const GpuMesh* mesh = resources.FindMesh(batch.mesh);
    if (mesh == nullptr) continue;
    glBindVertexArray(mesh->vertexArray);
    // Binding a vertex array does not change this binding, and the pointer calls below record
    // whichever buffer is bound; DrawShadows can leave its own bound before the blended pass.
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    // GLES 3.0 has no base instance, so each batch points the instance slots at its own range.
    const size_t base = static_cast<size_t>(batch.firstInstance) * sizeof(InstanceAttributes);
    // A matrix attribute takes four consecutive locations, one per column; column 2 starts 2 * 4 *
    // 4 = 32 bytes into the model.
    for (unsigned column = 0; column < 4; ++column) {
      glVertexAttribPointer(shaders::kModel + column, 4, GL_FLOAT, GL_FALSE, stride,
                            At(base + offsetof(InstanceAttributes, model) + column * 4 * sizeof(float)));
    }
    glVertexAttribPointer(shaders::kTint, 4, GL_FLOAT, GL_FALSE, stride,
                          At(base + offsetof(InstanceAttributes, tint)));
    glVertexAttribPointer(shaders::kFlash, 1, GL_FLOAT, GL_FALSE, stride,
                          At(base + offsetof(InstanceAttributes, flash)));
    glBindTexture(GL_TEXTURE_2D, resources.TextureId(batch.texture));
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mesh->indexCount), GL_UNSIGNED_INT,
                            nullptr, static_cast<GLsizei>(batch.instanceCount));
  }
}

void ScenePass::DrawShadows(const RenderFrame& frame) {
  // Four floats per shadow: centre, then radius.
  _blobs.clear();
  for (const BlobShadow& s : frame.shadows) {
    if (ShadowDrawn(s, frame.lighting)) _blobs.insert(_blobs.end(), {s.position.x, s.position.y, s.position.z, s.radius});
  }
  // Returns before touching any GL state.
  if (_blobs.empty()) return;
  const Lighting& light = frame.lighting;
  _shadowProgram.Use();
  glUniformMatrix4fv(_shadow.viewProj, 1, GL_FALSE, _viewProj);
  glUniformMatrix4fv(_shadow.view, 1, GL_FALSE, _view);
  glUniform4f(_shadow.shadow, light.shadow.r, light.shadow.g, light.shadow.b, light.shadow.a);
  glUniform2f(_shadow.fogRange, light.fogStart, light.fogEnd);
  glBindBuffer(GL_ARRAY_BUFFER, _shadowInstances);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_blobs.size() * sizeof(float)), _blobs.data(),
               GL_STREAM_DRAW);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Negative values pull the blobs towards the viewer in depth, so they pass the test against
  // ground at the same height instead of flickering.
  glPolygonOffset(-1.0f, -2.0f);
  glBindVertexArray(_shadowVertexArray);
  // Twelve floats, for example, make three instances.
  glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(_blobs.size() / 4));
  glDisable(GL_POLYGON_OFFSET_FILL);
  // The see-through meshes drawn next expect culling on.
  glEnable(GL_CULL_FACE);
}

}  // namespace qor::engine::gfx
