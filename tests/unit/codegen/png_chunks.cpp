/*
 * Reads a PNG file's bytes on its own so tests can compare a decoder's output with what the file
 * actually stores. read_png_chunks walks the chunks after the eight-byte signature and checks each
 * CRC with zlib. stored_rgba builds on it: it takes width and height from the leading IHDR chunk,
 * joins the IDAT payloads into one zlib stream, inflates it and undoes each row's filter, using
 * paeth for one of them. Problems are reported as non-fatal gtest failures, so the test keeps
 * running and gets back what was read so far or an empty vector.
 */
#include "png_chunks.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>

// Big-endian read of bytes[at..at+3]; span indexing is unchecked, so callers must make sure four
// bytes exist. Example: 00 00 04 B0 gives 1200.
std::uint32_t read_be32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 |
         static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

std::vector<PngChunk> read_png_chunks(std::span<const std::uint8_t> png) {
  static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<PngChunk> chunks;
  if (png.size() < 8 || !std::equal(std::begin(signature), std::end(signature), png.begin())) {
    ADD_FAILURE() << "no PNG signature";
    return chunks;
  }
  std::size_t at = 8;
  while (at < png.size()) {
    // Each chunk carries 12 bytes besides its data (4 of length, 4 of type, 4 of CRC), so fewer
    // than 12 left cannot hold even an empty chunk.
    if (png.size() - at < 12) {
      ADD_FAILURE() << "chunk header cut short at " << at;
      return chunks;
    }
    const std::size_t length = read_be32(png, at);
    // Subtracting from the remaining size keeps a huge declared length from wrapping at + length;
    // the check above ensures this subtraction cannot underflow.
    if (png.size() - at - 12 < length) {
      ADD_FAILURE() << "chunk at " << at << " runs past the end";
      return chunks;
    }
    // The CRC covers type and data but not the length field, hence a span starting 4 bytes in and
    // running 4 + length bytes.
    const auto typed = png.subspan(at + 4, 4 + length);
    const auto crc = crc32(0, typed.data(), static_cast<uInt>(typed.size()));
    // A CRC mismatch is reported, but the chunk is still kept and the walk goes on.
    EXPECT_EQ(crc, read_be32(png, at + 8 + length)) << "CRC of the chunk at " << at;
    chunks.push_back({std::string(typed.begin(), typed.begin() + 4),
                      std::vector<std::uint8_t>(typed.begin() + 4, typed.end())});
    // Example: an IHDR chunk at offset 8 with length 13 takes 25 bytes, so the next chunk starts
    // at 33.
    at += 12 + length;
  }
  return chunks;
}

namespace {

// Returns whichever of left a, above b and upper-left c lies closest to a + b - c, preferring a,
// then b, on ties. Example: a=10, b=20, c=15 gives p=15 with distances 5, 5, 0, so c.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

std::vector<std::uint8_t> stored_rgba(std::span<const std::uint8_t> png) {
  const auto chunks = read_png_chunks(png);
  if (chunks.empty() || chunks.front().type != "IHDR") return {};
  const auto& header = chunks.front().data;
  const std::size_t width = read_be32(header, 0);
  const std::size_t height = read_be32(header, 4);
  std::vector<std::uint8_t> stream;
  for (const auto& chunk : chunks) {
    // IDAT payloads are joined in file order because together they form a single zlib stream.
    if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
  }
  // Four bytes per pixel, and each inflated row starts with one filter-type byte. Example: width
  // 2, height 3 gives stride 8 and 27 filtered bytes.
  const std::size_t stride = width * 4;
  std::vector<std::uint8_t> filtered((stride + 1) * height);
  uLongf size = static_cast<uLongf>(filtered.size());
  // Inflating to fewer bytes than expected, or failing outright, fails the test.
  if (uncompress(filtered.data(), &size, stream.data(), static_cast<uLong>(stream.size())) !=
          Z_OK ||
      size != filtered.size()) {
    ADD_FAILURE() << "image data does not inflate to " << filtered.size() << " bytes";
    return {};
  }
  std::vector<std::uint8_t> pixels(stride * height);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t kind = filtered[y * (stride + 1)];
    const std::uint8_t* in = &filtered[y * (stride + 1) + 1];
    std::uint8_t* out = &pixels[y * stride];
    // Predictions read bytes already unfiltered into pixels, so rows must go top to bottom; the
    // first row has none above.
    const std::uint8_t* up = y > 0 ? out - stride : nullptr;
    for (std::size_t x = 0; x < stride; ++x) {
      // a is the same channel one pixel left, b the byte above, c the byte above-left; positions
      // off the image count as 0.
      const int a = x >= 4 ? out[x - 4] : 0;
      const int b = up ? up[x] : 0;
      const int c = (up && x >= 4) ? up[x - 4] : 0;
      int predicted = 0;
      switch (kind) {
        case 0:
          predicted = 0;
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4:
          predicted = paeth(a, b, c);
          break;
        default:
          ADD_FAILURE() << "filter type " << int{kind};
          return {};
      }
      // The cast wraps the sum modulo 256, as the filter arithmetic needs.
      out[x] = static_cast<std::uint8_t>(in[x] + predicted);
    }
  }
  return pixels;
}
