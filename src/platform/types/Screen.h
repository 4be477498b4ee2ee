// Fixed properties of the screen that the title model measures against.
#pragma once

// Vertical (and horizontal) pixels per logical inch of the screen.
constexpr int kScreenPixelsPerInch = 96;
