#include <gtest/gtest.h>

#include <string>

#include "platform/shared_library.h"

namespace qor::engine {
namespace {

// A library opened when first needed says what is missing, so a window or the network that
// cannot start names the cause instead of crashing on a null function.
TEST(SharedLibrary, AMissingLibraryOrFunctionIsNamedAndAPresentOneBinds) {
  SharedLibrary missing("libqor-none.so.7");
  int (*anything)(const char*) = nullptr;
  missing.Bind(anything, "puts");
  EXPECT_FALSE(missing.Ok());
  EXPECT_EQ(anything, nullptr);
  EXPECT_NE(missing.Error().find("libqor-none.so.7"), std::string::npos) << missing.Error();

  SharedLibrary libc("libc.so.6");
  int (*found)(const char*) = nullptr;
  libc.Bind(found, "atoi");
  EXPECT_TRUE(libc.Ok()) << libc.Error();
  // Called rather than compared with &atoi: a sanitizer build answers &atoi with its own
  // interceptor, while the library's handle gives the C library's function.
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found("42"), 42);
  void (*absent)() = nullptr;
  libc.Bind(absent, "qor_no_such_function");
  EXPECT_EQ(libc.Error(), "libc.so.6 has no qor_no_such_function");
}

}  // namespace
}  // namespace qor::engine
