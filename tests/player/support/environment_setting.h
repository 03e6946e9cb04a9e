// An environment variable set (or, with null, unset) for the life of the
// object; its old value, or its absence, comes back afterwards.
#pragma once

#include <string>

class EnvironmentSetting {
 public:
  EnvironmentSetting(const char* name, const char* value);
  ~EnvironmentSetting();
  EnvironmentSetting(const EnvironmentSetting&) = delete;
  EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;
  // A new value (null: unset) until the object goes.
  void Set(const char* value);

 private:
  std::string name_, old_;
  bool had_;
};
