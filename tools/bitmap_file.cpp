// Writing pictures as Windows BMP files that both SDL 1.2 builds read alike.
#include "bitmap_file.h"

#include <iterator>

#include <algorithm>
#include <cstdio>
#include <map>

// The 14-byte file header and the 40-byte info header come before any palette or masks, so for a
// plain picture the pixels start at byte 54.
constexpr uint32_t file_header_size = 14;
constexpr uint32_t info_header_size = 40;
constexpr uint32_t no_compression = 0;  // BI_RGB
constexpr uint32_t with_masks = 3;      // BI_BITFIELDS
constexpr uint32_t red_mask = 0x00ff0000;
constexpr uint32_t green_mask = 0x0000ff00;
constexpr uint32_t blue_mask = 0x000000ff;
constexpr int32_t pixels_per_metre = 2835;  // 72 dots per inch

// The pixel count is multiplied as size_t, so a large width times height is not first computed in
// int.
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

// Bits per row are rounded up to whole 32-bit words: width 5 at 24 bits is 120 bits, (120 + 31) /
// 32 = 4 words, 16 bytes; width 5 at 1 bit is (5 + 31) / 32 = 1 word, 4 bytes.
static uint32_t padded_row_size(int width, int bits_per_pixel)
{
    return ((static_cast<uint32_t>(width) * bits_per_pixel + 31) / 32) * 4;
}

// The pixel offset counts four bytes per palette entry plus extra_bytes, which the caller must
// write between the headers and the pixels; a 24-bit 3x2 picture gives rows of 12 bytes, an image
// of 24, offset 54 and file size 78.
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
        // Padding starts after the pixel bytes actually written, so a 24-bit row of width 5 gets
        // one zero byte to reach 16.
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

// BI_BITFIELDS adds three 4-byte masks, the 12 extra bytes counted in the pixel offset; they put
// red in the third byte and blue in the first, matching the blue, green, red, zero order of the
// rows.
std::vector<uint8_t> encode_bmp32(const Picture& picture)
{
    std::vector<uint8_t> out = bmp_headers(picture, 32, 0, with_masks, 12);
    put_u32(out, red_mask);
    put_u32(out, green_mask);
    put_u32(out, blue_mask);
    put_bgr_rows(out, picture, 32);
    return out;
}

