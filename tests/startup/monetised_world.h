#pragma once
// The game on a save that already holds the monetisation mark, as every run after the switch was
// first seen on: ads are on from the first frame and no request is made.

#include <gtest/gtest.h>

#include "core/save_keys.h"
#include "flows/test_world.h"
#include "platform/in_process_ad_network.h"

namespace test {

class MonetisedWorld : public TestWorld {
 public:
  explicit MonetisedWorld(Qor::GameOptions options = {}) : TestWorld(std::move(options)) {
    Save().SetInt(Qor::SaveKeys::kMonetisationMark, 1);
    Restart();
  }

  qor::engine::InProcessAdNetwork& Ads() { return GetGame().AdNetwork(); }
  const qor::engine::InProcessAdNetwork::Stats& AdStats() { return Ads().GetStats(); }
  // Game time until the network has an ad of `format` ready (the banner: loaded).
  bool WaitForAd(qor::engine::AdFormat format, double maxSeconds = 5) {
    return Until([&] {
      return format == qor::engine::AdFormat::Banner ? AdStats().bannerLoaded : Ads().ReadyNow(format);
    }, maxSeconds);
  }
};

}  // namespace test
