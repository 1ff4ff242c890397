/*
 * Wraps an icon handle so it is destroyed once, by its last owner. It also turns an RGBA image
 * into a 32-bit Windows icon: icon_from_image checks the buffer size, swaps red and blue in each
 * pixel and adds an all-clear mask, then returns the handle in an OwnedIcon or a ShellError
 * carrying the OS error text.
 */
#include "window_icon.hpp"

#include <vector>

#include "os_error_win32.hpp"

namespace orrel::win32 {

OwnedIcon& OwnedIcon::operator=(OwnedIcon&& other) noexcept {
  if (this != &other) {
    // The old handle moves into a local, which destroys it at scope end, only after the new handle
    // is taken.
    OwnedIcon replaced(std::move(*this));
    icon_ = std::exchange(other.icon_, nullptr);
  }
  return *this;
}

OwnedIcon::~OwnedIcon() {
  if (icon_) DestroyIcon(icon_);
}

std::expected<OwnedIcon, ShellError> icon_from_image(const IconImage& image) {
  const std::span<const std::uint8_t> rgba = image.rgba();
  const std::size_t pixels = std::size_t{image.width} * image.height;
  // A 2x3 image needs exactly 24 bytes; a zero width or height is refused.
  if (pixels == 0 || rgba.size() != pixels * 4) {
    return std::unexpected(
        shell_error(ShellError::Kind::invalid_icon,
                    {.width = image.width, .height = image.height, .bytes = rgba.size()}));
  }
  // Windows keeps colour pixels as blue, green, red, alpha. The alpha channel
  // decides what shows, so the AND mask stays all clear.
  std::vector<std::uint8_t> bgra(rgba.begin(), rgba.end());
  for (std::size_t at = 0; at < bgra.size(); at += 4) std::swap(bgra[at], bgra[at + 2]);
  // Width 17 gives ((17+15)/16)*2 = 4 bytes per mask row.
  const std::size_t mask_row = ((image.width + 15) / 16) * 2;  // rows of whole WORDs
  const std::vector<std::uint8_t> mask(mask_row * image.height, 0);

  HICON icon = CreateIcon(nullptr, static_cast<int>(image.width), static_cast<int>(image.height), 1,
                          32, mask.data(), bgra.data());
  if (!icon) {
    const OsError error = detail::last_os_error();
    return std::unexpected(
        shell_error(ShellError::Kind::icon,
                    {.cause = os_error_text(error), .cause_debug = os_error_debug_text(error)}));
  }
  return OwnedIcon(icon);
}

}  // namespace orrel::win32
