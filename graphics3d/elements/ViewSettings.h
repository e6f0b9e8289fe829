// Program-wide settings of the 3D views (animation windows), edited in
// VxInput's options dialog.
#pragma once

#include <cstdint>

struct TViewSettings {
  // The camera shift of one step, in percent of the window size (1 to 30).
  int32_t CameraMovePercent = 10;
  // The global coordinate axes stay visible in front of the scene.
  bool AxesAlwaysVisible = false;
  // The grid step follows the zoom.
  bool AutoGridStep = true;
};

extern TViewSettings ViewSettings;
