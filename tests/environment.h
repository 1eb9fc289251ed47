// environment.h -- setting and clearing environment variables in tests: mingw's C library
// has no setenv.
#pragma once

#include <cstdlib>
#include <string>

namespace testing_support {

inline void SetEnv(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnv(const char* name) {
#if defined(_WIN32)
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

}  // namespace testing_support
