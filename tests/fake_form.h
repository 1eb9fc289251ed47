// fake_form.h -- a Form1 on the recording platform, for the tests of the program's logic.
#pragma once

#include <gtest/gtest.h>

#include "app/form1.h"
#include "camera/module1.h"
#include "platform/fake/fake_platform.h"

namespace testing_support {

using platform::fake::Calls;

class FakeForm : public ::testing::Test {
 protected:
  FakeForm() { camera::BuildTrigTables(); }

  platform::fake::World& world() { return *system.world; }
  const Calls& log() { return system.world->log; }
  // Runs the Load event until the fake process ends; returns the exit status.
  int RunProgram() { return system.RunToEnd(form); }

  platform::fake::FakeSystem system;
  app::Form1 form{system};
};

// Whether a camera stands where the walk starts, neither moved nor turned: the values that
// differ, where it does not.
inline ::testing::AssertionResult AtStartPose(const camera::Camera& camera) {
  camera::Camera start;
  camera::SetStartPose(start);
  if (camera.CamPos.x == start.CamPos.x && camera.CamPos.z == start.CamPos.z &&
      camera.CamYaw == start.CamYaw && camera.CamPitch == start.CamPitch) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "at x " << camera.CamPos.x << " z " << camera.CamPos.z << " yaw " << camera.CamYaw
         << " pitch " << camera.CamPitch << ", the start being x " << start.CamPos.x << " z "
         << start.CamPos.z << " yaw " << start.CamYaw << " pitch " << start.CamPitch;
}

// The lines that Init logs when every object is present, the window handle being 42.
inline const Calls kInitLog = {
    "New DirectX8",
    "DirectInputCreate",
    "CreateDevice GUID_SysKeyboard",
    "CreateDevice guid_SysMouse",
    "SetCommonDataFormat GUID_SysKeyboard 1",
    "SetCommonDataFormat guid_SysMouse 2",
    "SetCooperativeLevel GUID_SysKeyboard 42 10",
    "SetCooperativeLevel guid_SysMouse 42 10",
    "Acquire GUID_SysKeyboard",
    "Acquire guid_SysMouse",
    "DirectSoundCreate \"\"",
    "SetCooperativeLevel DSound 42 1",
    "CreateSoundBufferFromFile /opt/walk\\logoff.wav 0",
    "CreateSoundBufferFromFile /opt/walk\\step.wav 160",
    "SetVolume step.wav -1000",
    "SetFrequency step.wav 7540",
    "Direct3DCreate",
    "CreateDevice 0 1 42 32",
    "SetRenderState 22 1",
    "SetRenderState 7 1",
    "SetRenderState 8 3",
    "SetRenderState 137 4294967295",
    "SetRenderState 139 16777215",
    "SetTextureStageState 0 16 2",
    "SetTextureStageState 0 17 2",
    "New D3DX8",
    "CreateTextureFromFile /opt/walk\\UVMAP.bmp",
    "CreateTextureFromFile /opt/walk\\floor.bmp",
    "CreateTextureFromFile /opt/walk\\stucco8.bmp",
    "SetMaterial",
    "CreateVertexBuffer 768 0 274 0",
    "CreateVertexBuffer 768 0 274 0",
    "CreateIndexBuffer 72 0 101 0",
    "CreateIndexBuffer 72 0 101 0",
    "Fill vb1 0 768 0",
    "Fill vb2 0 768 0",
    "Fill ib3 0 72 0",
    "Fill ib4 0 72 0",
    "SetVertexShader 274",
};

// One frame's render step with every object present.
inline const Calls kFrameLog = {
    "SetTransform 3",
    "Clear 0 3 255 1 0",
    "BeginScene",
    "SetTexture 0 floor.bmp",
    "SetStreamSource 0 vb2 32",
    "SetIndices ib4 -1",
    "DrawIndexedPrimitive 4 1 24 0 2",
    "SetTexture 0 stucco8.bmp",
    "DrawIndexedPrimitive 4 1 24 6 8",
    "SetTexture 0 floor.bmp",
    "DrawIndexedPrimitive 4 1 24 30 2",
    "SetTexture 0 UVMAP.bmp",
    "SetStreamSource 0 vb1 32",
    "SetIndices ib3 -1",
    "DrawIndexedPrimitive 4 1 24 0 12",
    "EndScene",
    "Present",
};

}  // namespace testing_support
