/*
 * Turns a TrueType file into tables, then answers text questions from them. Load reads the bytes
 * and Init fills the glyph metrics, atlas boxes and kerning once; the public text and bake methods
 * are const and only read those tables. Everything is stored in atlas px at kAtlasPixelHeight, and
 * MeasureText and Layout scale it by pixelHeight / 48. Layout and BakeAtlas meet in the glyph
 * boxes: one takes texture coordinates from them, the other writes the field there, so both must
 * see the same packing.
 */
#include "platform/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qor::engine::gfx {
namespace {

// Both ends count: 126 - 32 + 1 = 95 glyphs.
constexpr int kGlyphCount = Font::kLastChar - Font::kFirstChar + 1;
constexpr int kAtlasRowWidth = 512;
constexpr int kAtlasGap = 1;  // texels between glyph boxes, so linear filtering never bleeds
const std::filesystem::path kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";
constexpr const char* kBoldFile = "DejaVuSans-Bold.ttf";
constexpr const char* kRegularFile = "DejaVuSans.ttf";

// The next character of a line as one of our glyphs: multi-byte UTF-8 sequences become '?'.
char32_t NextChar(std::string_view line, size_t& i) {
  const auto byte = static_cast<unsigned char>(line[i++]);
  // Control characters such as a tab take the place of one space.
  if (byte < 0x80) return byte < Font::kFirstChar ? U' ' : static_cast<char32_t>(byte);
  while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
  // The continuation bytes were skipped above, so the two bytes C3 A9 give one '?' rather than
  // two.
  return U'?';
}

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

struct Font::Face {
  std::vector<uint8_t> bytes;  // stbtt keeps pointers into this
  stbtt_fontinfo info{};
};

// Defined here because unique_ptr<Face> can only be destroyed where Face is a complete type.
Font::~Font() = default;

std::vector<std::filesystem::path> Font::DefaultPaths() {
  // An empty QOR_FONT counts as unset.
  if (const char* env = std::getenv("QOR_FONT"); env != nullptr && *env != '\0') {
    const std::filesystem::path chosen = env;
    std::error_code ec;
    if (std::filesystem::is_directory(chosen, ec)) return {chosen / kBoldFile, chosen / kRegularFile};
    // A path that does not exist also lands here, so LoadDefault can name it in its error.
    return {chosen};
  }
  return {kDejaVuFolder / kBoldFile, kDejaVuFolder / kRegularFile};
}

FontResult Font::LoadDefault() {
  const std::vector<std::filesystem::path> paths = DefaultPaths();
  std::string tried;
  for (const auto& path : paths) {
    std::error_code ec;
    // The first file that exists decides the result: if it is broken, the caller gets BadFile and
    // the later paths are not tried.
    if (std::filesystem::is_regular_file(path, ec)) return Load(path);
    tried += (tried.empty() ? "" : ", ") + path.string();
  }
  // Same test as in DefaultPaths, so the advice fits the place the paths came from.
  const bool fromEnv = std::getenv("QOR_FONT") != nullptr && *std::getenv("QOR_FONT") != '\0';
  return {FontOutcome::FileMissing,
          "font not found: " + tried +
              (fromEnv ? " (from QOR_FONT; point it at a .ttf file)"
                       : " (install the fonts-dejavu-core package or set QOR_FONT to a .ttf file)"),
          nullptr};
}

FontResult Font::Load(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || !ReadFile(path, bytes)) {
    return {FontOutcome::FileMissing, "font not found: " + path.string(), nullptr};
  }
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<Font> font(new Font());
  font->_path = path;
  std::string error;
  if (!font->Init(std::move(bytes), error)) {
    return {FontOutcome::BadFile, "font " + path.string() + " is not usable: " + error, nullptr};
  }
  return {FontOutcome::Ok, {}, std::move(font)};
}

