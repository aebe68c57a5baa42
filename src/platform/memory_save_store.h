#pragma once
// A save store that lives in memory only, for tests and throwaway runs.

#include <map>
#include <string>

#include "platform/save_store.h"

namespace qor::engine {

class MemorySaveStore : public SaveStore {
 public:
  int32_t GetInt(std::string_view key, int32_t defaultValue) const override {
    auto it = values_.find(std::string(key));
    return it == values_.end() ? defaultValue : it->second;
  }
  void SetInt(std::string_view key, int32_t value) override { values_[std::string(key)] = value; }
  bool Has(std::string_view key) const override { return values_.count(std::string(key)) > 0; }
  void Delete(std::string_view key) override { values_.erase(std::string(key)); }
  const std::map<std::string, int32_t>& Values() const { return values_; }

 private:
  std::map<std::string, int32_t> values_;
};

}  // namespace qor::engine
