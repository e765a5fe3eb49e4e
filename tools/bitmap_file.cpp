// Writing pictures as Windows BMP files that both SDL 1.2 builds read alike.
#include "bitmap_file.h"

#include <algorithm>
#include <cstdio>
#include <map>

constexpr uint32_t file_header_size = 14;
constexpr uint32_t info_header_size = 40;
constexpr uint32_t no_compression = 0;  // BI_RGB
constexpr uint32_t with_masks = 3;      // BI_BITFIELDS
constexpr uint32_t red_mask = 0x00ff0000;
constexpr uint32_t green_mask = 0x0000ff00;
constexpr uint32_t blue_mask = 0x000000ff;
constexpr int32_t pixels_per_metre = 2835;  // 72 dots per inch

Picture make_picture(int width, int height, Rgb fill)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<size_t>(width) * height, fill);
    return picture;
}

static void put_u16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(value & 0xff);
    out.push_back(value >> 8);
}

static void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back((value >> shift) & 0xff);
}

static uint32_t padded_row_size(int width, int bits_per_pixel)
{
    return ((static_cast<uint32_t>(width) * bits_per_pixel + 31) / 32) * 4;
}

static std::vector<uint8_t> bmp_headers(const Picture& picture, int bits_per_pixel, uint32_t palette_entries,
                                        uint32_t compression = no_compression, uint32_t extra_bytes = 0)
{
    const uint32_t pixel_offset = file_header_size + info_header_size + palette_entries * 4 + extra_bytes;
    const uint32_t image_size = padded_row_size(picture.width, bits_per_pixel) * picture.height;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put_u32(out, pixel_offset + image_size);
    put_u32(out, 0);  // reserved
    put_u32(out, pixel_offset);
    put_u32(out, info_header_size);
    put_u32(out, static_cast<uint32_t>(picture.width));
    put_u32(out, static_cast<uint32_t>(picture.height));  // positive: bottom-up rows
    put_u16(out, 1);  // planes
    put_u16(out, static_cast<uint16_t>(bits_per_pixel));
    put_u32(out, compression);
    put_u32(out, image_size);
    put_u32(out, pixels_per_metre);
    put_u32(out, pixels_per_metre);
    put_u32(out, palette_entries);
    put_u32(out, 0);  // all colours important
    return out;
}

// Rows bottom-up, each pixel blue, green, red (and a zero fourth byte for
// 32 bits), each row padded to four bytes.
static void put_bgr_rows(std::vector<uint8_t>& out, const Picture& picture, int bits_per_pixel)
{
    const uint32_t row_size = padded_row_size(picture.width, bits_per_pixel);
    const uint32_t bytes_per_pixel = bits_per_pixel / 8;
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb pixel = picture.at(x, y);
            out.insert(out.end(), {pixel.b, pixel.g, pixel.r});
            if (bytes_per_pixel == 4)
                out.push_back(0);
        }
        for (uint32_t pad = picture.width * bytes_per_pixel; pad < row_size; ++pad)
            out.push_back(0);
    }
}

std::vector<uint8_t> encode_bmp24(const Picture& picture)
{
    std::vector<uint8_t> out = bmp_headers(picture, 24, 0);
    put_bgr_rows(out, picture, 24);
    return out;
}

std::vector<uint8_t> encode_bmp32(const Picture& picture)
{
    std::vector<uint8_t> out = bmp_headers(picture, 32, 0, with_masks, 12);
    put_u32(out, red_mask);
    put_u32(out, green_mask);
    put_u32(out, blue_mask);
    put_bgr_rows(out, picture, 32);
    return out;
}

static uint32_t pack(Rgb colour) { return (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b; }

std::vector<uint8_t> encode_bmp8(const Picture& picture, const std::vector<Rgb>& palette)
{
    std::map<uint32_t, uint8_t> index_of;
    for (size_t i = 0; i < palette.size() && i < 256; ++i)
        index_of.emplace(pack(palette[i]), static_cast<uint8_t>(i));

    std::vector<uint8_t> out = bmp_headers(picture, 8, static_cast<uint32_t>(palette.size()));
    for (const Rgb colour : palette) {
        out.push_back(colour.b);
        out.push_back(colour.g);
        out.push_back(colour.r);
        out.push_back(0);
    }
    const uint32_t row_size = padded_row_size(picture.width, 8);
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const auto found = index_of.find(pack(picture.at(x, y)));
            out.push_back(found == index_of.end() ? 0 : found->second);
        }
        for (uint32_t pad = picture.width; pad < row_size; ++pad)
            out.push_back(0);
    }
    return out;
}

