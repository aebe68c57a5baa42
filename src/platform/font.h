#pragma once
// A TrueType font for UI text: metrics and layout work without GL (the game measures labels
// headless); the glyph atlas is a signed distance field, so one bake draws crisp text at any
// size and gives outlines for free.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/render_frame.h"

namespace qor::engine::gfx {

enum class FontOutcome { Ok, FileMissing, BadFile };

class Font;

struct FontResult {
  FontOutcome outcome = FontOutcome::Ok;
  std::string error{};  // names the path and what to do
  std::shared_ptr<const Font> font{};
};

// One glyph to draw: canvas px (y down) and atlas texture coordinates.
struct GlyphQuad {
  Vec2 min, max;
  Vec2 uvMin, uvMax;
};

class Font {
 public:
  static constexpr int kFirstChar = 32, kLastChar = 126;
  static constexpr float kAtlasPixelHeight = 48;  // size the distance field is baked at
  static constexpr int kAtlasPadding = 8;          // atlas px of field around each glyph

  static FontResult Load(const std::filesystem::path& path);
  // QOR_FONT when set (a .ttf file, or a folder holding the DejaVu fonts), else the system
  // DejaVu Sans Bold, then DejaVu Sans.
  static FontResult LoadDefault();
  static std::vector<std::filesystem::path> DefaultPaths();

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::filesystem::path& Path() const { return _path; }

  // Width of the widest line and height of all lines, canvas px. Empty text measures zero.
  Vec2 MeasureText(std::string_view text, float pixelHeight) const;
  // Distance from one line's top to the next.
  float LineAdvance(float pixelHeight) const;

  // Appends the quads of `text` whose first line's top is at origin.y; each line starts at,
  // centres on or ends at origin.x by `align`.
  void Layout(std::string_view text, float pixelHeight, Vec2 origin, TextAlign align,
              std::vector<GlyphQuad>& out) const;

  int AtlasWidth() const { return _atlasWidth; }
  int AtlasHeight() const { return _atlasHeight; }
  // The distance field, one byte per texel, row 0 at the top; 128 is the glyph edge and each
  // atlas px outward lowers the value by kFieldStep. Takes some tens of milliseconds.
  std::vector<uint8_t> BakeAtlas() const;
  static constexpr float kFieldStep = 128.0f / kAtlasPadding;

 private:
  struct Glyph {
    float advance = 0;         // atlas px at kAtlasPixelHeight
    int x0 = 0, y0 = 0;        // field box offset from the pen on the baseline, atlas px, y down
    int width = 0, height = 0;  // field box size; zero for blanks
    int atlasX = 0, atlasY = 0;
  };
  struct Face;

  Font() = default;
  bool Init(std::vector<uint8_t> bytes, std::string& error);
  const Glyph& GlyphFor(char32_t c) const;
  float Kerning(char32_t a, char32_t b) const;  // atlas px
  template <class LineFn>
  void ForEachLine(std::string_view text, LineFn&& fn) const;

  std::filesystem::path _path;
  std::unique_ptr<Face> _face;
  std::vector<Glyph> _glyphs;   // kFirstChar..kLastChar
  std::vector<float> _kerning;  // glyph x glyph, atlas px
  float _baseScale = 0;         // font units to atlas px
  float _ascent = 0, _lineGap = 0;  // atlas px
  int _atlasWidth = 0, _atlasHeight = 0;
};

}  // namespace qor::engine::gfx
