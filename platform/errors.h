// errors.h -- the one family of errors that every failing platform operation raises.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

using HRESULT = std::int32_t;
inline constexpr HRESULT D3D_OK = 0;
inline constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// Base of everything the ignore-and-continue helper swallows. Ending the process is
// deliberately not one of these (see ProcessEnded in system.h).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A platform operation reported failure; the message names the operation and the reason.
class FailureStatus : public Error {
 public:
  FailureStatus(HRESULT status, const std::string& what) : Error(what), status_(status) {}
  HRESULT status() const { return status_; }

 private:
  HRESULT status_;
};

// A call through a handle that holds no object.
class NoObjectError : public Error {
 public:
  using Error::Error;
};

// Integer or floating-point result that does not fit its target.
class OverflowError : public Error {
 public:
  using Error::Error;
};

// Subscript or list position outside its array.
class OutOfRangeError : public Error {
 public:
  using Error::Error;
};

}  // namespace platform
