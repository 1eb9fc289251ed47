// handle.h -- a reference-counted platform object held in a field.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "platform/errors.h"

namespace platform {

// Calling through an empty handle raises NoObjectError; releasing empties it; releasing an
// empty handle does nothing. Copies share the object, as object references do.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  explicit Handle(std::shared_ptr<T> object) : object_(std::move(object)) {}
  template <class U>
  Handle(const Handle<U>& other) : object_(other.shared()) {}

  T* operator->() const { return &operator*(); }
  T& operator*() const {
    if (!object_) throw NoObjectError("object variable not set: call through an empty handle");
    return *object_;
  }
  explicit operator bool() const { return object_ != nullptr; }
  bool IsNothing() const { return object_ == nullptr; }
  void Release() { object_.reset(); }
  T* get() const { return object_.get(); }
  const std::shared_ptr<T>& shared() const { return object_; }

 private:
  std::shared_ptr<T> object_;
};

template <class T, class... Args>
Handle<T> MakeHandle(Args&&... args) {
  return Handle<T>(std::make_shared<T>(std::forward<Args>(args)...));
}

}  // namespace platform
