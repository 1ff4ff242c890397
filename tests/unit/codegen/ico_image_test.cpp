/*
 * Checks the icon reader against the project's shipped icon files. A fixture parses the .ico once;
 * tests then compare its directory layout, each image's PNG chunk order and its decoded pixels
 * with fixed expectations and with the loose PNG files and the .icns. Table-driven tests damage
 * copies of the real bytes, either in the directory or inside one image, and expect refusals whose
 * texts contain given phrases. put_u16 and put_u32 patch the little-endian directory fields, while
 * read_be32 and read_png_chunks read the big-endian PNG and icns side. Parsing and decoding are
 * separate steps: a directory that parses can still hold an image that fails to decode.
 */
#include "ico_image.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "png_chunks.hpp"

namespace {

using orrel::codegen::decode_png_rgba;
using orrel::codegen::IcoEntry;
using orrel::codegen::IcoFile;
using testing::HasSubstr;

const std::string icons_dir = LUMRA_ICONS_DIR;

// A failed open is recorded as a test failure but still returns an empty vector, so later checks
// fail instead of crashing.
std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian, as the ICO header and directory store fields: 0x0102 at index 4 puts 0x02 at 4
// and 0x01 at 5.
void put_u16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

class LumraIco : public testing::Test {
 protected:
  // A fatal assertion in SetUp keeps the test body from running on a file that did not parse.
  void SetUp() override {
    bytes = read_bytes(icons_dir + "/Lumra.ico");
    auto parsed = IcoFile::parse(bytes);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().text;
    ico.emplace(std::move(*parsed));
  }

  std::vector<std::uint8_t> bytes;
  std::optional<IcoFile> ico;
};

TEST_F(LumraIco, SixImagesLargestFirstPackedAfterTheDirectory) {
  // Largest first, from 256 down to 16 pixels.
  const std::vector<std::uint32_t> sizes = {256, 128, 64, 48, 32, 16};
  const auto& entries = ico->entries();
  ASSERT_EQ(entries.size(), sizes.size());
  // The directory stores 256 as 0.
  EXPECT_EQ(bytes[6], 0);
  EXPECT_EQ(bytes[7], 0);
  // Images begin after the 6-byte header and six 16-byte entries, at 102; each begins where the
  // previous ends and the last ends at the file's end, so there are no gaps or trailing bytes.
  std::uint32_t next = 6 + 16 * 6;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    EXPECT_EQ(entries[i].width, sizes[i]);
    EXPECT_EQ(entries[i].height, sizes[i]);
    EXPECT_EQ(entries[i].planes, 1);
    EXPECT_EQ(entries[i].bit_count, 32);
    EXPECT_EQ(entries[i].offset, next);
    next += entries[i].byte_size;
  }
  EXPECT_EQ(next, bytes.size());
}

TEST_F(LumraIco, EachImageIsAnRgbaPngInTheRequiredChunkForm) {
  for (const IcoEntry& entry : ico->entries()) {
    SCOPED_TRACE(std::to_string(entry.width) + " pixels");
    const auto png = ico->png(entry);
    ASSERT_TRUE(png.has_value()) << png.error().text;
    const auto chunks = read_png_chunks(*png);
    ASSERT_GE(chunks.size(), 4u);

    // IHDR holds the big-endian width at 0 and height at 4, then bit depth 8, colour type 6 and no
    // interlacing.
    ASSERT_EQ(chunks.front().type, "IHDR");
    const auto& header = chunks.front().data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(read_be32(header, 0), entry.width);
    EXPECT_EQ(read_be32(header, 4), entry.height);
    EXPECT_EQ(header[8], 8) << "bit depth";
    EXPECT_EQ(header[9], 6) << "colour type RGBA";
    EXPECT_EQ(header[12], 0) << "interlace";

    // The required order is IHDR, exactly this bKGD, only IDAT chunks of at most 8192 data bytes
    // each, and an empty IEND.
    EXPECT_EQ(chunks[1].type, "bKGD");
    EXPECT_EQ(chunks[1].data, (std::vector<std::uint8_t>{0, 255, 0, 255, 0, 255}));

    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
    for (std::size_t i = 2; i + 1 < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].type, "IDAT") << "chunk " << i;
      EXPECT_LE(chunks[i].data.size(), 8192u) << "chunk " << i;
    }
  }
}

