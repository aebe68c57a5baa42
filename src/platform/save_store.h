#pragma once
// The persistent key-value store of signed 32-bit integers. Reads see writes made earlier in the
// same frame; CommitFrame makes the frame's writes durable together.

#include <cstdint>
#include <string_view>

namespace qor::engine {

class SaveStore {
 public:
  virtual ~SaveStore() = default;
  virtual int32_t GetInt(std::string_view key, int32_t defaultValue) const = 0;
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  virtual bool Has(std::string_view key) const = 0;
  virtual void Delete(std::string_view key) = 0;
  virtual void CommitFrame() {}
  virtual void Close() {}
};

}  // namespace qor::engine
