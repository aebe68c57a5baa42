/*
 * Checks how start-up settings become the address that is asked, which address formats are
 * accepted, and how a JSON settings file is read into a settings object. The address tests are
 * tables run through one loop that prints the format on failure. The file tests share a fixture
 * that writes text into a temporary folder and returns its path for LoadStartupSettings. That call
 * reports through its returned string, empty for success and the error text otherwise, while the
 * values land in the object passed as its second argument.
 */
#include "startup/startup_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "content/catalogue.h"
#include "platform/data_file.h"
#include "platform/temp_dir.h"

namespace {

using Qor::StartupSettings;

TEST(StartupSettingsAddress, ThePlaceholderIsReplacedAsPlainText) {
  struct Case {
    const char* format;
    const char* address;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/switch/{}", "http://127.0.0.1:8080/switch/20106"},
      {"https://switch.example/apps/{}/switch.json", "https://switch.example/apps/20106/switch.json"},
      // Only the one placeholder is filled; nothing else is read as a format.
      {"http://h/{}?app={}", "http://h/20106?app={}"},
      {"http://h/{0}/{:x}/{}", "http://h/{0}/{:x}/20106"},
      {"http://h/%s%n%d/{}", "http://h/%s%n%d/20106"},
      {"http://h/{{}}/{}", "http://h/{20106}/{}"},
      {"http://h/static/switch.json", "http://h/static/switch.json"},
      {"", ""},
  };
  for (const Case& c : cases) {
    StartupSettings settings;
    settings.CheckAddressFormat = c.format;
    EXPECT_EQ(settings.CheckAddress(), c.address) << c.format;
  }
  // Pinned as a literal because the expected addresses above spell the number out.
  EXPECT_EQ(StartupSettings::AppNumber, 20106);
  EXPECT_EQ(StartupSettings{}.CheckAddressFormat, StartupSettings::kDefaultCheckAddressFormat);
}

TEST(StartupSettingsAddress, OnlyAnHttpAddressWithAHostAndOnePlaceholderIsUsable) {
  struct Case {
    const char* format;
    const char* problem;  // what the refusal says; empty when the format is usable
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/switch/{}", ""},
      {"https://switch.qor-game.net/apps/{}/switch.json", ""},
      {"HTTPS://Switch.Example/{}", ""},
      {"http://[::1]:8080/{}", ""},
      {"http://[::1]/s?app={}", ""},
      {"http://h:1/{}#top", ""},
      {"http://h:65535/{}", ""},
      {"{}", "http:// or https://"},
      {"", "http:// or https://"},
      {"127.0.0.1:8080/switch/{}", "http:// or https://"},
      {"ftp://h/{}", "http:// or https://"},
      {"file:///etc/{}", "http:// or https://"},
      {"http:/h/{}", "http:// or https://"},
      {"http://h/switch.json", "exactly one {}"},
      {"http://h/{}/{}", "exactly one {}"},
      {"http://h/{}?app={}", "exactly one {}"},
      {"http://h/{{}}", "exactly one {}"},
      {"http://h/{0}", "exactly one {}"},
      {"http://h/{", "exactly one {}"},
      {"http://{}/switch", "after the host"},
      {"http://h{}.example/", "after the host"},
      {"http://h:{}/", "after the host"},
      {"http://h/switch#{}", "after the host"},
      {"http:///{}", "names no host"},
      {"http://:8080/{}", "names no host"},
      {"http://[]:8080/{}", "names no host"},
      {"http://user@h/{}", "user name"},
      {"http://evil.example@127.0.0.1/{}", "user name"},
      {"http://h_:x/{}", "port"},
      {"http://h:0/{}", "port"},
      {"http://h:65536/{}", "port"},
      {"http://h:/{}", "port"},
      {"http://h:8080:9/{}", "port"},
      {"http://[::1/{}", "closing ']'"},
      {"http://[::1]x/{}", "other than a port"},
      {"http://[fe80::1%eth0]/{}", "IPv6 host is not an address"},
      {"http://h!/{}", "not a host name"},
      {"http://h/ {}", "space"},
      {"http://h/\t{}", "control character"},
      {"http://h/\xC3\xA9/{}", "not ASCII"},
  };
  for (const Case& c : cases) {
    const std::string problem = Qor::AddressFormatProblem(c.format);
    // Usable formats need their own branch: searching any text for an empty fragment succeeds at
    // position 0, so a wrongly refused format would pass the check below.
    if (c.problem[0] == '\0') {
      EXPECT_EQ(problem, "") << c.format;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.format << " -> '" << problem << "'";
    }
  }
  // A settings file that leaves the address out keeps this default, so it has to pass the same
  // check.
  EXPECT_EQ(Qor::AddressFormatProblem(StartupSettings::kDefaultCheckAddressFormat), "");
}

class StartupSettingsFile : public ::testing::Test {
 protected:
  // Each call overwrites the same settings.json, so a path from an earlier call shows the newest
  // text. The stream is a temporary that closes at the end of its statement, so the text is on
  // disk before the path is returned. Binary mode keeps the bytes exact, which the expected line
  // and column numbers rely on.
  std::string Write(const std::string& text) {
    const std::string path = (dir_ / "settings.json").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  qor::test::TempDir dir_;
};

TEST_F(StartupSettingsFile, TheShippedFileHoldsTheShippedConfiguration) {
  StartupSettings settings;
  ASSERT_EQ(Qor::LoadStartupSettings(Qor::Content::DataPath("settings.json"), settings), "");
  EXPECT_EQ(settings.AdAppId.size(), 14u);
  EXPECT_EQ(settings.AdAppKey.size(), 32u);
  EXPECT_EQ(settings.BannerPlacementId.size(), 14u);
  EXPECT_EQ(settings.RewardedPlacementId.size(), 14u);
  EXPECT_EQ(settings.InterstitialPlacementId.size(), 14u);
  // Both identifiers have the same length, so the size checks alone would miss one value copied
  // into both places.
  EXPECT_NE(settings.RewardedPlacementId, settings.InterstitialPlacementId);
  EXPECT_EQ(settings.requestTimeoutSeconds, 100);
  const std::string& format = settings.CheckAddressFormat;
  // This has to stop the test on failure: adding 2 to npos wraps round to 1, and the next search
  // would start from a meaningless position.
  ASSERT_NE(format.find("{}"), std::string::npos);
  EXPECT_EQ(format.find("{}", format.find("{}") + 2), std::string::npos) << "one placeholder only";
  EXPECT_NE(settings.CheckAddress().find("20106"), std::string::npos);
}

TEST_F(StartupSettingsFile, AbsentMembersKeepTheirDefaults) {
  StartupSettings settings;
  // Set before loading to show that a member missing from the file is left alone rather than
  // cleared. The unknown member "other" must not make the load fail either.
  settings.AdAppId = "kept";
  ASSERT_EQ(Qor::LoadStartupSettings(Write(R"({"switch":{},"other":1})"), settings), "");
  EXPECT_EQ(settings.CheckAddressFormat, StartupSettings::kDefaultCheckAddressFormat);
  EXPECT_EQ(settings.requestTimeoutSeconds, 100);
  EXPECT_EQ(settings.AdAppId, "kept");

  // Loads into the same object again, so values given in the file replace those already there. A
  // timeout may be a fraction, and 2.5 is exact in binary, so plain equality holds.
  ASSERT_EQ(Qor::LoadStartupSettings(Write(R"({"switch":{"addressFormat":"http://x/{}","timeoutSeconds":2.5}})"),
                                     settings),
            "");
  EXPECT_EQ(settings.CheckAddressFormat, "http://x/{}");
  EXPECT_EQ(settings.requestTimeoutSeconds, 2.5);
}

TEST_F(StartupSettingsFile, BadFilesAndMembersAreNamed) {
  struct Case {
    const char* text;
    const char* named;  // what the error must mention
  };
  const Case cases[] = {
      {"not json", "line 1, column 2: syntax error"},
      {"{\n  \"switch\": {\n    \"timeoutSeconds\": 10,\n  }\n}", "line 4, column 3: syntax error"},
      {"[1,2]", ": line 1, column 1: the text holds a list, not a JSON object"},
      {R"({"switch":{"timeoutSeconds":5,"timeoutSeconds":-1}})", "\"switch.timeoutSeconds\" appears twice"},
      {"\xEF\xBB\xBF{}", "byte-order mark"},
      {"not json", ": line 1, column 2: syntax error while parsing value - invalid literal"},
      {R"({"switch":{"addressFormat":5}})", "switch.addressFormat"},
      {R"({"switch":{"timeoutSeconds":0}})", "switch.timeoutSeconds"},
      {R"({"switch":{"timeoutSeconds":-3}})", "switch.timeoutSeconds"},
      {R"({"switch":{"timeoutSeconds":"100"}})", "switch.timeoutSeconds"},
      {R"({"switch":"http://x/{}"})", "'switch'"},
      {R"({"ads":["a6184f20c93b7e"]})", "'ads'"},
      {R"({"ads":{"appId":1}})", "ads.appId"},
      {R"({"ads":{"rewardedPlacement":null}})", "ads.rewardedPlacement"},
  };
  for (const Case& c : cases) {
    StartupSettings settings;
    const std::string path = Write(c.text);
    const std::string error = Qor::LoadStartupSettings(path, settings);
    EXPECT_NE(error.find(path), std::string::npos) << c.text << " -> " << error;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.text << " -> " << error;
  }
  StartupSettings settings;
  const std::string missing = (dir_ / "absent.json").string();
  EXPECT_EQ(Qor::LoadStartupSettings(missing, settings), missing + ": cannot be read");
  // Past the data file limit: refused on its size, before a byte is read.
  const std::string huge = Write("{}");
  // Growing the two-byte file to one byte past the limit gives 16777217 bytes, the figure the
  // message must quote, without the test writing them out.
  std::filesystem::resize_file(huge, qor::engine::kMaxDataFileBytes + 1);
  EXPECT_EQ(Qor::LoadStartupSettings(huge, settings), huge + ": 16777217 bytes; a data file holds at most 16777216 bytes (16 MiB)");
  EXPECT_EQ(Qor::LoadStartupSettings(dir_.Path().string(), settings), dir_.Path().string() + ": is a folder, not a data file");
}

TEST_F(StartupSettingsFile, AKeyOfTheWrongTypeIsNamedNotShown) {
  StartupSettings settings;
  const std::string error =
      Qor::LoadStartupSettings(Write(R"({"ads":{"appKey":{"secret":"5c1e0d7a9b3f46e2a8d41c07b9e35f62"}}})"), settings);
  EXPECT_NE(error.find("ads.appKey"), std::string::npos) << error;
  // Looking for the first eight characters also catches a message that quotes the key cut short.
  EXPECT_EQ(error.find("5c1e0d7a"), std::string::npos) << error;

  // Nor does a syntax error quote it, though the key is the text read last.
  for (const char* text : {R"({"ads":{"appKey":"5c1e0d7a9b3f46e2a8d41c07b9e35f62)",
                           "{\"ads\":{\"appKey\":\"5c875e7ca94e71b5169d24de48f021d1\n\"}}"}) {
    // The first text ends inside the key's string and the second has a raw line break in it, which
    // JSON forbids, so both fail while the key is being read.
    const std::string syntax = Qor::LoadStartupSettings(Write(text), settings);
    EXPECT_NE(syntax.find("syntax error"), std::string::npos) << syntax;
    EXPECT_EQ(syntax.find("5c1e0d7a"), std::string::npos) << syntax;
  }
}

}  // namespace