TEST_F(LumraIco, DecodesToTheStoredStraightRgba) {
  for (const IcoEntry& entry : ico->entries()) {
    SCOPED_TRACE(std::to_string(entry.width) + " pixels");
    const auto image = ico->decode(entry);
    ASSERT_TRUE(image.has_value()) << image.error().text;
    EXPECT_EQ(image->width, entry.width);
    EXPECT_EQ(image->height, entry.height);
    // Four bytes per pixel: width times height times 4.
    ASSERT_EQ(image->pixels.size(), std::size_t{entry.width} * entry.height * 4);
    // Byte for byte what the file stores: no premultiplying, no gamma, top row first.
    EXPECT_TRUE(image->pixels == stored_rgba(*ico->png(entry)));
  }
  const auto largest = ico->decode(ico->entries().front());
  ASSERT_TRUE(largest.has_value());
  // 256 × 256 × 4 = 262144; byte 3 is the top-left pixel's alpha and (128 × 256 + 128) × 4 + 3 is
  // the alpha of the pixel at row 128, column 128.
  EXPECT_EQ(largest->pixels.size(), 262144u);
  // Transparent corner, opaque middle: the picture is a tile with a margin.
  EXPECT_EQ(largest->pixels[3], 0);
  EXPECT_EQ(largest->pixels[(128 * 256 + 128) * 4 + 3], 255);
}

// The loose PNG files and the .icns show the same picture as the .ico.
TEST_F(LumraIco, OtherIconFilesCarryTheSamePicture) {
  for (const std::uint32_t size : {32u, 128u, 256u}) {
    SCOPED_TRACE(std::to_string(size) + " pixels");
    const auto file = read_bytes(icons_dir + "/icon-" + std::to_string(size) + ".png");
    const auto loose = decode_png_rgba(file);
    ASSERT_TRUE(loose.has_value()) << loose.error().text;
    // Each loose PNG is matched with the .ico image of the same width; 512 has no .ico entry, so
    // only its size is checked.
    const auto entry = std::find_if(ico->entries().begin(), ico->entries().end(),
                                    [&](const IcoEntry& e) { return e.width == size; });
    ASSERT_NE(entry, ico->entries().end());
    EXPECT_TRUE(loose->pixels == ico->decode(*entry)->pixels);
  }
  const auto big = decode_png_rgba(read_bytes(icons_dir + "/icon-512.png"));
  ASSERT_TRUE(big.has_value()) << big.error().text;
  EXPECT_EQ(big->width, 512u);
  EXPECT_EQ(big->height, 512u);

  const auto icns = read_bytes(icons_dir + "/Lumra.icns");
  ASSERT_GE(icns.size(), 8u);
  // The file holds a 4-byte type and its big-endian total length, then entries of type, length
  // counting their own 8-byte head, and PNG data; the three entries must fill the file exactly.
  EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
  EXPECT_EQ(read_be32(icns, 4), icns.size());
  const std::vector<std::pair<std::string, std::uint32_t>> expected = {
      {"ic07", 128}, {"ic08", 256}, {"ic09", 512}};
  std::size_t at = 8;
  for (const auto& [type, size] : expected) {
    SCOPED_TRACE(type);
    ASSERT_LE(at + 8, icns.size());
    EXPECT_EQ(std::string(icns.begin() + at, icns.begin() + at + 4), type);
    const std::uint32_t length = read_be32(icns, at + 4);
    ASSERT_LE(at + length, icns.size());
    const auto image =
        decode_png_rgba(std::span<const std::uint8_t>(icns).subspan(at + 8, length - 8));
    ASSERT_TRUE(image.has_value()) << image.error().text;
    EXPECT_EQ(image->width, size);
    EXPECT_EQ(image->height, size);
    at += length;
  }
  EXPECT_EQ(at, icns.size());
}

// One way to break the file: the test's name, a function that changes the bytes, and a phrase the
// refusal must contain.
struct Damage {
  std::string name;
  void (*apply)(std::vector<std::uint8_t>&);
  std::string error;
};

// Each breaks the real file in one way; parsing must refuse it with a clear text.
const Damage directory_damage[] = {
    {"empty", [](auto& b) { b.clear(); }, "shorter than the 6-byte header"},
    {"short_header", [](auto& b) { b.resize(5); }, "5 bytes, shorter than the 6-byte header"},
    {"reserved_set", [](auto& b) { put_u16(b, 0, 1); }, "reserved header field is 1"},
    {"cursor_file", [](auto& b) { put_u16(b, 2, 2); }, "resource type 2, expected 1 (icon)"},
    {"png_file", [](auto& b) { b = read_bytes(icons_dir + "/icon-32.png"); },
     "reserved header field is"},
    {"no_images", [](auto& b) { put_u16(b, 4, 0); }, "lists no images"},
    {"directory_cut", [](auto& b) { b.resize(60); }, "6 entries need 102 bytes, the file has 60"},
    {"last_image_cut", [](auto& b) { b.pop_back(); }, "icon entry 6 (the 16x16 image at offset"},
    {"offset_past_end", [](auto& b) { put_u32(b, 6 + 12, static_cast<std::uint32_t>(b.size())); },
     "icon entry 1 (the 256x256 image"},
    {"offset_wraps", [](auto& b) { put_u32(b, 6 + 16 + 12, 0xFFFFFFF0u); }, "lies outside"},
    {"offset_in_directory", [](auto& b) { put_u32(b, 6 + 12, 0); }, "lies outside"},
    {"size_zero", [](auto& b) { put_u32(b, 6 + 8, 0); }, "is empty"},
};