bool Font::Init(std::vector<uint8_t> bytes, std::string& error) {
  _face = std::make_unique<Face>();
  // The bytes must reach their final place before stbtt_InitFont, which keeps pointers into them;
  // changing the vector later would leave info dangling.
  _face->bytes = std::move(bytes);
  const unsigned char* data = _face->bytes.data();
  // Data under 12 bytes is too short for a font header, so it gets the same -1 that stbtt returns
  // for an unknown format.
  const int offset = _face->bytes.size() >= 12 ? stbtt_GetFontOffsetForIndex(data, 0) : -1;
  if (offset < 0 || !stbtt_InitFont(&_face->info, data, offset)) {
    error = "not a TrueType font";
    return false;
  }
  const stbtt_fontinfo& info = _face->info;
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  // stbtt divides by this height to get the scale, so zero must stop here. Descent is normally
  // negative: 1900 and -500 give 2400 units, and a scale of 48 / 2400 = 0.02.
  if (ascent - descent <= 0) {
    error = "the font has no vertical metrics";
    return false;
  }
  _baseScale = stbtt_ScaleForPixelHeight(&info, kAtlasPixelHeight);
  _ascent = static_cast<float>(ascent) * _baseScale;
  _lineGap = static_cast<float>(lineGap) * _baseScale;

  // Boxes as stbtt_GetCodepointSDF will make them, packed in rows now so that layout (which
  // needs texture coordinates) works before any bake.
  _glyphs.assign(kGlyphCount, {});
  // Boxes fill a row from left to right; the tallest one in the row decides where the next row
  // starts.
  int penX = kAtlasGap, penY = kAtlasGap, rowHeight = 0;
  for (int c = kFirstChar; c <= kLastChar; ++c) {
    Glyph& g = _glyphs[c - kFirstChar];
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info, c, &advance, &bearing);
    g.advance = static_cast<float>(advance) * _baseScale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(&info, c, _baseScale, _baseScale, 0, 0, &x0, &y0, &x1, &y1);
    // Width stays 0 for these, which is how Layout and BakeAtlas know to skip them.
    if (x0 == x1 || y0 == y1) continue;  // a blank: advance only
    // The field needs room outside the outline on all four sides: a 20 x 30 bitmap becomes a 36 x
    // 46 box that starts 8 px further up and left.
    g.x0 = x0 - kAtlasPadding;
    g.y0 = y0 - kAtlasPadding;
    g.width = x1 - x0 + 2 * kAtlasPadding;
    g.height = y1 - y0 + 2 * kAtlasPadding;
    // With penX at 480, a box 36 wide would need 480 + 36 + 1 = 517 > 512, so it opens a new row
    // at penX 1.
    if (penX + g.width + kAtlasGap > kAtlasRowWidth) {
      penX = kAtlasGap;
      penY += rowHeight + kAtlasGap;
      rowHeight = 0;
    }
    g.atlasX = penX;
    g.atlasY = penY;
    penX += g.width + kAtlasGap;
    rowHeight = std::max(rowHeight, g.height);
  }
  _atlasWidth = kAtlasRowWidth;
  _atlasHeight = penY + rowHeight + kAtlasGap;
  if (_glyphs['A' - kFirstChar].width == 0) {
    error = "the font has no Latin letters";
    return false;
  }

  // A full 95 x 95 table, 9025 entries, makes kerning a plain lookup during layout.
  _kerning.assign(static_cast<size_t>(kGlyphCount) * kGlyphCount, 0.0f);
  for (int a = kFirstChar; a <= kLastChar; ++a) {
    for (int b = kFirstChar; b <= kLastChar; ++b) {
      const int kern = stbtt_GetCodepointKernAdvance(&info, a, b);
      _kerning[static_cast<size_t>(a - kFirstChar) * kGlyphCount + (b - kFirstChar)] =
          static_cast<float>(kern) * _baseScale;
    }
  }
  return true;
}

// The '?' used for characters outside the range is itself inside it, so the index stays valid.
const Font::Glyph& Font::GlyphFor(char32_t c) const {
  if (c < static_cast<char32_t>(kFirstChar) || c > static_cast<char32_t>(kLastChar)) c = U'?';
  return _glyphs[c - kFirstChar];
}

float Font::Kerning(char32_t a, char32_t b) const {
  // The left character picks the row and the right one the column: 'A' then 'V' is 33 * 95 + 54 =
  // 3189.
  return _kerning[static_cast<size_t>(a - kFirstChar) * kGlyphCount + (b - kFirstChar)];
}

