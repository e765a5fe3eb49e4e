// Writing pictures as Windows BMP files that both SDL 1.2 builds read alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

inline bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline bool operator!=(Rgb a, Rgb b) { return !(a == b); }

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row from the top

    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture make_picture(int width, int height, Rgb fill);

// The bytes of a 24-bit uncompressed BMP (BI_RGB, bottom-up, rows padded to
// four bytes): the one layout both SDL builds load with no alpha.
std::vector<uint8_t> encode_bmp24(const Picture& picture);

// The bytes of an 8-bit palettized BMP. Every colour of the picture must be
// in the palette (at most 256 entries); pixels are stored as their index.
std::vector<uint8_t> encode_bmp8(const Picture& picture, const std::vector<Rgb>& palette);

// The bytes of a 32-bit BMP with explicit masks (BI_BITFIELDS, 40-byte header)
// laid out as 0x00RRGGBB with the fourth byte 0: no alpha on either SDL build,
// and the very format of a 32-bit desktop, so drawing it is a plain copy.
std::vector<uint8_t> encode_bmp32(const Picture& picture);

// A picture with an opacity for each pixel (one byte a pixel, row by row,
// 0 fully see-through, 255 solid).
struct TranslucentPicture {
    Picture picture;
    std::vector<uint8_t> opacity;
};

// The bytes of an RGBA PNG (stored, uncompressed deflate blocks).
std::vector<uint8_t> encode_png(const TranslucentPicture& image);

// The bytes of a Windows icon file holding each image (square, at most 256
// pixels) as a 32-bit DIB with its opacity and a one-bit mask.
std::vector<uint8_t> encode_ico(const std::vector<TranslucentPicture>& images);

// Writes bytes to a file; false with errno set when it cannot.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
