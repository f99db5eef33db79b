// Launchers and driver: the marker that follows the mode letter in argument 1.
#pragma once

// Argument 1 of the driver is the mode letter (c, r or n) followed by this text.
constexpr char kLauncherMarker[] = "ZKTLAUNCHER";
static_assert(sizeof(kLauncherMarker) == 12, "the marker has 11 characters");
