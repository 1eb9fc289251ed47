#include "camera/camera.h"

#include <algorithm>
#include <cmath>

#include "camera/module1.h"
#include "platform/checked.h"

namespace camera {

using platform::checked::ToSingle;

void SetStartPose(Camera& camera) {
  camera.CamPos.y = 1.3f;
  camera.CamPos.x = 1.0f;
  camera.CamYaw = 90.0f;
  camera.CamPitch = 0.0f;
}

void Walk(Camera& camera, WalkKey key, std::int32_t elapsed_ms) {
  elapsed_ms = std::min(elapsed_ms, kMaxStepMs);
  float angle = camera.CamYaw;
  if (key == WalkKey::A) angle = ToSingle(double{camera.CamYaw} - 90.0f);
  if (key == WalkKey::D) angle = ToSingle(double{camera.CamYaw} + 90.0f);
  camera.StepX = ToSingle(double{CosDeg(angle)} * kWalkSpeed * static_cast<double>(elapsed_ms));
  camera.StepZ = ToSingle(double{SinDeg(angle)} * kWalkSpeed * static_cast<double>(elapsed_ms));
  // W walks towards the look-at point; S, A and D take the step away from their angle.
  const double sign = key == WalkKey::W ? 1.0 : -1.0;
  camera.CamPos.x = ToSingle(double{camera.CamPos.x} + sign * camera.StepX);
  camera.CamPos.z = ToSingle(double{camera.CamPos.z} + sign * camera.StepZ);
}

namespace {

// Turns by `right` degrees and tilts down by `down`, the mouse's and the stick's one way.
void Turn(Camera& camera, double right, double down) {
  camera.CamPitch = ToSingle(double{camera.CamPitch} - down);
  camera.CamYaw = ToSingle(double{camera.CamYaw} - right);
  // Replaced, not reduced by a full turn: a small step past a bound lands on the other bound.
  if (camera.CamYaw < 0.0f) camera.CamYaw = 360.0f;
  if (camera.CamYaw > 360.0f) camera.CamYaw = 0.0f;
  if (camera.CamPitch <= kPitchMin) camera.CamPitch = kPitchMin;
  if (camera.CamPitch >= kPitchMax) camera.CamPitch = kPitchMax;
}

// One step of `scale` times a full step along `angle`, the walking keys' arithmetic: a scale
// of 1 gives W's step bit for bit.
void StepAlong(Camera& camera, float angle, double scale, std::int32_t elapsed_ms) {
  camera.StepX =
      ToSingle(double{CosDeg(angle)} * kWalkSpeed * scale * static_cast<double>(elapsed_ms));
  camera.StepZ =
      ToSingle(double{SinDeg(angle)} * kWalkSpeed * scale * static_cast<double>(elapsed_ms));
  camera.CamPos.x = ToSingle(double{camera.CamPos.x} + camera.StepX);
  camera.CamPos.z = ToSingle(double{camera.CamPos.z} + camera.StepZ);
}

}  // namespace

void Look(Camera& camera, std::int32_t mouse_dx, std::int32_t mouse_dy, const MouseLook& look) {
  const double tilt = look.inverted ? -look.degrees_per_count : look.degrees_per_count;
  Turn(camera, static_cast<double>(mouse_dx) * look.degrees_per_count,
       static_cast<double>(mouse_dy) * tilt);
}

Deflection PastDeadZone(double x, double y, double dead_zone) {
  const double length = std::hypot(x, y);
  if (!(length > dead_zone)) return {};  // NaN too
  const double past = (std::min(length, 1.0) - dead_zone) / (1.0 - dead_zone);
  return {x / length * past, y / length * past};
}

bool WalkStick(Camera& camera, double x, double y, const Sticks& sticks, std::int32_t elapsed_ms) {
  const Deflection walk = PastDeadZone(x, y, sticks.dead_zone);
  if (walk.x == 0 && walk.y == 0) return false;
  elapsed_ms = std::min(elapsed_ms, kMaxStepMs);
  // Forwards along the yaw, then to the right, the way W and D go.
  if (walk.y != 0) StepAlong(camera, camera.CamYaw, -walk.y, elapsed_ms);
  if (walk.x != 0) StepAlong(camera, ToSingle(double{camera.CamYaw} + 90.0f), -walk.x, elapsed_ms);
  return true;
}

void LookStick(Camera& camera, double x, double y, const Sticks& sticks, std::int32_t elapsed_ms) {
  const Deflection look = PastDeadZone(x, y, sticks.dead_zone);
  const double length = std::hypot(look.x, look.y);
  if (length == 0) return;
  // The curve bends the length, not each axis, so the stick's direction is kept.
  const double degrees = sticks.degrees_per_second * std::pow(length, sticks.curve) / length *
                         static_cast<double>(std::min(elapsed_ms, kMaxStepMs)) / 1000.0;
  Turn(camera, look.x * degrees, (sticks.inverted ? -look.y : look.y) * degrees);
}

namespace {

// One step short enough that it cannot cross the cube's square whole.
Vector3 StepOutOfSolids(Vector3 from, float dx, float dz) {
  Vector3 to{std::clamp(from.x + dx, -kRoomLimit, kRoomLimit), from.y,
             std::clamp(from.z + dz, -kRoomLimit, kRoomLimit)};
  const auto inside = [](float v) { return v > -kCubeLimit && v < kCubeLimit; };
  if (!inside(to.x) || !inside(to.z)) return to;
  // Into the square: held at the side it came through, free along the other axis.
  const auto side = [](float v) { return v < 0 ? -kCubeLimit : kCubeLimit; };
  if (!inside(from.x)) {
    to.x = side(from.x);
  } else if (!inside(from.z)) {
    to.z = side(from.z);
  } else if (kCubeLimit - std::abs(to.x) <= kCubeLimit - std::abs(to.z)) {
    to.x = side(to.x);  // inside already: out by the shorter way
  } else {
    to.z = side(to.z);
  }
  return to;
}

}  // namespace

void KeepOutOfSolids(Camera& camera, const Vector3& from) {
  const float dx = camera.CamPos.x - from.x, dz = camera.CamPos.z - from.z;
  constexpr float kLongestStep = 0.5f;  // under the cube's 2.4-unit square
  const int steps =
      std::max(1, static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dz)) / kLongestStep)));
  Vector3 at = from;
  for (int i = 0; i < steps; ++i) at = StepOutOfSolids(at, dx / steps, dz / steps);
  camera.CamPos.x = at.x;
  camera.CamPos.z = at.z;
}

void Aim(Camera& camera) {
  camera.CamTarget.x = ToSingle(double{CosDeg(camera.CamYaw) * kLookDistance} + camera.CamPos.x);
  camera.CamTarget.z = ToSingle(double{SinDeg(camera.CamYaw) * kLookDistance} + camera.CamPos.z);
  camera.CamTarget.y = ToSingle(double{SinDeg(camera.CamPitch) * kLookDistance} + camera.CamPos.y);
}

}  // namespace camera
