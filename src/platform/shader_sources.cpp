/*
 * Holds the shader text for meshes, sky, blob shadows and UI, where each vertex stage feeds its
 * fragment stage through outputs matched by name. The attribute locations written in the text must
 * equal the slot constants in the header, as nothing checks one against the other. Meshes and
 * shadows compute view depth and fog by the same formulas, so a change to one belongs in both or
 * shadows fade out of step with the ground. Each text starts right behind the raw string's bracket
 * because `#version` must stand on the very first line.
 */
#include "platform/shader_sources.h"

namespace qor::engine::gfx::shaders {

// Under a scale of (2, 1, 1) the cofactor columns are (1,0,0), (0,2,0), (0,0,2), so a normal along
// (1,1,0) becomes (1,2,0), still square to the stretched face. `u_toLight` must be of unit length
// for the diffuse term to be a cosine. The sky term runs from 0.6 facing down to 1.0 facing up.
const char* const kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
layout(location = 8) in vec4 i_tint;
layout(location = 9) in float i_flash;
uniform mat4 u_viewProj;
uniform mat4 u_view;
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
out vec4 v_color;
out vec3 v_light;
out vec2 v_uv;
out float v_flash;
out float v_depth;
void main() {
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
  vec4 world = model * vec4(a_position, 1.0);
  // Cofactor matrix: the inverse transpose up to scale, right under non-uniform scale; the
  // determinant's sign keeps normals outward under a mirroring scale.
  vec3 c0 = model[0].xyz, c1 = model[1].xyz, c2 = model[2].xyz;
  vec3 k0 = cross(c1, c2);
  vec3 n = mat3(k0, cross(c2, c0), cross(c0, c1)) * a_normal;
  n = normalize(n) * sign(dot(c0, k0));
  // Faces are flat, so lighting per vertex is exact and cheap. The sky term lifts faces that
  // look up a little, so shaded sides keep their shape.
  float diffuse = max(dot(n, u_toLight), 0.0);
  float skyLight = 0.8 + 0.2 * n.y;
  v_light = u_ambient * skyLight + u_lightColor * diffuse;
  v_color = a_color * i_tint;
  v_uv = a_uv;
  v_flash = i_flash;
  v_depth = -(u_view * world).z;
  gl_Position = u_viewProj * world;
}
)";

// The flash mixes towards white after lighting but before fog, so a flashing mesh still fades with
// distance. With a range of 10 to 50, depth 30 gives fog 0.5, and a fog alpha of 0.8 caps the mix
// at 0.4. The 0.001 floor avoids dividing by zero when both ends of the range are equal.
const char* const kMeshFragment = R"(#version 300 es
precision highp float;
in vec4 v_color;
in vec3 v_light;
in vec2 v_uv;
in float v_flash;
in float v_depth;
uniform sampler2D u_texture;
uniform vec4 u_fogColor;
uniform vec2 u_fogRange;
out vec4 o_color;
void main() {
  vec4 base = v_color * texture(u_texture, v_uv);
  vec3 lit = mix(base.rgb * v_light, vec3(1.0), v_flash);
  float fog = clamp((v_depth - u_fogRange.x) / max(u_fogRange.y - u_fogRange.x, 0.001), 0.0, 1.0);
  o_color = vec4(mix(lit, u_fogColor.rgb, fog * u_fogColor.a), base.a);
}
)";

// One triangle covering the screen at the far plane, drawn after the opaque meshes so that only
// pixels nothing covered run the sky's shader. The gradient follows the view ray's height, so it
// tilts with the camera like a real sky.
const char* const kSkyVertex = R"(#version 300 es
out vec2 v_ndc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The ray is normalized per pixel because interpolation does not keep its length. The gradient is
// halfway at `dir.y` 0.265. Clamping the dot product at zero matters, as `pow` is undefined for a
// negative base; a dot of 0.9 leaves a glow of only about 0.08 before the 0.25 factor.
const char* const kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 v_ndc;
uniform vec3 u_forward;
uniform vec3 u_right;  // scaled by the half-width of the view at unit distance
uniform vec3 u_up;     // scaled by the half-height
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
out vec4 o_color;
void main() {
  vec3 dir = normalize(u_forward + v_ndc.x * u_right + v_ndc.y * u_up);
  float height = smoothstep(-0.02, 0.55, dir.y);
  vec3 color = mix(u_horizon, u_top, height);
  float sun = pow(max(dot(dir, u_toLight), 0.0), 24.0);
  o_color = vec4(color + u_lightColor * sun * 0.25, 1.0);
}
)";

