/*
 * Picks the newest DPI functions the running system has and falls back step by step to older ones,
 * so window sizes can be given in physical pixels at the monitor's DPI. Each newer function is
 * found by name at run time through lookup, which yields null when the module or the export is
 * missing.
 */
#include "dpi.hpp"

#include <cmath>

namespace orrel::win32 {
namespace {

// The newer DPI functions exist from Windows 8.1 or 10 on; the executable
// asks for 6.0, so each is looked up and has an older fallback.
template <class Fn>
Fn lookup(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  // A module not yet loaded is loaded only from the system directory.
  if (!handle) handle = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  FARPROC found = handle ? GetProcAddress(handle, name) : nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(found));
}

using SetAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
using SetAwarenessFn = HRESULT(WINAPI*)(int);
using DpiForWindowFn = UINT(WINAPI*)(HWND);
using DpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE.
const HANDLE per_monitor_v2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
const HANDLE per_monitor = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3));
constexpr int process_per_monitor_dpi_aware = 2;
constexpr int mdt_effective_dpi = 0;

unsigned screen_dpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  // A failed device context or a reading of zero or less falls back to base_dpi.
  return dpi > 0 ? static_cast<unsigned>(dpi) : base_dpi;
}

}  // namespace

void become_dpi_aware() {
  if (auto set_context =
          lookup<SetAwarenessContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    // Version 2 is tried first; if it is refused, the older per-monitor context is tried before
    // the shcore fallback.
    if (set_context(per_monitor_v2) || set_context(per_monitor)) return;
  }
  if (auto set_awareness = lookup<SetAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
    if (SUCCEEDED(set_awareness(process_per_monitor_dpi_aware))) return;
  }
  SetProcessDPIAware();
}

unsigned dpi_for_window(HWND window) {
  if (auto for_window = lookup<DpiForWindowFn>(L"user32.dll", "GetDpiForWindow")) {
    // GetDpiForWindow returns zero on failure, so zero moves on to the monitor query.
    if (const UINT dpi = for_window(window)) return dpi;
  }
  if (auto for_monitor = lookup<DpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor")) {
    UINT x = 0;
    UINT y = 0;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
    if (SUCCEEDED(for_monitor(monitor, mdt_effective_dpi, &x, &y)) && x > 0) return x;
  }
  return screen_dpi();
}

int scale_for_dpi(double logical, unsigned dpi) {
  // For example, 800 logical pixels at 144 DPI give 800 * 144 / 96 = 1200, and 100.4 at 96 DPI
  // rounds to 100.
  return static_cast<int>(std::lround(logical * dpi / base_dpi));
}

SIZE frame_size_for_client(SIZE client, DWORD style, DWORD ex_style, unsigned dpi) {
  RECT frame{0, 0, client.cx, client.cy};
  const auto adjust_for_dpi = lookup<AdjustForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  // If the DPI-aware adjustment is missing or fails, the frame is computed at the system DPI
  // instead.
  if (!adjust_for_dpi || !adjust_for_dpi(&frame, style, FALSE, ex_style, dpi)) {
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  }
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace orrel::win32