static void put_u32_big_endian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((value >> shift) & 0xff);
}

static uint32_t crc32_of(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

static void put_png_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put_u32_big_endian(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put_u32_big_endian(out, crc32_of(typed.data(), typed.size()));
}

std::vector<uint8_t> encode_png(const TranslucentPicture& image)
{
    const Picture& picture = image.picture;
    const std::vector<uint8_t>& opacity = image.opacity;
    constexpr uint8_t rgba = 6;
    constexpr size_t largest_stored_block = 65535;
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

    std::vector<uint8_t> header;
    put_u32_big_endian(header, static_cast<uint32_t>(picture.width));
    put_u32_big_endian(header, static_cast<uint32_t>(picture.height));
    header.insert(header.end(), {8, rgba, 0, 0, 0});
    put_png_chunk(out, "IHDR", header);

    std::vector<uint8_t> rows;
    for (int y = 0; y < picture.height; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.at(x, y);
            rows.insert(rows.end(), {c.r, c.g, c.b, opacity[static_cast<size_t>(y) * picture.width + x]});
        }
    }
    std::vector<uint8_t> zlib{0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (const uint8_t byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at < rows.size() || at == 0; at += largest_stored_block) {
        const size_t length = std::min(largest_stored_block, rows.size() - at);
        const bool last = at + length >= rows.size();
        zlib.push_back(last ? 1 : 0);
        put_u16(zlib, static_cast<uint16_t>(length));
        put_u16(zlib, static_cast<uint16_t>(~length));
        zlib.insert(zlib.end(), rows.begin() + at, rows.begin() + at + length);
        if (last)
            break;
    }
    put_u32_big_endian(zlib, (b << 16) | a);
    put_png_chunk(out, "IDAT", zlib);
    put_png_chunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> encode_ico(const std::vector<TranslucentPicture>& images)
{
    constexpr uint16_t icon_type = 1;
    constexpr uint32_t directory_size = 6;
    constexpr uint32_t entry_size = 16;
    constexpr int bits_per_pixel = 32;
    constexpr uint8_t solid_enough = 128;  // below this the one-bit mask calls a pixel see-through

    std::vector<std::vector<uint8_t>> bodies;
    for (const TranslucentPicture& image : images) {
        const Picture& picture = image.picture;
        std::vector<uint8_t> body;
        put_u32(body, info_header_size);
        put_u32(body, static_cast<uint32_t>(picture.width));
        put_u32(body, static_cast<uint32_t>(picture.height) * 2);  // the colours, then the mask
        put_u16(body, 1);
        put_u16(body, bits_per_pixel);
        put_u32(body, no_compression);
        const uint32_t mask_row = padded_row_size(picture.width, 1);
        put_u32(body, (padded_row_size(picture.width, bits_per_pixel) + mask_row) * picture.height);
        for (int unused = 0; unused < 4; ++unused)
            put_u32(body, 0);  // resolution and palette: none
        for (int y = picture.height - 1; y >= 0; --y) {
            for (int x = 0; x < picture.width; ++x) {
                const Rgb c = picture.at(x, y);
                body.insert(body.end(), {c.b, c.g, c.r, image.opacity[static_cast<size_t>(y) * picture.width + x]});
            }
        }
        for (int y = picture.height - 1; y >= 0; --y) {
            std::vector<uint8_t> row(mask_row, 0);
            for (int x = 0; x < picture.width; ++x) {
                if (image.opacity[static_cast<size_t>(y) * picture.width + x] < solid_enough)
                    row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
            body.insert(body.end(), row.begin(), row.end());
        }
        bodies.push_back(body);
    }

    std::vector<uint8_t> out;
    put_u16(out, 0);
    put_u16(out, icon_type);
    put_u16(out, static_cast<uint16_t>(images.size()));
    uint32_t offset = directory_size + entry_size * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int side = images[i].picture.width;
        out.push_back(static_cast<uint8_t>(side == 256 ? 0 : side));
        out.push_back(static_cast<uint8_t>(side == 256 ? 0 : images[i].picture.height));
        out.push_back(0);  // no palette
        out.push_back(0);
        put_u16(out, 1);
        put_u16(out, bits_per_pixel);
        put_u32(out, static_cast<uint32_t>(bodies[i].size()));
        put_u32(out, offset);
        offset += static_cast<uint32_t>(bodies[i].size());
    }
    for (const std::vector<uint8_t>& body : bodies)
        out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
