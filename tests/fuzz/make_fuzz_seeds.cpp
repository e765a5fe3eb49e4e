// Writes the fuzzer's seed pictures: small valid BMPs of each kind SDL reads,
// and broken ones. Usage: make_fuzz_seeds FOLDER
#include "bitmap_file.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes the value's low byte and then its next byte, the little-endian order of BMP fields; any
// bits above the sixteenth are dropped.
void put_u16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(value & 0xff);
    out.push_back((value >> 8) & 0xff);
}

// Writes four bytes, lowest first, so 0x00ff00 becomes 00 ff 00 00.
void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back((value >> shift) & 0xff);
}

// A BMP with a 40-byte header and whatever fields and pixel bytes it is given.
std::vector<uint8_t> raw_bmp(int32_t width, int32_t height, int bits, uint32_t compression,
                             const std::vector<uint32_t>& palette, const std::vector<uint8_t>& pixels)
{
    // A 14-byte file header and a 40-byte info header come before the palette's 4-byte entries.
    // With a three-colour palette the pixels start at 14 + 40 + 12 = 66.
    std::vector<uint8_t> out{'B', 'M'};
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size()) * 4;
    // The file size field counts only the given pixel bytes, so the header agrees with whatever
    // pixels are passed, even too few.
    put_u32(out, offset + static_cast<uint32_t>(pixels.size()));
    put_u32(out, 0);
    put_u32(out, offset);
    // The info header size, then the raw width and height. A negative height stays negative, so
    // (2, -2) asks for rows stored top-down.
    put_u32(out, 40);
    put_u32(out, static_cast<uint32_t>(width));
    put_u32(out, static_cast<uint32_t>(height));
    put_u16(out, 1);
    put_u16(out, static_cast<uint32_t>(bits));
    put_u32(out, compression);
    // The image size field and the two resolution fields, then the number of palette colours, with
    // zero important colours.
    put_u32(out, static_cast<uint32_t>(pixels.size()));
    put_u32(out, 2835);
    put_u32(out, 2835);
    put_u32(out, static_cast<uint32_t>(palette.size()));
    put_u32(out, 0);
    for (const uint32_t colour : palette)
        put_u32(out, colour);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Pixels where (x + y) % 3 is 0 stay key green. Others take a colour from their place, so (1, 0)
// becomes {30, 40, 0}. Up to size 8, x * 30 stays within a byte.
Picture checkers(int size)
{
    Picture picture = make_picture(size, size, Rgb{0, 255, 0});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((x + y) % 3 != 0)
                picture.at(x, y) = Rgb{static_cast<uint8_t>(x * 30), 40, static_cast<uint8_t>(y * 30)};
    return picture;
}

// Prefixes the picking byte the fuzzer reads, so 1 sends the bytes to the second picture path.
bool save(const std::string& folder, const std::string& name, uint8_t picture, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> seed{picture};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return write_file(folder + "/" + name, seed);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const Picture small = checkers(8);
    // Key green first, then each distinct colour of the picture in first-seen order. The 64 pixels
    // allow at most 64 entries, so every pixel has an 8-bit index.
    std::vector<Rgb> palette{{0, 255, 0}};
    for (const Rgb colour : small.pixels) {
        bool known = false;
        for (const Rgb entry : palette)
            known = known || entry == colour;
        if (!known)
            palette.push_back(colour);
    }
    const std::vector<uint8_t> bmp24 = encode_bmp24(small);
    std::vector<uint8_t> truncated(bmp24.begin(), bmp24.begin() + bmp24.size() / 2);
    // Eight rows of 4 bytes, each byte 0x12 packing palette indices 1 and 2. Eight 4-bit pixels
    // fill exactly 4 bytes, so no row padding is needed.
    std::vector<uint8_t> four_bit_pixels(4 * 8, 0x12);
    std::vector<uint8_t> rle8{4, 1, 0, 0, 4, 2, 0, 1};  // two runs, end of line, end of picture
    // 8x8 pixels of 4 bytes. Only the second byte of each is set, from its offset, so the pixel at
    // offset 4 gets 4.
    std::vector<uint8_t> bgrx(8 * 8 * 4, 0);
    for (size_t i = 0; i < bgrx.size(); i += 4)
        bgrx[i + 1] = static_cast<uint8_t>(i);

    // The && chain stops at the first failed write and exits with 1. The top-down seed's 16 bytes
    // are two rows of 6 bytes padded to 8. The huge seed claims a 60000 square picture but carries
    // three pixel bytes.
    const bool saved =
        save(folder, "arm_24bit", 1, bmp24) && save(folder, "table_8bit", 3, encode_bmp8(small, palette)) &&
        save(folder, "head_32bit", 2, raw_bmp(8, 8, 32, 0, {}, bgrx)) &&
        save(folder, "background_32bit_masks", 0, encode_bmp32(small)) &&
        save(folder, "smashed_4bit", 4, raw_bmp(8, 8, 4, 0, {0x00ff00, 0x804020, 0x102030}, four_bit_pixels)) &&
        save(folder, "background_rle8", 0, raw_bmp(8, 2, 8, 1, {0x00ff00, 0x804020, 0x102030}, rle8)) &&
        save(folder, "arm_top_down", 1, raw_bmp(2, -2, 24, 0, {}, std::vector<uint8_t>(16, 0x7f))) &&
        save(folder, "table_truncated", 3, truncated) &&
        save(folder, "head_huge", 2, raw_bmp(60000, 60000, 24, 0, {}, {1, 2, 3})) &&
        save(folder, "table_not_bmp", 3, {'G', 'I', 'F', '8', '9', 'a'});
    return saved ? 0 : 1;
}
