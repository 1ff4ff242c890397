/*
 * Loads an .ico file into memory, checks its 6-byte header and 16-byte directory so that every
 * listed image lies inside the file, and decodes images stored as PNG into 8-bit RGBA through
 * libpng's simplified API. load reads the whole file and hands the bytes to parse, which builds an
 * IcoFile owning both the bytes and the entries. png cuts an entry's bytes out of that buffer and
 * checks the PNG signature, and decode passes them to decode_checked with the directory's size.
 * decode_png_rgba decodes a standalone PNG without that size check. Every failure comes back as an
 * IconError value; none is thrown.
 */
#include "ico_image.hpp"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace orrel::codegen {
namespace {

// The header holds three little-endian 16-bit fields: reserved, resource type and image count.
// Each directory row after it takes 16 bytes.
constexpr std::size_t header_size = 6;
constexpr std::size_t entry_size = 16;
constexpr std::uint8_t png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Little-endian; the caller keeps at + 1 inside the span, which parse ensures by checking the file
// size before reading.
std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Example: bytes 0x01 0x02 give 0x0201 = 513.
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::string describe(const IcoEntry& entry) {
  return "the " + std::to_string(entry.width) + "x" + std::to_string(entry.height) +
         " image at offset " + std::to_string(entry.offset);
}

// std::unexpected converts to any std::expected<T, IconError>, so one helper serves every return
// type here.
std::unexpected<IconError> fail(std::string text) {
  return std::unexpected(IconError{std::move(text)});
}

struct Size {
  std::uint32_t width;
  std::uint32_t height;
};

// Releases libpng's state on every way out, including an exception from the
// pixel buffer's allocation.
struct PngImage {
  png_image image{};
  // libpng's simplified API needs the version set before begin_read.
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

// Passing std::nullopt skips the size comparison.
std::expected<RgbaImage, IconError> decode_checked(std::span<const std::uint8_t> png,
                                                   std::optional<Size> expected) {
  PngImage reader;
  // Only the header is read here, which is enough to fill in width and height.
  if (png_image_begin_read_from_memory(&reader.image, png.data(), png.size()) == 0) {
    return fail(std::string("PNG header unreadable: ") + reader.image.message);
  }
  // Checked before the pixel buffer is allocated, so a damaged header cannot
  // ask for a huge one.
  if (expected &&
      (reader.image.width != expected->width || reader.image.height != expected->height)) {
    return fail("PNG is " + std::to_string(reader.image.width) + "x" +
                std::to_string(reader.image.height) + ", the icon directory says " +
                std::to_string(expected->width) + "x" + std::to_string(expected->height));
  }
  // libpng converts any colour type and bit depth to this format, so RgbaImage always holds 4
  // bytes per pixel.
  reader.image.format = PNG_FORMAT_RGBA;
  RgbaImage result{reader.image.width, reader.image.height, {}};
  // Width × height × 4 bytes in this format; for example, 32x32 needs 4096.
  result.pixels.resize(PNG_IMAGE_SIZE(reader.image));
  // Stride 0 means rows packed tightly from the top; no background and no colour map are needed
  // for RGBA.
  if (png_image_finish_read(&reader.image, nullptr, result.pixels.data(), 0, nullptr) == 0) {
    return fail(std::string("PNG data unreadable: ") + reader.image.message);
  }
  return result;
}

}  // namespace

std::expected<IcoFile, IconError> IcoFile::parse(std::vector<std::uint8_t> bytes) {
  const std::span<const std::uint8_t> file(bytes);
  if (file.size() < header_size) {
    return fail("not an icon file: " + std::to_string(file.size()) +
                " bytes, shorter than the 6-byte header");
  }
  if (const auto reserved = read_u16(file, 0); reserved != 0) {
    return fail("not an icon file: reserved header field is " + std::to_string(reserved));
  }
  if (const auto type = read_u16(file, 2); type != 1) {
    return fail("not an icon file: resource type " + std::to_string(type) + ", expected 1 (icon)");
  }
  // At most 65535 entries, so directory_end stays below about 1 MiB and cannot overflow.
  const std::size_t count = read_u16(file, 4);
  if (count == 0) return fail("icon file lists no images");
  const std::size_t directory_end = header_size + count * entry_size;
  if (file.size() < directory_end) {
    return fail("icon directory truncated: " + std::to_string(count) + " entries need " +
                std::to_string(directory_end) + " bytes, the file has " +
                std::to_string(file.size()));
  }

  std::vector<IcoEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = header_size + i * entry_size;
    IcoEntry entry;
    // A stored 0 stands for 256, so 0 gives 256 and 48 gives 48.
    entry.width = file[at] == 0 ? 256 : file[at];
    entry.height = file[at + 1] == 0 ? 256 : file[at + 1];
    // Planes and bit count are recorded as stored and are never checked.
    entry.planes = read_u16(file, at + 4);
    entry.bit_count = read_u16(file, at + 6);
    entry.byte_size = read_u32(file, at + 8);
    entry.offset = read_u32(file, at + 12);
    // Messages number entries from 1.
    const std::string which = "icon entry " + std::to_string(i + 1) + " (" + describe(entry) + ")";
    // Example: in a 1000-byte file with directory_end 22, offset 900 with size 200 reaches 1100
    // and is rejected. An offset below 22 would overlap the directory.
    if (entry.byte_size == 0) return fail(which + " is empty");
    // 64-bit sums: offset + size of two 32-bit fields cannot wrap.
    if (entry.offset < directory_end ||
        std::uint64_t{entry.offset} + entry.byte_size > file.size()) {
      return fail(which + " with " + std::to_string(entry.byte_size) +
                  " bytes lies outside the image data of the " + std::to_string(file.size()) +
                  "-byte file");
    }
    entries.push_back(entry);
  }
  // Entry offsets refer into these bytes, so they move together.
  return IcoFile(std::move(bytes), std::move(entries));
}

