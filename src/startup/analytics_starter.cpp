/*
 * Activation is reported by one of two paths: at once when the network is already initialised,
 * otherwise from the callback handed to Initialise.
 */
#include "startup/analytics_starter.h"

#include "platform/ad_network.h"
#include "platform/log.h"

namespace Qor {

AnalyticsStarter& AnalyticsStarter::Instance() {
  if (!instance_) instance_.reset(new AnalyticsStarter());
  return *instance_;
}

void AnalyticsStarter::ResetForNewProcess() { instance_.reset(); }

void AnalyticsStarter::Line(const char* text) const { qor::engine::Log::Info("{} {}", logPrefix_, text); }

void AnalyticsStarter::Activate() {
  Line("activate");
  qor::engine::SocialNetwork& social = qor::engine::Social();
  if (social.IsInitialised()) {
    Line("already initialised; reporting activation");
    social.ActivateApp();
  } else {
    Line("initialising");
    // Both callbacks look the instance up when they run instead of capturing this, so after
    // ResetForNewProcess they reach a new object and not a destroyed one.
    social.Initialise([] { AnalyticsStarter::Instance().OnSdkInitialised(); },
                      [](bool shown) { AnalyticsStarter::Instance().OnVisibilityChanged(shown); });
  }
}

void AnalyticsStarter::OnSdkInitialised() {
  Line("initialisation complete");
  qor::engine::SocialNetwork& social = qor::engine::Social();
  // Completion does not mean success, so the state is asked again; a failure is logged and not
  // retried here.
  if (social.IsInitialised()) {
    Line("reporting activation");
    social.ActivateApp();
  } else {
    Line("initialisation failed; no activation this run");
  }
}

void AnalyticsStarter::OnVisibilityChanged(bool shown) { Line(shown ? "visibility True" : "visibility False"); }

}  // namespace Qor
