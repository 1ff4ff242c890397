#pragma once

#include <windows.h>

namespace orrel::win32 {

// The DPI at which one logical pixel is one physical pixel.
inline constexpr unsigned base_dpi = 96;

// Asks for per-monitor DPI awareness, the best form the system offers, so
// window sizes are physical pixels and not stretched by Windows.
void become_dpi_aware();

// The DPI of the monitor the window is on.
unsigned dpi_for_window(HWND window);

// Logical pixels at `dpi`, rounded to whole physical pixels.
int scale_for_dpi(double logical, unsigned dpi);

// The outer size of a window of this style whose client area is `client`.
SIZE frame_size_for_client(SIZE client, DWORD style, DWORD ex_style, unsigned dpi);

}  // namespace orrel::win32
