#pragma once
// A system library opened when it is first needed instead of linked, so that a command that never
// uses it does not pay for loading it and everything it pulls in. Each function is bound by
// name; the first one missing (or the library itself) is named in `Error()`.

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace qor::engine {

class SharedLibrary {
 public:
  // The handle stays open for the process: the library's functions are kept in tables.
  explicit SharedLibrary(const char* soname) : soname_(soname) {
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* why = dlerror();
      error_ = why != nullptr ? why : std::string(soname) + " could not be opened";
    }
  }

  template <typename Function>
  void Bind(Function& function, const char* name) {
    static_assert(std::is_pointer_v<Function>);
    function = handle_ != nullptr ? reinterpret_cast<Function>(dlsym(handle_, name)) : nullptr;
    if (function == nullptr && error_.empty()) error_ = std::string(soname_) + " has no " + name;
  }

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  const char* soname_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace qor::engine