const char* const kShadowVertex = R"(#version 300 es
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 i_blob;
uniform mat4 u_viewProj;
uniform mat4 u_view;
out vec2 v_local;
out float v_depth;
void main() {
  // Lifted a little off the ground; polygon offset does the rest against z-fighting.
  vec4 world = vec4(i_blob.x + a_corner.x * i_blob.w, i_blob.y + 0.02, i_blob.z + a_corner.y * i_blob.w, 1.0);
  v_local = a_corner;
  v_depth = -(u_view * world).z;
  gl_Position = u_viewProj * world;
}
)";

// Full strength up to a quarter of the radius, half at 0.625, nothing at the rim. Fog lowers the
// alpha instead of mixing in a colour, since the ground below already carries the fog; this relies
// on alpha blending being on.
const char* const kShadowFragment = R"(#version 300 es
precision highp float;
in vec2 v_local;
in float v_depth;
uniform vec4 u_shadow;
uniform vec2 u_fogRange;
out vec4 o_color;
void main() {
  float d = length(v_local);
  float disc = 1.0 - smoothstep(0.25, 1.0, d);
  float fog = clamp((v_depth - u_fogRange.x) / max(u_fogRange.y - u_fogRange.x, 0.001), 0.0, 1.0);
  o_color = vec4(u_shadow.rgb, u_shadow.a * disc * (1.0 - fog));
}
)";

// Maps canvas px, with the origin at the top left and y down, to clip space: on an 800 by 600
// canvas (200, 150) becomes (-0.5, 0.5).
const char* const kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_shape;
layout(location = 4) in vec4 a_params;
layout(location = 5) in vec4 a_outline;
uniform vec2 u_canvasSize;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_shape;
out vec4 v_params;
out vec4 v_outline;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_shape = a_shape;
  v_params = a_params;
  v_outline = a_outline;
  gl_Position = vec4(a_position.x / u_canvasSize.x * 2.0 - 1.0, 1.0 - a_position.y / u_canvasSize.y * 2.0, 0.0, 1.0);
}
)";

// `v_params.y` selects a rectangle below 0.5 and text otherwise. For a rectangle, `v_shape` holds
// the offset from the centre and the half-size: with half-size (50, 20) and radius 8, point (50,
// 0) has distance 0 and so coverage 0.5. For text, the glyph's edge is where the field is 0.5, and
// an outline of 0.2 moves the outer edge to 0.3. The floor on `w` keeps the two `smoothstep` edges
// apart where the field is flat.
const char* const kUiFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_shape;
in vec4 v_params;
in vec4 v_outline;
uniform sampler2D u_image;
uniform sampler2D u_font;
uniform float u_pixelScale;
out vec4 o_color;
void main() {
  if (v_params.y < 0.5) {
    // Rounded rectangle as a distance in canvas px, antialiased over one framebuffer pixel.
    float radius = v_params.x;
    vec2 q = abs(v_shape.xy) - v_shape.zw + radius;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float coverage = clamp(0.5 - d * u_pixelScale, 0.0, 1.0);
    vec4 c = v_color * texture(u_image, v_uv);
    o_color = vec4(c.rgb, c.a * coverage);
  } else {
    float field = texture(u_font, v_uv).r;
    float w = max(fwidth(field) * 0.6, 0.002);
    float fill = smoothstep(0.5 - w, 0.5 + w, field);
    float outline = v_params.z;
    if (outline <= 0.0) {
      o_color = vec4(v_color.rgb, v_color.a * fill);
    } else {
      float outer = smoothstep(0.5 - outline - w, 0.5 - outline + w, field);
      vec4 c = mix(v_outline, v_color, fill);
      o_color = vec4(c.rgb, c.a * outer);
    }
  }
}
)";

}  // namespace qor::engine::gfx::shaders