// Calls fn with each line and its index, without the line break or a '\r' before it. "a\n" gives
// two lines, "a" and an empty one, and empty text gives one empty line. The views point into text.
template <class LineFn>
void Font::ForEachLine(std::string_view text, LineFn&& fn) const {
  size_t start = 0;
  int index = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fn(line, index++);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

// The gap is kept as a share of the height: a _lineGap of 4.8 makes 20 px text advance 20 * 1.1 =
// 22 px.
float Font::LineAdvance(float pixelHeight) const {
  return pixelHeight * (1.0f + _lineGap / kAtlasPixelHeight);
}

Vec2 Font::MeasureText(std::string_view text, float pixelHeight) const {
  if (text.empty()) return {};
  const float k = pixelHeight / kAtlasPixelHeight;
  float widest = 0;
  int lines = 0;
  ForEachLine(text, [&](std::string_view line, int) {
    float pen = 0;
    // 0 means no character yet, so a line's first glyph gets no kerning.
    char32_t previous = 0;
    for (size_t i = 0; i < line.size();) {
      const char32_t c = NextChar(line, i);
      if (previous != 0) pen += Kerning(previous, c);
      pen += GlyphFor(c).advance;
      previous = c;
    }
    widest = std::max(widest, pen * k);
    ++lines;
  });
  // The last line adds its height without a gap: three lines of 20 px with an advance of 22
  // measure 20 + 2 * 22 = 64.
  return {widest, pixelHeight + static_cast<float>(lines - 1) * LineAdvance(pixelHeight)};
}

void Font::Layout(std::string_view text, float pixelHeight, Vec2 origin, TextAlign align,
                  std::vector<GlyphQuad>& out) const {
  const float k = pixelHeight / kAtlasPixelHeight;
  const float invW = 1.0f / static_cast<float>(_atlasWidth);
  const float invH = 1.0f / static_cast<float>(_atlasHeight);
  ForEachLine(text, [&](std::string_view line, int index) {
    float startX = origin.x;
    if (align != TextAlign::Left) {
      // The line holds no '\n', so this measures that line alone and each line is aligned by its
      // own width. With origin.x 200 and width 100, centred text starts at 150 and right-aligned
      // text at 100.
      const float width = MeasureText(line, pixelHeight).x;
      startX -= align == TextAlign::Center ? width * 0.5f : width;
    }
    // origin.y is the top of the text, while glyph offsets count from the baseline, hence the
    // ascent.
    const float baseline = origin.y + static_cast<float>(index) * LineAdvance(pixelHeight) + _ascent * k;
    float pen = 0;  // atlas px
    char32_t previous = 0;
    for (size_t i = 0; i < line.size();) {
      const char32_t c = NextChar(line, i);
      if (previous != 0) pen += Kerning(previous, c);
      const Glyph& g = GlyphFor(c);
      if (g.width > 0) {
        GlyphQuad q;
        // x0 and y0 already include the padding, so quads reach past the visible letter and
        // neighbours may overlap.
        q.min = {startX + (pen + static_cast<float>(g.x0)) * k, baseline + static_cast<float>(g.y0) * k};
        q.max = q.min + Vec2{static_cast<float>(g.width), static_cast<float>(g.height)} * k;
        q.uvMin = {static_cast<float>(g.atlasX) * invW, static_cast<float>(g.atlasY) * invH};
        q.uvMax = {static_cast<float>(g.atlasX + g.width) * invW,
                   static_cast<float>(g.atlasY + g.height) * invH};
        out.push_back(q);
      }
      // Blanks move the pen too, though they add no quad.
      pen += g.advance;
      previous = c;
    }
  });
}

std::vector<uint8_t> Font::BakeAtlas() const {
  // Zero reads as far outside a glyph, so gaps and skipped glyphs stay empty.
  std::vector<uint8_t> pixels(static_cast<size_t>(_atlasWidth) * _atlasHeight, 0);
  for (int c = kFirstChar; c <= kLastChar; ++c) {
    const Glyph& g = _glyphs[c - kFirstChar];
    if (g.width == 0) continue;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    // With 128 at the edge and 16 per px, the field is 80 at 3 px out and reaches 0 at 8 px, just
    // where the padding ends.
    unsigned char* field = stbtt_GetCodepointSDF(&_face->info, _baseScale, c, kAtlasPadding, 128,
                                                 kFieldStep, &w, &h, &xoff, &yoff);
    if (field == nullptr) continue;
    // The box was computed the same way at load; copy what overlaps in case of a mismatch.
    const int copyW = std::min(w, g.width), copyH = std::min(h, g.height);
    for (int y = 0; y < copyH; ++y) {
      // Rows are w apart in the source but _atlasWidth apart in the atlas, so they are copied one
      // by one.
      std::copy_n(field + static_cast<size_t>(y) * w, copyW,
                  pixels.begin() + static_cast<ptrdiff_t>((g.atlasY + y) * _atlasWidth + g.atlasX));
    }
    stbtt_FreeSDF(field, nullptr);
  }
  return pixels;
}

}  // namespace qor::engine::gfx
