#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace orrel::codegen {

struct IconError {
  std::string text;
};

// One row of an .ico directory. Width and height are in pixels: the 0 that
// the file stores for 256 is read as 256.
struct IcoEntry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  std::uint32_t byte_size = 0;
  std::uint32_t offset = 0;
};

// Straight (not premultiplied) 8-bit red, green, blue, alpha; rows from the top.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// An .ico file held in memory. Every entry it lists lies inside the file.
class IcoFile {
 public:
  static std::expected<IcoFile, IconError> parse(std::vector<std::uint8_t> bytes);
  static std::expected<IcoFile, IconError> load(const std::filesystem::path& path);

  // In the file's order.
  const std::vector<IcoEntry>& entries() const { return entries_; }

  // The entry's image bytes, which must be a PNG image.
  std::expected<std::span<const std::uint8_t>, IconError> png(const IcoEntry& entry) const;

  // The entry's PNG decoded; its size must match the directory's.
  std::expected<RgbaImage, IconError> decode(const IcoEntry& entry) const;

 private:
  IcoFile(std::vector<std::uint8_t> bytes, std::vector<IcoEntry> entries)
      : bytes_(std::move(bytes)), entries_(std::move(entries)) {}

  std::vector<std::uint8_t> bytes_;
  std::vector<IcoEntry> entries_;
};

std::expected<RgbaImage, IconError> decode_png_rgba(std::span<const std::uint8_t> png);

}  // namespace orrel::codegen