class DamagedDirectory : public testing::TestWithParam<Damage> {};

// Each row gets a fresh copy of the real file, so rows cannot affect one another.
TEST_P(DamagedDirectory, IsRefused) {
  auto bytes = read_bytes(icons_dir + "/Lumra.ico");
  GetParam().apply(bytes);
  const auto parsed = IcoFile::parse(bytes);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_THAT(parsed.error().text, HasSubstr(GetParam().error));
}

// Each generated test takes its row's name.
INSTANTIATE_TEST_SUITE_P(Table, DamagedDirectory, testing::ValuesIn(directory_damage),
                         [](const auto& info) { return info.param.name; });

// Damage inside one image: the directory parses, that image fails cleanly.
TEST_F(LumraIco, DamagedImagesFailCleanly) {
  // Copied before the loop, so its offset locates the first image's bytes in every damaged copy.
  const IcoEntry first = ico->entries().front();
  const struct {
    const char* name;
    std::size_t at;  // from the image's start
    std::uint8_t value;
    const char* error;
  } cases[] = {
      {"signature_broken", 0, 0x28, "the 256x256 image at offset 102 is not a PNG image"},
      {"header_crc", 8 + 8 + 2, 0x7F, "PNG header unreadable: "},
      // Inside the first image data chunk: its CRC no longer matches.
      {"image_data", 8 + 25 + 18 + 8 + 100, 0x55, "PNG data unreadable: "},
  };
  // Offsets count from the image's start: 8 + 8 + 2 passes the signature and IHDR's length and
  // type into its width; 8 + 25 + 18 + 8 + 100 passes the signature, the 25-byte IHDR chunk, the
  // 18-byte bKGD chunk and the first IDAT's head, then 100 data bytes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto damaged = bytes;
    // XOR with a non-zero value always changes the byte, so the directory still parses and only
    // the first image is damaged.
    damaged[first.offset + c.at] ^= c.value;
    const auto parsed = IcoFile::parse(damaged);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().text;
    const auto image = parsed->decode(parsed->entries().front());
    ASSERT_FALSE(image.has_value());
    EXPECT_THAT(image.error().text, HasSubstr(c.error));
    // The other images are untouched and still decode.
    EXPECT_TRUE(parsed->decode(parsed->entries()[1]).has_value());
  }
}

TEST_F(LumraIco, DirectorySizeMustMatchThePng) {
  auto damaged = bytes;
  // Byte 22 is the width byte of the second entry (6 + 16 + 0), so only decode, comparing with the
  // PNG's IHDR, can notice.
  damaged[6 + 16] = 127;  // entry 2 claims 127x128
  const auto parsed = IcoFile::parse(damaged);
  ASSERT_TRUE(parsed.has_value());
  const auto image = parsed->decode(parsed->entries()[1]);
  ASSERT_FALSE(image.has_value());
  EXPECT_THAT(image.error().text, HasSubstr("PNG is 128x128, the icon directory says 127x128"));
}

TEST_F(LumraIco, EntryOfAnotherFileIsCheckedAgainstThisOne) {
  IcoEntry foreign = ico->entries().front();
  // An offset at the file's end lies past every image, so png() checks an entry against this
  // file's size even when it came from another directory.
  foreign.offset = static_cast<std::uint32_t>(bytes.size());
  const auto png = ico->png(foreign);
  ASSERT_FALSE(png.has_value());
  EXPECT_THAT(png.error().text, HasSubstr("lies outside this icon file"));
}

TEST(DecodePng, RefusesWhatIsNotAPng) {
  // Empty input, a cut-off signature and 64 bytes that are no signature all fail while reading the
  // header.
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {}, {0x89, 'P', 'N', 'G'}, std::vector<std::uint8_t>(64, 0xAB)};
  for (const auto& input : inputs) {
    const auto image = decode_png_rgba(input);
    ASSERT_FALSE(image.has_value()) << input.size() << " bytes";
    EXPECT_THAT(image.error().text, HasSubstr("PNG header unreadable: "));
  }
}

TEST(LoadIco, NamesTheFileItCannotOpenOrParse) {
  // load() puts the path in its errors, both for a file it cannot open and for one that is not an
  // icon file.
  const auto missing = IcoFile::load(icons_dir + "/no-such.ico");
  ASSERT_FALSE(missing.has_value());
  EXPECT_THAT(missing.error().text, HasSubstr("cannot open " + icons_dir + "/no-such.ico: "));

  const auto wrong = IcoFile::load(icons_dir + "/icon-32.png");
  ASSERT_FALSE(wrong.has_value());
  EXPECT_THAT(wrong.error().text, HasSubstr(icons_dir + "/icon-32.png: not an icon file"));

  const auto real = IcoFile::load(icons_dir + "/Lumra.ico");
  ASSERT_TRUE(real.has_value()) << real.error().text;
  EXPECT_EQ(real->entries().size(), 6u);
}

}  // namespace
