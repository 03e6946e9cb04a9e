/*
 * Copies an environment variable's prior value, or notes its absence, then sets it; the destructor
 * restores that state through the same Set used for later changes.
 */
#include "tests/player/support/environment_setting.h"

#include <cstdlib>

EnvironmentSetting::EnvironmentSetting(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  // The string getenv returns is copied now, because later setenv calls may change it.
  if (had_) old_ = old;
  Set(value);
}

EnvironmentSetting::~EnvironmentSetting() { Set(had_ ? old_.c_str() : nullptr); }

void EnvironmentSetting::Set(const char* value) {
  if (value != nullptr)
    setenv(name_.c_str(), value, 1);
  else
    unsetenv(name_.c_str());
}
