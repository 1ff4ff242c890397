// The Win32 windows of the shell, under wine with a display of its own.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <orrel/error.hpp>
#include <vector>

#include "dpi.hpp"
#include "event_loop.hpp"
#include "native_window.hpp"
#include "under_wine.hpp"
#include "wide_text_win32.hpp"
#include "window_icon.hpp"

namespace orrel::win32 {
namespace {

// Every pixel different, alpha from clear to opaque, straight (not premultiplied).
IconImage pattern_icon(std::uint32_t size) {
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      const auto alpha = static_cast<std::uint8_t>(255 * (x + y) / (2 * size - 2));
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8),
                               static_cast<std::uint8_t>(x ^ y), alpha});
    }
  }
  return IconImage{std::move(rgba), size, size};
}

// The icon's colour pixels as red, green, blue, alpha, rows from the top.
std::vector<std::uint8_t> icon_pixels(HICON icon, int size) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {};
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = size;
  format.bmiHeader.biHeight = -size;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(size), pixels.data(), &format,
            DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  for (std::size_t at = 0; at < pixels.size(); at += 4) std::swap(pixels[at], pixels[at + 2]);
  return pixels;
}

class NativeWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    become_dpi_aware();
    ASSERT_TRUE(register_window_class().has_value());
  }
};

TEST_F(NativeWindow, ClientAreaIsTheLogicalSizeAtTheMonitorsDpiInsideAFrame) {
  const struct {
    std::string title;
    double width;
    double height;
  } cases[] = {
      {"Lumra", 1200, 800},
      {"L\xc3\xbcmra \xe2\x9c\x93", 640.4, 480.6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    WindowSpec window_spec;
    window_spec.title = c.title;
    window_spec.width = c.width;
    window_spec.height = c.height;
    auto window = create_native_window(window_spec, nullptr);
    ASSERT_TRUE(window.has_value()) << window.error().text;

    const unsigned dpi = dpi_for_window(*window);
    RECT client{};
    GetClientRect(*window, &client);
    EXPECT_EQ(client.right, scale_for_dpi(c.width, dpi));
    EXPECT_EQ(client.bottom, scale_for_dpi(c.height, dpi));
    RECT outer{};
    GetWindowRect(*window, &outer);
    EXPECT_GT(outer.right - outer.left, client.right);   // borders
    EXPECT_GT(outer.bottom - outer.top, client.bottom);  // borders and caption
    // Shown only once a page can show in it.
    EXPECT_FALSE(IsWindowVisible(*window));

    wchar_t title[64] = {};
    GetWindowTextW(*window, title, 64);
    EXPECT_EQ(std::wstring(title), std::wstring(detail::to_wide(c.title)));
    DestroyWindow(*window);
  }
}

// A process started while the desktop runs at 144 DPI (150 %) opens the
// window with a client area half as large again. (The display must be large
// enough: X clamps a window to the screen.)
TEST_F(NativeWindow, WindowOpensScaledToTheDesktopsDpi) {
  // Wine takes the DPI from this setting at each start; Windows would need
  // a new sign-in, and the setting is the user's own.
  if (!testing::under_wine()) GTEST_SKIP() << "changes the desktop's DPI setting";
  HKEY desktop = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_SET_VALUE, &desktop),
            ERROR_SUCCESS);
  const DWORD scaled = 144;
  RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&scaled),
                 sizeof scaled);
  EXPECT_EXIT(
      {
        become_dpi_aware();
        WindowSpec window_spec;
        window_spec.width = 1200;
        window_spec.height = 800;
        HWND window = *create_native_window(window_spec, nullptr);
        RECT client{};
        GetClientRect(window, &client);
        if (client.right == 1800 && client.bottom == 1200) std::exit(0);
        std::fprintf(stderr, "client area %ldx%ld at %u DPI\n", client.right, client.bottom,
                     dpi_for_window(window));
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "");
  RegDeleteValueW(desktop, L"LogPixels");
  RegCloseKey(desktop);
}

TEST_F(NativeWindow, IconKeepsEveryPixelAndItsAlpha) {
  const IconImage image = pattern_icon(32);
  auto icon = icon_from_image(image);
  ASSERT_TRUE(icon.has_value()) << icon.error().text;
  const std::span<const std::uint8_t> source = image.rgba();
  EXPECT_EQ(icon_pixels(icon->get(), 32), std::vector<std::uint8_t>(source.begin(), source.end()));

  WindowSpec window_spec;
  auto window = create_native_window(window_spec, icon->get());
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(*window, WM_GETICON, ICON_BIG, 0)), icon->get());
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(*window, WM_GETICON, ICON_SMALL, 0)), icon->get());
  DestroyWindow(*window);
}

TEST_F(NativeWindow, IconWhosePixelsDoNotFitItsSizeIsRefused) {
  const IconImage cases[] = {
      IconImage{std::vector<std::uint8_t>(32 * 32 * 4 - 1), 32, 32},
      IconImage{std::vector<std::uint8_t>{}, 0, 0},
  };
  for (const IconImage& image : cases) {
    auto icon = icon_from_image(image);
    ASSERT_FALSE(icon.has_value());
    EXPECT_EQ(icon.error().text.rfind("invalid window icon: ", 0), 0u) << icon.error().text;
  }
}

TEST_F(NativeWindow, PanicInTheStartStepLeavesTheLoop) {
  EXPECT_THROW(run_event_loop([] { panic("could not set up"); }), Panic);
}

TEST_F(NativeWindow, ClosingTheLastWindowEndsTheProcessWithZero) {
  EXPECT_EXIT(
      {
        WindowSpec window_spec;
        HWND first = *create_native_window(window_spec, nullptr);
        HWND last = *create_native_window(window_spec, nullptr);
        run_event_loop([first, last] {
          DestroyWindow(first);
          // One window is still open: no quit yet.
          MSG pending;
          if (open_window_count() != 1 ||
              PeekMessageW(&pending, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
            std::exit(3);
          }
          PostMessageW(last, WM_CLOSE, 0, 0);  // as the user closing it
        });
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orrel::win32
