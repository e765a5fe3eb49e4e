// Choosing a sprite's 256 colours, with its see-through colour kept exact.
#include "palette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Slot 0 holds the key, so the splitting loop stops at 255 boxes to leave room for it.
constexpr size_t palette_size = 256;

using Box = std::vector<Rgb>;

int channel(Rgb c, int which) { return which == 0 ? c.r : which == 1 ? c.g : c.b; }

// Returns the channel (0 red, 1 green, 2 blue) with the largest range in the box and sets span to
// that range. On a tie the lower channel wins, because only a strictly larger range replaces it.
int widest_channel(const Box& box, int& span)
{
    int best = 0;
    span = -1;
    for (int which = 0; which < 3; ++which) {
        int low = 255, high = 0;
        for (const Rgb c : box) {
            low = std::min(low, channel(c, which));
            high = std::max(high, channel(c, which));
        }
        if (high - low > span) {
            span = high - low;
            best = which;
        }
    }
    return best;
}

// Adding n/2 before dividing rounds to the nearest value: reds 10 and 13 give (23 + 1) / 2 = 12.
// Every box passed in is non-empty, because the first box is checked and only boxes of two or more
// colours are split.
Rgb average(const Box& box)
{
    long r = 0, g = 0, b = 0;
    for (const Rgb c : box) {
        r += c.r;
        g += c.g;
        b += c.b;
    }
    const long n = static_cast<long>(box.size());
    return {static_cast<uint8_t>((r + n / 2) / n), static_cast<uint8_t>((g + n / 2) / n),
            static_cast<uint8_t>((b + n / 2) / n)};
}

}  // namespace

std::vector<Rgb> choose_palette(const Picture& picture, Rgb key)
{
    // Duplicate colours are kept, so a colour covering many pixels weighs more in the cut and in
    // the averages.
    std::vector<Box> boxes(1);
    for (const Rgb c : picture.pixels)
        if (c != key)
            boxes[0].push_back(c);
    if (boxes[0].empty())
        return {key};

    // Split the box with the widest spread of colours (weighted by how many
    // pixels it holds) at its median, until there are 255 boxes.
    while (boxes.size() < palette_size - 1) {
        size_t pick = 0;
        long best = -1;
        for (size_t i = 0; i < boxes.size(); ++i) {
            int span = 0;
            widest_channel(boxes[i], span);
            // The square root is truncated. Span 40 over 100 pixels weighs 400 and beats span 100
            // over 9 pixels, which weighs 300.
            const long weight = static_cast<long>(span) * static_cast<long>(std::sqrt(boxes[i].size()));
            // If no box has two or more pixels and a nonzero span, best stays -1 and the palette
            // ends up with fewer than 256 entries.
            if (boxes[i].size() > 1 && span > 0 && weight > best) {
                best = weight;
                pick = i;
            }
        }
        if (best < 0)
            break;
        Box& box = boxes[pick];
        int span = 0;
        const int which = widest_channel(box, span);
        std::sort(box.begin(), box.end(), [which](Rgb a, Rgb b) { return channel(a, which) < channel(b, which); });
        // The upper half is copied out before the resize cuts it off; an odd count gives the upper
        // half the extra colour (5 splits 2 and 3).
        Box upper(box.begin() + box.size() / 2, box.end());
        box.resize(box.size() / 2);
        boxes.push_back(std::move(upper));
    }

    std::vector<Rgb> palette{key};
    for (const Box& box : boxes) {
        Rgb c = average(box);
        // This keeps the key unique in the palette, so no other colour maps onto see-through.
        if (c == key)
            c.g = 254;
        palette.push_back(c);
    }
    return palette;
}

Picture to_palette(const Picture& picture, const std::vector<Rgb>& palette, Rgb key)
{
    Picture out = picture;
    const int w = picture.width;
    const int h = picture.height;
    // This holds the error carried onto each pixel, per channel, still unrounded.
    std::vector<std::array<float, 3>> error(static_cast<size_t>(w) * h, {0, 0, 0});
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgb original = picture.at(x, y);
            if (original == key)
                continue;
            const size_t i = static_cast<size_t>(y) * w + x;
            const float want[3] = {std::clamp(original.r + error[i][0], 0.0f, 255.0f),
                                   std::clamp(original.g + error[i][1], 0.0f, 255.0f),
                                   std::clamp(original.b + error[i][2], 0.0f, 255.0f)};
            // Starting at 1 skips the key, so a non-key pixel never becomes see-through.
            size_t nearest = 1;
            float nearest_distance = 1e30f;
            for (size_t p = 1; p < palette.size(); ++p) {
                const float dr = want[0] - palette[p].r;
                const float dg = want[1] - palette[p].g;
                const float db = want[2] - palette[p].b;
                const float d = dr * dr * 0.3f + dg * dg * 0.59f + db * db * 0.11f;
                if (d < nearest_distance) {
                    nearest_distance = d;
                    nearest = p;
                }
            }
            const Rgb chosen = palette[nearest];
            out.at(x, y) = chosen;
            const float spill[3] = {want[0] - chosen.r, want[1] - chosen.g, want[2] - chosen.b};
            const struct {
                int dx, dy;
                float share;
            } neighbours[] = {{1, 0, 7 / 16.0f}, {-1, 1, 3 / 16.0f}, {0, 1, 5 / 16.0f}, {1, 1, 1 / 16.0f}};
            for (const auto& n : neighbours) {
                const int nx = x + n.dx;
                const int ny = y + n.dy;
                // Error aimed at a key pixel is dropped rather than passed on.
                if (nx < 0 || nx >= w || ny >= h || picture.at(nx, ny) == key)
                    continue;
                for (int c = 0; c < 3; ++c)
                    error[static_cast<size_t>(ny) * w + nx][c] += spill[c] * n.share;
            }
        }
    }
    return out;
}
