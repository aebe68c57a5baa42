// Every picture content names is painted as a picture of its own, not as the plain disc an
// unknown name gets.

#include "app/icon_painter.h"

#include <gtest/gtest.h>

#include <string>

#include "content/content_names.h"

namespace {

TEST(IconPainter, EveryListedIconHasAPictureOfItsOwn) {
  constexpr int kSize = 32;
  const auto fallback = Qor::App::PaintIcon("no such icon", kSize);
  for (size_t i = 0; i < Qor::Content::kIconNames.size(); ++i) {
    const std::string_view name = Qor::Content::kIconNames[i];
    SCOPED_TRACE(std::string(name));
    const auto pixels = Qor::App::PaintIcon(name, kSize);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize * 4));
    EXPECT_NE(pixels, fallback);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(pixels, Qor::App::PaintIcon(Qor::Content::kIconNames[j], kSize)) << Qor::Content::kIconNames[j];
  }
}

}  // namespace