std::expected<IcoFile, IconError> IcoFile::load(const std::filesystem::path& path) {
  const auto close = [](std::FILE* f) { std::fclose(f); };
  std::unique_ptr<std::FILE, decltype(close)> file(std::fopen(path.c_str(), "rb"), close);
  if (!file) return fail("cannot open " + path.string() + ": " + std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  // Reads in 64 KiB chunks until fread returns 0, which happens both at the end of the file and on
  // an error; ferror below tells the two apart.
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get())) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  if (std::ferror(file.get())) {
    return fail("cannot read " + path.string() + ": " + std::strerror(errno));
  }
  auto parsed = parse(std::move(bytes));
  // Prefixes the path to parse's message.
  if (!parsed) return fail(path.string() + ": " + parsed.error().text);
  return parsed;
}

std::expected<std::span<const std::uint8_t>, IconError> IcoFile::png(const IcoEntry& entry) const {
  // The entry may come from another file; check it against this one.
  if (std::uint64_t{entry.offset} + entry.byte_size > bytes_.size()) {
    return fail(describe(entry) + " lies outside this icon file");
  }
  // subspan stays in bounds because of the check above.
  const auto image = std::span<const std::uint8_t>(bytes_).subspan(entry.offset, entry.byte_size);
  // Only PNG-stored entries are accepted; any other payload fails here.
  if (image.size() < sizeof png_signature ||
      !std::equal(std::begin(png_signature), std::end(png_signature), image.begin())) {
    return fail(describe(entry) + " is not a PNG image");
  }
  return image;
}

std::expected<RgbaImage, IconError> IcoFile::decode(const IcoEntry& entry) const {
  auto image = png(entry);
  if (!image) return std::unexpected(image.error());
  // The directory's 0 has already become 256, so a 256x256 PNG matches.
  auto decoded = decode_checked(*image, Size{entry.width, entry.height});
  if (!decoded) return fail(describe(entry) + ": " + decoded.error().text);
  return decoded;
}

std::expected<RgbaImage, IconError> decode_png_rgba(std::span<const std::uint8_t> png) {
  return decode_checked(png, std::nullopt);
}

}  // namespace orrel::codegen
