// camera.h -- the first-person eye that the walking keys, the mouse and a game controller's
// sticks drive.
#pragma once

#include <cstdint>

#include "platform/d3d8.h"

namespace camera {

using Vector3 = platform::D3DVECTOR;

enum class WalkKey { W, S, A, D };

struct Camera {
  Vector3 CamPos{};     // eye, scene units; y stays at the start height
  Vector3 CamTarget{};  // look-at point, rebuilt by every update
  float CamYaw = 0;     // degrees from +x towards +z; 0 ... 360 after every update
  float CamPitch = 0;   // degrees above the horizontal; -52 ... 78 after every update
  float StepX = 0;      // components of the last step computed
  float StepZ = 0;
};

inline constexpr double kWalkSpeed = 0.02;        // scene units per millisecond
inline constexpr double kMouseSensitivity = 0.3;  // degrees per mouse count

// How mouse counts turn the eye; the user may choose another rate, or that moving the mouse
// forwards looks down.
struct MouseLook {
  double degrees_per_count = kMouseSensitivity;
  bool inverted = false;
};
// How a game controller's sticks walk and turn. Past a radial dead zone the deflection is
// rescaled, so that just past the zone is slow and the rim is full: the walking stick walks at
// kWalkSpeed at full deflection, the looking stick turns and tilts at degrees_per_second.
// 15% covers the drift of worn sticks, which rest a few to about ten percent off centre,
// without the dead feel of XInput's suggested 24%; Unity's input system takes 12.5%.
inline constexpr double kStickDeadZone = 0.15;
inline constexpr double kStickTurnSpeed = 120.0;  // degrees a second, a turn in three seconds
struct Sticks {
  double dead_zone = kStickDeadZone;  // fraction of full deflection
  double degrees_per_second = kStickTurnSpeed;
  double curve = 1.0;     // the looking stick's response: its deflection to this power
  bool inverted = false;  // pushing the looking stick forwards looks down
};

// A stick's place past the dead zone: none inside it; outside, in the stick's own direction,
// a length from 0 at the zone's edge to 1 at the rim and beyond it (a square gate's corners
// reach 1.41), so that a diagonal is no faster than straight ahead.
struct Deflection {
  double x = 0, y = 0;
};
Deflection PastDeadZone(double x, double y, double dead_zone);

inline constexpr float kPitchMin = -52.0f;
inline constexpr float kPitchMax = 78.0f;
inline constexpr float kLookDistance = 100.0f;
// The longest frame one step may count. A stall (a suspended process, a debugger, a dragged
// window, a slow disk) would otherwise throw the eye through the walls in one frame: at 20
// units a second a 5 s stall is 100 units. At 100 ms a frame moves the eye at most 2 units, a
// tenth of the way from the centre to a wall, and the walk keeps its speed down to 10 frames
// a second.
inline constexpr std::int32_t kMaxStepMs = 100;

// The start pose that the Load event gives the camera.
void SetStartPose(Camera& camera);
// One held walking key: a step of kWalkSpeed * elapsed_ms (at most kMaxStepMs) along the key's
// direction, taken from the yaw that the previous frame left.
void Walk(Camera& camera, WalkKey key, std::int32_t elapsed_ms);
// The walking stick (y towards -1 is forwards, x towards 1 to the right), for a frame as Walk
// counts it: a full push forwards steps as far as W. True when it walked.
bool WalkStick(Camera& camera, double x, double y, const Sticks& sticks, std::int32_t elapsed_ms);
// The looking stick turns (x) and tilts (y, forwards looks up unless inverted), for a frame of
// at most kMaxStepMs, wrapping and clamping as Look does.
void LookStick(Camera& camera, double x, double y, const Sticks& sticks, std::int32_t elapsed_ms);
// Mouse motion turns and tilts; the yaw wraps by replacement and the pitch is clamped.
void Look(Camera& camera, std::int32_t mouse_dx, std::int32_t mouse_dy, const MouseLook& look = {});
// Look-at point 100 units away horizontally, raised by the sine of the pitch.
void Aim(Camera& camera);

// Solid walls, which the user may ask for: the walker is a column of kBodyRadius around the
// eye, from the floor up, so it stays that far inside the room's walls (the near plane's
// corners, 0.14 units from the eye at 4:3, never reach a wall) and outside the cube's square,
// which floats at the height of its body. The limits are written out so that a pose of
// "19.8" is the same float as the wall's limit.
inline constexpr float kBodyRadius = 0.2f;
inline constexpr float kRoomLimit = 19.8f;  // the walls at +-20
inline constexpr float kCubeLimit = 1.2f;   // the cube's sides at +-1
// Moves the eye from `from` towards where the walk took it as far as the solids let it, sliding
// along what it meets; an eye that starts inside the cube's square (the start pose stands on
// its face) is put out on the nearest side.
void KeepOutOfSolids(Camera& camera, const Vector3& from);

}  // namespace camera
