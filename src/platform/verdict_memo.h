#pragma once
// A passed check remembered for the exact bytes it passed on, so that a costly check of a data
// file that has not changed is not run again at every start. The memo holds the identity of the
// build that wrote it and a whole copy of the bytes, compared byte for byte: another build, a
// changed byte, and a memo that is missing, cut short or unreadable all read as "not vouched
// for", and the check runs again. It is a cache, not a seal: whoever can write the data file can
// write the memo beside it too.

#include <filesystem>
#include <string>
#include <string_view>

namespace qor::engine {

class VerdictMemo {
 public:
  VerdictMemo() = default;  // remembers nothing: every check runs
  explicit VerdictMemo(std::filesystem::path path) : path_(std::move(path)) {}

  // True when the memo records that exactly `bytes` passed with this build.
  bool Vouches(std::string_view bytes) const;
  // Records that `bytes` passed, replacing what the memo held. Empty when recorded; otherwise why
  // not, naming the memo (nothing is lost but time: the check runs again next start).
  std::string Remember(std::string_view bytes) const;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::string Header() const;

  std::filesystem::path path_;
};

// What tells this build from any other: the version and, where the linker left one, the
// executable's build id, which changes with any change of the code.
std::string BuildIdentity();

// `name` in the user's cache folder ($XDG_CACHE_HOME/qor, else ~/.cache/qor); empty where there is
// none to keep (no usable home, the web).
std::filesystem::path DefaultCachePath(const std::string& name);

}  // namespace qor::engine
