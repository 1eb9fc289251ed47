// dx8.h -- the DirectX 8 root object, from which input, sound and Direct3D are reached.
#pragma once

#include <string>

#include "platform/d3d8.h"
#include "platform/dinput8.h"
#include "platform/dsound8.h"

namespace platform {

// Each creation yields an empty handle when the service is not available on this machine.
class DirectX8 {
 public:
  virtual ~DirectX8() = default;
  virtual Handle<DirectInput8> DirectInputCreate() = 0;
  // The empty identifier names the default output device.
  virtual Handle<DirectSound8> DirectSoundCreate(const std::string& device_id) = 0;
  virtual Handle<Direct3D8> Direct3DCreate() = 0;
};

}  // namespace platform
