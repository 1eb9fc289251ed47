// module1.h -- quarter-degree sine and cosine tables: the only trigonometry of the frame loop.
#pragma once

#include <cstdint>

namespace camera {

inline constexpr int kTableEntries = 1441;  // 0 ... 360 degrees inclusive, four per degree

extern float SinTable[kTableEntries];
extern float CosTable[kTableEntries];
extern std::int32_t TableIndex;  // the fill's loop counter; 1441 once filled
extern float AngleIndex;         // working index of the last lookup

void BuildTrigTables();
// Table value at the nearest quarter degree. Raises OverflowError when angle * 4 does not
// round into the 16-bit range; the camera passes only -90 ... 450.
float SinDeg(float degrees);
float CosDeg(float degrees);

}  // namespace camera
