// A small supersampled painter: shapes as signed distances, shaded by code.
#include "canvas.h"

#include <algorithm>
#include <cmath>

// Straight-line blend per channel: t = 0 gives a, t = 1 gives b, t = 0.25 gives a quarter of the
// way. Values of t outside 0..1 are not clamped and run past either end.
Colour mix(Colour a, Colour b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// No clamping here, so a channel may go above 1; to_byte clamps when the canvas is resolved.
Colour scale(Colour c, float factor) { return {c.r * factor, c.g * factor, c.b * factor}; }

static float length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Exact signed distance: with radius 5, a point 7 from the centre gives 2 and the centre gives -5.
// The bounds are the enclosing square.
Shape circle(Vec centre, float radius)
{
    return {[=](Vec p) { return length({p.x - centre.x, p.y - centre.y}) - radius; },
            centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
}

Shape ellipse(Vec centre, float radius_x, float radius_y)
{
    // Not an exact distance, but close near the rim, which is all that shading needs.
    return {[=](Vec p) {
                const float nx = (p.x - centre.x) / radius_x;
                const float ny = (p.y - centre.y) / radius_y;
                const float k = std::sqrt(nx * nx + ny * ny);
                // Scales the normalised radius by the smaller radius, so values are true on the
                // rim but drift away from it. With radii 10 and 5, the point (20, 0) from the
                // centre has k = 2 and gives 5, though its true distance is 10.
                return (k - 1.0f) * std::min(radius_x, radius_y);
            },
            centre.x - radius_x, centre.y - radius_y, centre.x + radius_x, centre.y + radius_y};
}

Shape box(Vec centre, Vec half_size, float corner_radius, float angle)
{
    // The sine and cosine are computed once per shape rather than per sample. Turning by angle
    // moves the corners, so the bounds use the half-diagonal, which covers the box at any angle.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float reach = length(half_size);
    return {[=](Vec p) {
                const float dx = p.x - centre.x;
                const float dy = p.y - centre.y;
                // Rotates the offset into the box's own frame and folds it into one quadrant with
                // fabs. The half-size is shrunk by the corner radius so the radius can be added
                // back round the corners.
                const float lx = std::fabs(c * dx + s * dy) - half_size.x + corner_radius;
                const float ly = std::fabs(-s * dx + c * dy) - half_size.y + corner_radius;
                const float outside = length({std::max(lx, 0.0f), std::max(ly, 0.0f)});
                // The first term is the distance outside a shrunk corner; inside, the nearer side
                // wins. For a 10 by 5 half-size with no rounding, the centre gives max(-10, -5) =
                // -5.
                return outside + std::min(std::max(lx, ly), 0.0f) - corner_radius;
            },
            centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach};
}

Shape capsule(Vec from, Vec to, float radius)
{
    return {[=](Vec p) {
                const Vec pa{p.x - from.x, p.y - from.y};
                const Vec ba{to.x - from.x, to.y - from.y};
                // Projects p onto the segment and clamps to its ends, so beyond either end the
                // distance is measured to that end's circle.
                const float along = std::clamp((pa.x * ba.x + pa.y * ba.y) / (ba.x * ba.x + ba.y * ba.y), 0.0f, 1.0f);
                return length({pa.x - ba.x * along, pa.y - ba.y * along}) - radius;
            },
            std::min(from.x, to.x) - radius, std::min(from.y, to.y) - radius,
            std::max(from.x, to.x) + radius, std::max(from.y, to.y) + radius};
}

Shape polygon(std::vector<Vec> corners)
{
    // Needs at least one corner, since corners[0] seeds the bounds.
    Shape shape{nullptr, corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Vec v : corners) {
        shape.left = std::min(shape.left, v.x);
        shape.top = std::min(shape.top, v.y);
        shape.right = std::max(shape.right, v.x);
        shape.bottom = std::max(shape.bottom, v.y);
    }
    shape.distance = [corners](Vec p) {
        // Distance to the nearest edge, signed by the even-odd rule.
        float nearest = 1e30f;
        bool inside = false;
        // j starts at the last corner, so the first edge examined is the closing edge back to
        // corners[0].
        for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Vec a = corners[j];
            const Vec b = corners[i];
            const Vec e{b.x - a.x, b.y - a.y};
            const Vec w{p.x - a.x, p.y - a.y};
            const float t = std::clamp((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y), 0.0f, 1.0f);
            nearest = std::min(nearest, length({w.x - e.x * t, w.y - e.y * t}));
            // A crossing counts only when the edge straddles p's row. That also means a.y and b.y
            // differ, so e.y is never zero in the division. Crossings are counted to the right of
            // p; an odd count means inside.
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * e.x / e.y)
                inside = !inside;
        }
        return inside ? -nearest : nearest;
    };
    return shape;
}

