#pragma once

#include <windows.h>

#include <expected>
#include <orrel/context.hpp>
#include <orrel/error.hpp>

namespace orrel::win32 {

// An icon handle, destroyed with its owner.
class OwnedIcon {
 public:
  OwnedIcon() = default;
  explicit OwnedIcon(HICON icon) : icon_(icon) {}
  OwnedIcon(OwnedIcon&& other) noexcept : icon_(std::exchange(other.icon_, nullptr)) {}
  OwnedIcon& operator=(OwnedIcon&& other) noexcept;
  OwnedIcon(const OwnedIcon&) = delete;
  OwnedIcon& operator=(const OwnedIcon&) = delete;
  ~OwnedIcon();

  HICON get() const { return icon_; }

 private:
  HICON icon_ = nullptr;
};

// The image as a 32-bit icon with its alpha channel.
std::expected<OwnedIcon, ShellError> icon_from_image(const IconImage& image);

}  // namespace orrel::win32
