/*
 * Checks how AnalyticsStarter drives the in-process social network: it initialises first, reports
 * an activation once that succeeds, and reports nothing after a failure. Two tests start from a
 * MonetisedWorld, where the first activation has already happened during start-up; the other
 * starts offline and enables monetisation by hand, so that the failure can be set up beforehand.
 */
#include "startup/analytics_starter.h"

#include <gtest/gtest.h>

#include "flows/test_world.h"
#include "platform/in_process_ad_network.h"
#include "startup/app_flags.h"
#include "startup/log_capture.h"
#include "startup/monetised_world.h"
#include "startup/startup_gate.h"

namespace {

using Qor::AnalyticsStarter;

// Dereferences the pointer without a check, so the tests build their world before calling it.
qor::engine::InProcessSocialNetwork& Social() { return *qor::engine::InProcessSocial(); }

TEST(AnalyticsStarter, FirstActivationInitialisesThenReportsOnce) {
  test::MonetisedWorld world;
  EXPECT_TRUE(Social().IsInitialised());
  EXPECT_EQ(Social().Initialisations(), 1);
  EXPECT_EQ(Social().Activations(), 1);
  world.Advance(2);
  EXPECT_EQ(Social().Activations(), 1) << "a scene's frames report nothing more";

  // Already initialised: the activation goes out at once, with no second initialisation.
  AnalyticsStarter::Instance().Activate();
  EXPECT_EQ(Social().Initialisations(), 1);
  EXPECT_EQ(Social().Activations(), 2);
}

TEST(AnalyticsStarter, FailedInitialisationReportsNothingAndIsNotRetried) {
  test::TestWorld world;  // offline: monetisation stays off until switched on by hand below
  // Has to come before EnableMonetisation, because the attempt is made inside that call: the
  // counts below are read with no frame in between.
  Social().FailInitialisation(true);
  test::LogCapture log;
  // EnableMonetisation does nothing while this flag is false, so it is set first.
  Qor::AppFlags::AdsEnabled = true;
  Qor::StartupGate::Instance()->EnableMonetisation();
  EXPECT_EQ(Social().Initialisations(), 1);
  EXPECT_EQ(Social().Activations(), 0);
  EXPECT_FALSE(Social().IsInitialised());
  world.Advance(3);
  EXPECT_EQ(Social().Initialisations(), 1);
  EXPECT_EQ(Social().Activations(), 0);
  EXPECT_TRUE(log.Contains("Analytics:"));
}

TEST(AnalyticsStarter, VisibilityChangesOnlyLog) {
  test::MonetisedWorld world;
  test::LogCapture log;
  // Read beforehand to show that hiding the game does not pause or slow its clock.
  const float timeScale = world.GetEngine().GetTime().timeScale;
  AnalyticsStarter::Instance().OnVisibilityChanged(false);
  AnalyticsStarter::Instance().OnVisibilityChanged(true);
  ASSERT_EQ(log.Lines().size(), 2u);
  // Every line of the starter opens with its one prefix.
  EXPECT_EQ(log.Lines()[0].text.substr(0, 10), log.Lines()[1].text.substr(0, 10));
  EXPECT_NE(log.Lines()[0].text.find("False"), std::string::npos);
  EXPECT_NE(log.Lines()[1].text.find("True"), std::string::npos);
  EXPECT_EQ(world.GetEngine().GetTime().timeScale, timeScale);
  EXPECT_EQ(Social().Initialisations(), 1);
  EXPECT_EQ(Social().Activations(), 1);
}

}  // namespace