Shape united(const Shape& a, const Shape& b)
{
    // The minimum distance is inside either shape; the bounds are the union of both boxes.
    return {[a, b](Vec p) { return std::min(a.distance(p), b.distance(p)); },
            std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Shape cut_away(const Shape& shape, const Shape& hole)
{
    Shape result = shape;
    // Keeps the original bounds, because removing the hole can only shrink the shape.
    result.distance = [shape, hole](Vec p) { return std::max(shape.distance(p), -hole.distance(p)); };
    return result;
}

Shape intersected(const Shape& a, const Shape& b)
{
    // The maximum distance is inside both shapes; the bounds are the overlap of the two boxes.
    return {[a, b](Vec p) { return std::max(a.distance(p), b.distance(p)); },
            std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

Vec unmoved_point(Vec p, Vec pivot, float angle, Vec offset)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float dx = p.x - offset.x - pivot.x;
    const float dy = p.y - offset.y - pivot.y;
    // Undoes moved: subtracts the offset, then turns by -angle about the pivot. The sign of the s
    // terms is opposite to the one used in moved's bounds.
    return {pivot.x + c * dx + s * dy, pivot.y - s * dx + c * dy};
}

Shape moved(const Shape& shape, Vec pivot, float angle, Vec offset)
{
    // Bounds: the moved corners of the old bounds.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Turning and moving keep distances, so the moved distance is the old one read at the unmoved
    // point. The bounds start inverted and grow from the four moved corners of the old box, so
    // they can be looser than the shape.
    Shape result{[=](Vec p) { return shape.distance(unmoved_point(p, pivot, angle, offset)); }, 1e30f, 1e30f, -1e30f, -1e30f};
    for (const Vec corner : {Vec{shape.left, shape.top}, Vec{shape.right, shape.top}, Vec{shape.left, shape.bottom},
                             Vec{shape.right, shape.bottom}}) {
        const float dx = corner.x - pivot.x;
        const float dy = corner.y - pivot.y;
        const float x = pivot.x + c * dx - s * dy + offset.x;
        const float y = pivot.y + s * dx + c * dy + offset.y;
        result.left = std::min(result.left, x);
        result.top = std::min(result.top, y);
        result.right = std::max(result.right, x);
        result.bottom = std::max(result.bottom, y);
    }
    return result;
}

static float hash(int x, int y)
{
    // Unsigned arithmetic wraps modulo 2^32, giving a fixed value for each lattice point.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 24 bits, which a float holds exactly, scaled to 0..1.
    return static_cast<float>((h ^ (h >> 16)) & 0xffffff) / static_cast<float>(0xffffff);
}

float noise(Vec p)
{
    // floor rather than truncation keeps negative points in the right cell: x = -0.3 gives x0 = -1
    // and fx = 0.7.
    const int x0 = static_cast<int>(std::floor(p.x));
    const int y0 = static_cast<int>(std::floor(p.y));
    const float fx = p.x - x0;
    const float fy = p.y - y0;
    // The smoothstep 3t²-2t³ has zero slope at lattice points, so cells join without creases; fx =
    // 0.5 gives 0.5.
    const float sx = fx * fx * (3 - 2 * fx);
    const float sy = fy * fy * (3 - 2 * fy);
    const float top = hash(x0, y0) + (hash(x0 + 1, y0) - hash(x0, y0)) * sx;
    const float bottom = hash(x0, y0 + 1) + (hash(x0 + 1, y0 + 1) - hash(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

float fractal_noise(Vec p, int octaves)
{
    float sum = 0;
    float weight = 0.5f;
    float total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += noise(p) * weight;
        total += weight;
        // Frequency roughly doubles each octave, and each octave reads a shifted point. Each
        // octave's weight is half the last, and dividing by the total keeps the sum in 0..1. With
        // two octaves the weights are 0.5 and 0.25 over a total of 0.75.
        p = {p.x * 2.03f + 17.0f, p.y * 2.03f + 31.0f};
        weight *= 0.5f;
    }
    return sum / total;
}

Canvas make_canvas(int width, int height)
{
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    // One entry per sample: samples is 4, so each pixel has 16.
    const size_t count = static_cast<size_t>(width * canvas.samples) * (height * canvas.samples);
    canvas.colour.assign(count, Colour{});
    canvas.covered.assign(count, 0);
    return canvas;
}

static void fill_where(Canvas& canvas, const Shape& shape, float grow, const Paint& fill)
{
    const int n = canvas.samples;
    // Scans only the sample grid under the bounds widened by grow, clipped to the canvas. The
    // extra column and row at the far end catch samples whose centres lie just past the ceiling.
    const int x0 = std::max(0, static_cast<int>(std::floor((shape.left - grow) * n)));
    const int y0 = std::max(0, static_cast<int>(std::floor((shape.top - grow) * n)));
    const int x1 = std::min(canvas.width * n, static_cast<int>(std::ceil((shape.right + grow) * n)) + 1);
    const int y1 = std::min(canvas.height * n, static_cast<int>(std::ceil((shape.bottom + grow) * n)) + 1);
    for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
            // Sample centres are in pixel units, so with n = 4 the first sample sits at 0.125.
            const Vec p{(sx + 0.5f) / n, (sy + 0.5f) / n};
            // Subtracting grow swells the shape by grow pixels. The depth handed to the paint is
            // measured inside the swollen shape.
            const float d = shape.distance(p) - grow;
            if (d < 0) {
                const size_t i = static_cast<size_t>(sy) * canvas.width * n + sx;
                canvas.colour[i] = fill(p, -d);
                canvas.covered[i] = 1;
            }
        }
    }
}

void paint(Canvas& canvas, const Shape& shape, const Paint& fill) { fill_where(canvas, shape, 0, fill); }

void paint(Canvas& canvas, const Shape& shape, Colour fill)
{
    fill_where(canvas, shape, 0, [fill](Vec, float) { return fill; });
}

void paint_outlined(Canvas& canvas, const Shape& shape, float outline, Colour rim, const Paint& fill)
{
    // The rim is the swollen shape; painting the fill second at grow 0 leaves only a ring outline
    // pixels wide. Swapping the two calls would bury the fill.
    fill_where(canvas, shape, outline, [rim](Vec, float) { return rim; });
    fill_where(canvas, shape, 0, fill);
}

Colour lit(const Shape& shape, Vec p, float depth, Colour base, float bevel, float strength)
{
    if (depth >= bevel)
        return base;
    constexpr float step = 0.35f;
    // Central differences of the distance give the outward gradient. Its length is about twice the
    // step for a true distance, and it is normalised below.
    const float gx = shape.distance({p.x + step, p.y}) - shape.distance({p.x - step, p.y});
    const float gy = shape.distance({p.x, p.y + step}) - shape.distance({p.x, p.y - step});
    const float norm = std::sqrt(gx * gx + gy * gy);
    // Where the gradient vanishes, as at a circle's centre, there is no direction to light, and
    // dividing by it would fail.
    if (norm < 1e-6f)
        return base;
    // The outward normal against a light from the upper left.
    const float facing = (-gx - gy) / (norm * 1.41421356f);
    // Full effect at the edge, fading quadratically to none at bevel depth. With strength 0.32, an
    // edge facing the light directly at depth 0 gets a factor of 1.32.
    const float rim = 1.0f - depth / bevel;
    const float factor = 1.0f + strength * facing * rim * rim;
    return {base.r * factor, base.g * factor, base.b * factor};
}

// Clamps, then rounds half away from zero: 0.5 gives 127.5, which rounds to 128.
static uint8_t to_byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

Picture resolve(const Canvas& canvas, Rgb uncovered)
{
    Picture picture = make_picture(canvas.width, canvas.height, uncovered);
    const int n = canvas.samples;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            Colour sum;
            int count = 0;
            for (int sy = y * n; sy < (y + 1) * n; ++sy) {
                for (int sx = x * n; sx < (x + 1) * n; ++sx) {
                    const size_t i = static_cast<size_t>(sy) * canvas.width * n + sx;
                    if (canvas.covered[i]) {
                        sum = {sum.r + canvas.colour[i].r, sum.g + canvas.colour[i].g, sum.b + canvas.colour[i].b};
                        ++count;
                    }
                }
            }
            // Needs at least half the samples: 8 of 16 when n is 4. That also guarantees count is
            // above zero before dividing. Uncovered samples are left out of the average.
            if (count * 2 >= n * n)
                picture.at(x, y) = {to_byte(sum.r / count), to_byte(sum.g / count), to_byte(sum.b / count)};
        }
    }
    return picture;
}
