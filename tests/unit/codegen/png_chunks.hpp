#pragma once

// A small PNG reader of the tests' own, independent of libpng, so the
// decoder's output can be checked against the bytes the file stores.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

// The chunks after the signature. Fails the current test on a bad signature,
// a chunk running past the end or a wrong CRC.
std::vector<PngChunk> read_png_chunks(std::span<const std::uint8_t> png);

// The pixels of an 8-bit RGBA, non-interlaced PNG: inflated and unfiltered.
std::vector<std::uint8_t> stored_rgba(std::span<const std::uint8_t> png);

std::uint32_t read_be32(std::span<const std::uint8_t> bytes, std::size_t at);