// A colour packed into one 24-bit key, so the palette lookup compares whole colours.
static uint32_t pack(Rgb colour) { return (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b; }

std::vector<uint8_t> encode_bmp8(const Picture& picture, const std::vector<Rgb>& palette)
{
    // Only the first 256 palette entries get an index, and emplace keeps the first index when a
    // colour repeats; a pixel whose colour is not in the palette is written as index 0.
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

// Bitwise CRC-32 with the reflected polynomial; 0u - (crc & 1u) is all ones when the low bit is
// set and zero otherwise, so the polynomial is XORed in only for a set bit.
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

// The length field counts only the data, while the CRC covers the four type bytes followed by the
// data.
static void put_png_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put_u32_big_endian(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put_u32_big_endian(out, crc32_of(typed.data(), typed.size()));
}

namespace {

// Deflate's bits go out least significant first; its Huffman codes most
// significant first.
struct BitWriter {
    std::vector<uint8_t>& out;
    // Bits accepted but not yet written out, the oldest in the lowest bits; count says how many.
    uint32_t pending = 0;
    int count = 0;

    void put(uint32_t bits, int length)
    {
        // New bits go above the pending ones, and whole bytes leave lowest first, so count stays
        // under 8 between calls and values of up to 24 bits fit.
        pending |= bits << count;
        count += length;
        while (count >= 8) {
            out.push_back(static_cast<uint8_t>(pending & 0xff));
            pending >>= 8;
            count -= 8;
        }
    }
    void put_code(uint32_t code, int length)
    {
        // The code is reversed so that put sends its most significant bit first: code 0b110 of
        // length 3 becomes 0b011.
        uint32_t reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((code >> i) & 1u) << (length - 1 - i);
        put(reversed, length);
    }
    void flush()
    {
        // A partial last byte is written with its unused high bits zero.
        if (count > 0)
            out.push_back(static_cast<uint8_t>(pending & 0xff));
        pending = 0;
        count = 0;
    }
};

// Deflate's fixed Huffman code for a literal byte or a length symbol.
void put_fixed_symbol(BitWriter& bits, int symbol)
{
    // The four ranges of the fixed code: literal 'A' (65) is 0x30 + 65 = 0x71 in 8 bits, 200 is
    // 0x190 + 56 in 9 bits, end-of-block 256 is 0 in 7 bits, and 280 is 0xc0 in 8 bits.
    if (symbol < 144)
        bits.put_code(0x30 + symbol, 8);
    else if (symbol < 256)
        bits.put_code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        bits.put_code(symbol - 256, 7);
    else
        bits.put_code(0xc0 + symbol - 280, 8);
}

// Indexed by length symbol minus 257; the last entry, 258, has no extra bits.
constexpr int length_base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int length_extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int distance_base[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int distance_extra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int shortest_match = 3;
constexpr int longest_match = 258;
// The farthest back a match may reach; hash_bits 15 gives 32768 slots in last_seen.
constexpr size_t window = 32768;
constexpr int hash_bits = 15;

// One fixed-Huffman deflate block, with greedy matches found through a
// hash of the next three bytes: plain, but the icons' flat and repeated
// rows shrink to a fraction.
std::vector<uint8_t> deflate(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    BitWriter bits{out};
    // With the next put, three header bits: last block set, then block type 1, fixed codes.
    bits.put(1, 1);  // the last block
    bits.put(1, 2);  // fixed Huffman codes
    // The latest position seen for each hash, or -1 when none has been seen.
    std::vector<int64_t> last_seen(size_t{1} << hash_bits, -1);
    auto hash_at = [&](size_t at) {
        return ((data[at] << 10) ^ (data[at + 1] << 5) ^ data[at + 2]) & ((1u << hash_bits) - 1);
    };
    size_t at = 0;
    while (at < data.size()) {
        int match_length = 0;
        size_t match_distance = 0;
        // Fewer than three bytes left cannot be hashed or matched, so they go out as literals.
        if (at + shortest_match <= data.size()) {
            const uint32_t hash = hash_at(at);
            const int64_t candidate = last_seen[hash];
            // The slot is updated before the candidate is used, so the next lookup of this hash
            // finds the nearer position.
            last_seen[hash] = static_cast<int64_t>(at);
            if (candidate >= 0 && at - static_cast<size_t>(candidate) <= window) {
                const size_t limit = std::min(data.size() - at, static_cast<size_t>(longest_match));
                size_t length = 0;
                // A hash collision is caught here, since the bytes are compared one by one; the
                // match may run into the bytes being encoded, so a run of zeros matches at
                // distance 1 up to 258 long.
                while (length < limit && data[static_cast<size_t>(candidate) + length] == data[at + length])
                    ++length;
                if (length >= shortest_match) {
                    match_length = static_cast<int>(length);
                    match_distance = at - static_cast<size_t>(candidate);
                }
            }
        }
        if (match_length == 0) {
            put_fixed_symbol(bits, data[at]);
            ++at;
            continue;
        }
        // The largest base not above the length: length 20 passes 19 at index 12 and stops before
        // 23, giving symbol 269 and extra value 1 in 2 bits.
        int code = 0;
        while (code + 1 < static_cast<int>(std::size(length_base)) && length_base[code + 1] <= match_length)
            ++code;
        put_fixed_symbol(bits, 257 + code);
        bits.put(static_cast<uint32_t>(match_length - length_base[code]), length_extra[code]);
        // Chosen the same way: distance 100 gives code 13, base 97, and extra value 3 in 5 bits;
        // the 5-bit code goes out most significant bit first, the extra bits least significant
        // first.
        int distance_code = 0;
        while (distance_code + 1 < static_cast<int>(std::size(distance_base)) &&
               distance_base[distance_code + 1] <= static_cast<int>(match_distance))
            ++distance_code;
        bits.put_code(static_cast<uint32_t>(distance_code), 5);
        bits.put(static_cast<uint32_t>(match_distance - distance_base[distance_code]), distance_extra[distance_code]);
        // Later matches may start inside this one.
        for (size_t i = at + 1; i < at + match_length && i + shortest_match <= data.size(); ++i)
            last_seen[hash_at(i)] = static_cast<int64_t>(i);
        at += match_length;
    }
    // Symbol 256 is seven zero bits.
    put_fixed_symbol(bits, 256);  // the end of the block
    bits.flush();
    return out;
}

}  // namespace

// The opacity holds one byte per pixel in row-major order, read as y * width + x, so it must hold
// width * height bytes.
std::vector<uint8_t> encode_png(const TranslucentPicture& image)
{
    const Picture& picture = image.picture;
    const std::vector<uint8_t>& opacity = image.opacity;
    constexpr uint8_t rgba = 6;
    constexpr uint8_t filter_up = 2;  // each byte less the one above it: repeated rows become zeros
    constexpr size_t bytes_per_pixel = 4;
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

    std::vector<uint8_t> header;
    put_u32_big_endian(header, static_cast<uint32_t>(picture.width));
    put_u32_big_endian(header, static_cast<uint32_t>(picture.height));
    // Bit depth 8, colour type 6, and zero for compression, filter and interlace methods.
    header.insert(header.end(), {8, rgba, 0, 0, 0});
    put_png_chunk(out, "IHDR", header);

    const size_t row_size = picture.width * bytes_per_pixel;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.at(x, y);
            pixels.insert(pixels.end(), {c.r, c.g, c.b, opacity[static_cast<size_t>(y) * picture.width + x]});
        }
    }
    std::vector<uint8_t> rows;
    for (int y = 0; y < picture.height; ++y) {
        rows.push_back(filter_up);
        for (size_t i = 0; i < row_size; ++i) {
            const size_t here = y * row_size + i;
            // The subtraction wraps in uint8_t, and the first row subtracts 0, so it is stored as
            // it is.
            rows.push_back(static_cast<uint8_t>(pixels[here] - (y > 0 ? pixels[here - row_size] : 0)));
        }
    }
    // 0x7801 is 30721 = 31 * 991, the multiple of 31 a zlib header must be; 0x78 names deflate
    // with a 32K window.
    std::vector<uint8_t> zlib{0x78, 0x01};
    const std::vector<uint8_t> compressed = deflate(rows);
    zlib.insert(zlib.end(), compressed.begin(), compressed.end());
    // Adler-32 of the uncompressed filtered rows, written big-endian after the deflate data.
    uint32_t a = 1, b = 0;
    for (const uint8_t byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_u32_big_endian(zlib, (b << 16) | a);
    put_png_chunk(out, "IDAT", zlib);
    put_png_chunk(out, "IEND", {});
    return out;
}

// Each image becomes a headerless bitmap of doubled height: 32-bit colour rows bottom-up, then a
// 1-bit mask; the directory in front gives each body's size and offset.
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
        // The image size counts the colour rows, which need no padding at 32 bits, plus the padded
        // mask rows.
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
                // The mask's leftmost pixel is the byte's highest bit: x 9 sets 0x40 in byte 1.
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
    // The first body starts after the 6-byte directory header and one 16-byte entry per image.
    uint32_t offset = directory_size + entry_size * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int side = images[i].picture.width;
        // A size of 256 cannot fit in a byte, so a 256-wide image has both size bytes written as
        // 0.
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
    // fclose runs even after a short write, and the result is true only when every byte was
    // written and the close succeeded.
    return std::fclose(file) == 0 && written;
}
