// Paints the game's five pictures from code and writes them as BMP files.
//
// Usage: paint_pictures FOLDER           the five pictures, as the game reads them
//        paint_pictures --icon FILE.png [SIZE]  the menu icon, from the head (64 px, or SIZE)
//        paint_pictures --ico FILE.ico   the same head as the Windows exe's icon
// Every picture shares one light (from the upper left), one outline colour
// and one set of wood, skin and steel tones, so the scene reads as one world.
#include "bitmap_file.h"
#include "canvas.h"
#include "palette.h"
#include "scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr Rgb see_through{0, 255, 0};

constexpr Colour outline_colour{0.10f, 0.07f, 0.07f};
constexpr float outline_width = 2.2f;
constexpr float bevel_depth = 7.0f;
constexpr float bevel_strength = 0.32f;

constexpr Colour wood_light{0.80f, 0.55f, 0.30f};
constexpr Colour wood_dark{0.50f, 0.30f, 0.14f};
constexpr Colour skin{0.91f, 0.70f, 0.56f};
constexpr Colour skin_shadow{0.74f, 0.50f, 0.41f};
constexpr Colour hair{0.26f, 0.18f, 0.14f};
constexpr Colour steel{0.62f, 0.66f, 0.72f};
constexpr Colour sleeve_red{0.56f, 0.15f, 0.14f};

constexpr float pi = 3.14159265f;

// ---------------------------------------------------------------- wood

// Oak with its grain running along x (or along y for upright pieces).
Colour wood(Vec p, float tone, bool grain_along_x)
{
    const Vec along = grain_along_x ? Vec{p.x * 0.015f, p.y * 0.22f} : Vec{p.x * 0.22f, p.y * 0.015f};
    const float wobble = fractal_noise(along, 4) * 9.0f;
    const float ring = 0.5f + 0.5f * std::sin((grain_along_x ? p.y : p.x) * 0.75f + wobble);
    const float fleck = fractal_noise({p.x * 0.3f, p.y * 0.3f}, 2);
    Colour c = mix(wood_light, wood_dark, 0.25f + 0.45f * ring * ring + 0.2f * (fleck - 0.5f));
    return scale(c, tone);
}

void draw_wood(Canvas& canvas, const Shape& piece, float tone, bool grain_along_x, Vec pivot = {}, float angle = 0,
               Vec offset = {})
{
    const Shape placed = moved(piece, pivot, angle, offset);
    paint_outlined(canvas, placed, outline_width, outline_colour, [=](Vec p, float depth) {
        const Vec q = unmoved_point(p, pivot, angle, offset);
        return lit(placed, p, depth, wood(q, tone, grain_along_x), bevel_depth * 0.6f, bevel_strength);
    });
}

// The table's pieces, in the frame of the intact table.
Shape table_top() { return polygon({{22, 40}, {222, 40}, {237, 68}, {7, 68}}); }
Shape table_edge() { return box({122, 73}, {117, 6}, 2); }
Shape table_apron() { return box({122, 86}, {103, 8}, 1); }
Shape front_leg(float x) { return box({x, 114}, {11, 38}, 3); }
Shape back_leg(float x) { return box({x, 102}, {8, 28}, 2); }
Shape stretcher() { return box({122, 128}, {82, 5}, 2); }

constexpr float left_leg_x = 30;
constexpr float right_leg_x = 214;
constexpr float left_back_leg_x = 50;
constexpr float right_back_leg_x = 194;

Picture paint_table()
{
    Canvas canvas = make_canvas(table_layout.w, table_layout.h);
    draw_wood(canvas, back_leg(left_back_leg_x), 0.62f, false);
    draw_wood(canvas, back_leg(right_back_leg_x), 0.62f, false);
    draw_wood(canvas, stretcher(), 0.8f, true);
    draw_wood(canvas, front_leg(left_leg_x), 0.9f, false);
    draw_wood(canvas, front_leg(right_leg_x), 0.9f, false);
    draw_wood(canvas, table_apron(), 0.72f, true);
    draw_wood(canvas, table_edge(), 0.82f, true);
    draw_wood(canvas, table_top(), 1.08f, true);
    return resolve(canvas, see_through);
}

// The two sides of a jagged break running down through x near 122.
Shape break_side(bool left)
{
    std::vector<Vec> line{{118, 30}, {130, 45}, {114, 56}, {128, 66}, {112, 78}, {126, 90}, {116, 100}};
    std::vector<Vec> corners;
    const float far = left ? -40.0f : 284.0f;
    corners.push_back({far, 30});
    for (const Vec v : line)
        corners.push_back(v);
    corners.push_back({far, 100});
    return polygon(corners);
}

Shape splinter(Vec at, float length, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return polygon({{at.x, at.y}, {at.x + c * length - s * 3, at.y + s * length + c * 3},
                    {at.x + c * length * 1.1f, at.y + s * length * 1.1f}, {at.x + s * 3, at.y - c * 3}});
}

Picture paint_table_smashed()
{
    Canvas canvas = make_canvas(table_layout.w, table_layout.h);

    // The legs buckle outwards; one back leg has gone over entirely.
    draw_wood(canvas, back_leg(right_back_leg_x), 0.62f, false, {right_back_leg_x, 130}, 0.55f, {-14, 4});
    draw_wood(canvas, intersected(front_leg(left_leg_x), box({left_leg_x, 125}, {20, 27})), 0.9f, false,
              {left_leg_x, 151}, -0.45f, {12, 0});
    draw_wood(canvas, front_leg(right_leg_x), 0.9f, false, {right_leg_x, 151}, 0.3f, {-16, 0});

    // The top has split in two and folded into a V where the fist came down.
    const float fold = 0.30f;
    for (const bool left : {true, false}) {
        const Vec hinge = left ? Vec{8, 70} : Vec{236, 70};
        const float angle = left ? fold : -fold;
        const Vec drop{left ? 6.0f : -6.0f, 26};
        draw_wood(canvas, intersected(table_apron(), break_side(left)), 0.72f, true, hinge, angle, drop);
        draw_wood(canvas, intersected(table_edge(), break_side(left)), 0.82f, true, hinge, angle, drop);
        draw_wood(canvas, intersected(table_top(), break_side(left)), 1.08f, true, hinge, angle, drop);
    }

    // The stretcher snapped, the other back leg and the splinters on the floor.
    draw_wood(canvas, intersected(stretcher(), box({80, 128}, {45, 10})), 0.8f, true, {80, 128}, 0.22f, {-18, 16});
    draw_wood(canvas, intersected(stretcher(), box({165, 128}, {40, 10})), 0.8f, true, {165, 128}, -0.3f, {20, 14});
    draw_wood(canvas, back_leg(left_back_leg_x), 0.62f, false, {left_back_leg_x, 102}, pi / 2 - 0.06f, {70, 41});
    const struct {
        Vec at;
        float length, angle;
    } splinters[] = {{{96, 120}, 22, -0.4f}, {{132, 116}, 18, 0.6f}, {{58, 146}, 16, 0.1f},
                     {{176, 146}, 20, -0.15f}, {{112, 104}, 14, 1.9f}, {{146, 137}, 13, 2.8f}};
    for (const auto& s : splinters)
        draw_wood(canvas, splinter(s.at, s.length, s.angle), 0.95f, true);
    return resolve(canvas, see_through);
}

// ---------------------------------------------------------------- arm

Picture paint_arm()
{
    Canvas canvas = make_canvas(arm_layout.w, arm_layout.h);

    // The forearm hangs from a bent elbow, so wherever the arm is, its top
    // end reads as an elbow seen from the front, not as a cut.
    const Shape sleeve = united(polygon({{54, 40}, {146, 40}, {150, 152}, {50, 152}}), ellipse({100, 42}, 47, 38));
    paint_outlined(canvas, sleeve, outline_width, outline_colour, [&](Vec p, float depth) {
        const float fold = 0.5f + 0.5f * std::sin(p.x * 0.16f + fractal_noise({p.x * 0.05f, p.y * 0.01f}, 3) * 5);
        const float weave = fractal_noise({p.x * 0.6f, p.y * 0.6f}, 2);
        const Colour cloth = scale(sleeve_red, 0.78f + 0.3f * fold + 0.1f * (weave - 0.5f));
        return lit(sleeve, p, depth, cloth, 12, 0.4f);
    });

    const Shape elbow_guard = ellipse({100, 36}, 34, 26);
    paint_outlined(canvas, elbow_guard, outline_width, outline_colour, [&](Vec p, float depth) {
        const float sheen = 0.95f + 0.2f * std::sin((p.x + p.y) * 0.06f);
        return lit(elbow_guard, p, depth, scale(steel, sheen), 12, 0.6f);
    });
    const Shape elbow_boss = circle({100, 36}, 9);
    paint_outlined(canvas, elbow_boss, 1.5f, outline_colour,
                   [&](Vec p, float depth) { return lit(elbow_boss, p, depth, scale(steel, 1.1f), 6, 0.7f); });

    // The fist, knuckles down: the back of the hand, four curled fingers and the thumb.
    const Shape hand = box({100, 216}, {68, 40}, 20);
    auto skin_paint = [](const Shape& shape) {
        return [shape](Vec p, float depth) {
            const float blotch = fractal_noise({p.x * 0.08f, p.y * 0.08f}, 3);
            return lit(shape, p, depth, mix(skin, skin_shadow, 0.15f + 0.3f * blotch), 9, 0.45f);
        };
    };
    paint_outlined(canvas, hand, outline_width, outline_colour, skin_paint(hand));
    for (int finger = 0; finger < 4; ++finger) {
        const float x = 53 + finger * 31.3f;
        const float length = finger == 0 || finger == 3 ? 25.0f : 28.0f;
        const Shape knuckle = box({x, 294 - length}, {16, length}, 13);
        paint_outlined(canvas, knuckle, outline_width, outline_colour, skin_paint(knuckle));
        const Shape bone = ellipse({x - 3, 280 - length * 0.2f}, 6, 4);
        paint(canvas, bone, [](Vec, float depth) { return mix(skin, Colour{1, 0.88f, 0.78f}, std::min(depth / 3, 1.0f)); });
    }
    const Shape thumb = capsule({42, 230}, {96, 252}, 13);
    paint_outlined(canvas, thumb, outline_width, outline_colour, skin_paint(thumb));
    const Shape thumbnail = box({90, 250}, {8, 6}, 4, 0.29f);
    paint_outlined(canvas, thumbnail, 1.2f, skin_shadow, [&](Vec p, float depth) {
        return lit(thumbnail, p, depth, Colour{0.96f, 0.80f, 0.72f}, 3, 0.4f);
    });

    // A steel cuff over the wrist, riveted.
    const Shape cuff = box({100, 172}, {60, 27}, 9);
    paint_outlined(canvas, cuff, outline_width, outline_colour, [&](Vec p, float depth) {
        const float sheen = 0.9f + 0.25f * std::sin(p.x * 0.05f + 1.2f) + 0.08f * fractal_noise({p.x * 0.2f, p.y}, 2);
        const float ridge = std::fabs(p.y - 172) < 3 ? 0.8f : 1.0f;
        return lit(cuff, p, depth, scale(steel, sheen * ridge), 10, 0.5f);
    });
    for (int rivet = 0; rivet < 5; ++rivet) {
        for (const float y : {155.0f, 189.0f}) {
            const Shape head = circle({56 + rivet * 22.0f, y}, 4);
            paint_outlined(canvas, head, 1.2f, outline_colour,
                           [&](Vec p, float depth) { return lit(head, p, depth, scale(steel, 1.1f), 4, 0.7f); });
        }
    }
    return resolve(canvas, see_through);
}

// ---------------------------------------------------------------- head

Picture paint_head()
{
    Canvas canvas = make_canvas(head_layout.w, head_layout.h);
    auto skin_paint = [](const Shape& shape, float ruddy) {
        return [shape, ruddy](Vec p, float depth) {
            const float blotch = fractal_noise({p.x * 0.07f, p.y * 0.07f}, 3);
            Colour c = mix(skin, skin_shadow, 0.1f + 0.3f * blotch);
            c = mix(c, Colour{0.86f, 0.45f, 0.40f}, ruddy);
            // Stubble on the jaw.
            if (p.y > 132 && fractal_noise({p.x * 0.9f, p.y * 0.9f}, 1) > 0.62f)
                c = mix(c, hair, 0.35f);
            return lit(shape, p, depth, c, 14, 0.45f);
        };
    };

    // A dark coat collar under a thick neck.
    const Shape coat = ellipse({84, 232}, 84, 50);
    paint_outlined(canvas, coat, outline_width, outline_colour, [&](Vec p, float depth) {
        return lit(coat, p, depth, Colour{0.22f, 0.21f, 0.30f}, 10, 0.5f);
    });
    const Shape neck = box({84, 170}, {36, 30}, 10);
    paint_outlined(canvas, neck, outline_width, outline_colour, [&](Vec p, float depth) {
        return lit(neck, p, depth, skin_shadow, 8, 0.3f);
    });

    for (const float x : {24.0f, 144.0f}) {
        const Shape ear = ellipse({x, 106}, 13, 20);
        paint_outlined(canvas, ear, outline_width, outline_colour, skin_paint(ear, 0.25f));
        paint(canvas, ellipse({x + (x < 84 ? 2.0f : -2.0f), 108}, 5, 10), skin_shadow);
    }

    const Shape skull = united(ellipse({84, 92}, 60, 76), box({84, 138}, {53, 32}, 26));
    paint_outlined(canvas, skull, outline_width, outline_colour, skin_paint(skull, 0.0f));
    paint(canvas, ellipse({62, 40}, 17, 9), [](Vec, float depth) {
        return mix(skin, Colour{1, 0.93f, 0.86f}, std::min(depth / 5, 0.8f));
    });

    // Furrowed forehead.
    for (int line = 0; line < 3; ++line) {
        const float y = 52 + line * 8.0f;
        paint(canvas, capsule({58 + line * 2.0f, y + 2}, {84, y - 1}, 1.3f), skin_shadow);
        paint(canvas, capsule({84, y - 1}, {110 - line * 2.0f, y + 2}, 1.3f), skin_shadow);
    }
    // A deep frown line between the brows.
    paint(canvas, capsule({81, 80}, {83, 96}, 1.4f), skin_shadow);
    paint(canvas, capsule({88, 80}, {86, 96}, 1.4f), skin_shadow);

    // Eyes squinting sideways at the table, under heavy lids.
    for (const float x : {60.0f, 108.0f}) {
        const Shape eye = ellipse({x, 102}, 12, 7);
        paint_outlined(canvas, eye, 1.6f, outline_colour, [](Vec, float) { return Colour{0.95f, 0.92f, 0.86f}; });
        paint(canvas, circle({x - 5, 104}, 4.5f), Colour{0.30f, 0.20f, 0.12f});
        paint(canvas, circle({x - 5, 104}, 2.2f), Colour{0.05f, 0.04f, 0.04f});
        paint(canvas, circle({x - 6.5f, 102.5f}, 1.1f), Colour{1, 1, 1});
        const Shape lid = intersected(ellipse({x, 102}, 14, 9), box({x, 96}, {16, 5}));
        paint_outlined(canvas, lid, 1.2f, outline_colour, skin_paint(lid, 0.1f));
    }
    // Brows knitted down towards the nose.
    const Shape left_brow = polygon({{40, 78}, {56, 76}, {80, 88}, {79, 96}, {38, 88}});
    const Shape right_brow = polygon({{128, 78}, {112, 76}, {88, 88}, {89, 96}, {130, 88}});
    for (const Shape& brow : {left_brow, right_brow}) {
        paint_outlined(canvas, brow, 1.4f, outline_colour, [&](Vec p, float depth) {
            const float strand = fractal_noise({p.x * 0.5f, p.y * 1.5f}, 2);
            return lit(brow, p, depth, scale(hair, 0.8f + 0.5f * strand), 4, 0.5f);
        });
    }

    // A big nose, red from temper.
    const Shape nose = united(ellipse({84, 124}, 15, 14), box({84, 110}, {7, 14}, 6));
    paint_outlined(canvas, nose, 1.6f, outline_colour, skin_paint(nose, 0.35f));
    for (const float x : {77.0f, 91.0f})
        paint(canvas, ellipse({x, 131}, 4, 2.5f), Colour{0.35f, 0.17f, 0.14f});

    // A drooping moustache over a sour, turned-down mouth.
    paint(canvas, capsule({68, 163}, {84, 155}, 3), Colour{0.40f, 0.12f, 0.12f});
    paint(canvas, capsule({84, 155}, {100, 163}, 3), Colour{0.40f, 0.12f, 0.12f});
    const Shape moustache = united(united(capsule({84, 142}, {60, 150}, 8), capsule({84, 142}, {108, 150}, 8)),
                                   united(capsule({60, 150}, {52, 164}, 5), capsule({108, 150}, {116, 164}, 5)));
    paint_outlined(canvas, moustache, 1.6f, outline_colour, [&](Vec p, float depth) {
        const float strand = fractal_noise({p.x * 1.2f, p.y * 0.3f}, 2);
        return lit(moustache, p, depth, scale(hair, 0.8f + 0.6f * strand), 5, 0.5f);
    });
    return resolve(canvas, see_through);
}

// ---------------------------------------------------------------- background

constexpr float wall_bottom = 262;
constexpr float floor_top = 280;
constexpr Vec lamp_glow{120, 70};

Colour stone_wall(Vec p)
{
    constexpr float course = 32;
    constexpr float stone_width = 70;
    const int row = static_cast<int>(std::floor(p.y / course));
    const float shift = (row % 2) * stone_width * 0.5f;
    const int column = static_cast<int>(std::floor((p.x + shift) / stone_width));
    const float in_x = p.x + shift - column * stone_width;
    const float in_y = p.y - row * course;
    const float mortar_gap = 2.5f;
    const float to_seam = std::min(std::min(in_x, stone_width - in_x), std::min(in_y, course - in_y));
    const float variety = noise({column * 3.7f + 0.5f, row * 5.3f + 0.5f});
    const float grit = fractal_noise({p.x * 0.12f, p.y * 0.12f}, 4);
    Colour stone = mix(Colour{0.47f, 0.42f, 0.40f}, Colour{0.36f, 0.33f, 0.34f}, variety);
    stone = scale(stone, 0.82f + 0.32f * grit);
    // Each stone catches the lamp on its upper left edge.
    if (in_x < 4 || in_y < 4)
        stone = scale(stone, 1.12f);
    else if (stone_width - in_x < 4 || course - in_y < 4)
        stone = scale(stone, 0.8f);
    if (to_seam < mortar_gap)
        stone = Colour{0.20f, 0.18f, 0.18f};
    return stone;
}

Colour plank_floor(Vec p)
{
    // Boards run away from the player towards a vanishing point high above.
    constexpr Vec vanishing{320, -420};
    constexpr float board_width = 58;
    const float depth = (480 - vanishing.y) / (p.y - vanishing.y);
    const float u = vanishing.x + (p.x - vanishing.x) * depth;
    const int board = static_cast<int>(std::floor(u / board_width));
    const float in_board = u - board * board_width;
    const float v = (p.y - floor_top) * depth;
    const float joint_at = noise({board * 7.1f, 0.5f}) * 180;
    const bool joint = std::fmod(v + joint_at + 1000, 180.0f) < 2.0f;
    const float grain = fractal_noise({u * 0.25f, v * 0.02f + board * 13.0f}, 4);
    Colour plank = mix(Colour{0.40f, 0.27f, 0.18f}, Colour{0.28f, 0.18f, 0.12f}, 0.3f + 0.6f * grain);
    plank = scale(plank, 0.9f + 0.2f * noise({board * 3.3f, 9.5f}));
    if (in_board < 2.0f * depth || joint)
        plank = Colour{0.13f, 0.09f, 0.07f};
    return plank;
}

Colour room(Vec p)
{
    Colour c;
    if (p.y < wall_bottom)
        c = stone_wall(p);
    else if (p.y < floor_top) {
        // A skirting board of dark wood along the foot of the wall.
        c = scale(wood({p.x, p.y}, 0.45f, true), p.y < wall_bottom + 3 ? 1.4f : 1.0f);
    } else {
        c = plank_floor(p);
        // The wall's shadow lies along the back of the floor.
        c = scale(c, 0.75f + 0.25f * std::min((p.y - floor_top) / 40.0f, 1.0f));
    }
    // A warm lamp glow from the upper left; the corners fall into shade.
    const float dx = (p.x - lamp_glow.x) / 520;
    const float dy = (p.y - lamp_glow.y) / 420;
    const float glow = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
    const float ex = (p.x - 320) / 320;
    const float ey = (p.y - 240) / 240;
    const float vignette = 1.0f - 0.28f * (ex * ex + ey * ey) * 0.5f;
    c = scale(c, (0.62f + 0.55f * glow) * vignette);
    return mix(c, Colour{c.r * 1.15f, c.g * 0.98f, c.b * 0.78f}, glow);
}

Picture paint_background()
{
    Canvas canvas = make_canvas(background_layout.w, background_layout.h);
    const Shape everything = box({320, 240}, {321, 241});
    paint(canvas, everything, [](Vec p, float) { return room(p); });

    // A barred window onto a night sky, high on the wall.
    const Shape frame = box({300, 100}, {62, 72}, 4);
    paint_outlined(canvas, frame, outline_width, outline_colour, [&](Vec p, float depth) {
        return lit(frame, p, depth, scale(Colour{0.52f, 0.47f, 0.44f}, 0.85f + 0.3f * fractal_noise({p.x * 0.1f, p.y * 0.1f}, 3)),
                   10, 0.5f);
    });
    const Shape opening = united(box({300, 112}, {46, 50}), ellipse({300, 62}, 46, 30));
    paint_outlined(canvas, opening, 1.5f, outline_colour, [](Vec p, float) {
        const float t = std::clamp((p.y - 30) / 140, 0.0f, 1.0f);
        Colour sky = mix(Colour{0.05f, 0.07f, 0.20f}, Colour{0.16f, 0.20f, 0.38f}, t);
        if (noise({p.x * 0.9f, p.y * 0.9f}) > 0.93f && noise({p.x * 0.13f, p.y * 0.13f}) > 0.5f)
            sky = Colour{0.9f, 0.9f, 0.8f};
        return sky;
    });
    paint_outlined(canvas, circle({322, 70}, 13), 0, outline_colour, [](Vec, float depth) {
        return mix(Colour{0.85f, 0.85f, 0.72f}, Colour{0.98f, 0.96f, 0.85f}, std::min(depth / 6, 1.0f));
    });
    for (const float x : {277.0f, 300.0f, 323.0f}) {
        const Shape bar = box({x, 100}, {3, 70});
        paint_outlined(canvas, intersected(bar, opening), 1.2f, outline_colour,
                       [&](Vec p, float depth) { return lit(bar, p, depth, Colour{0.30f, 0.30f, 0.34f}, 3, 0.7f); });
    }
    const Shape sill = box({300, 174}, {70, 7}, 2);
    paint_outlined(canvas, sill, outline_width, outline_colour,
                   [&](Vec p, float depth) { return lit(sill, p, depth, Colour{0.55f, 0.50f, 0.47f}, 5, 0.5f); });

    // An iron lamp bracket with its flame, the source of the room's light.
    const Shape bracket = united(box({60, 120}, {5, 26}, 2), capsule({60, 112}, {84, 98}, 3));
    paint_outlined(canvas, bracket, 1.5f, outline_colour,
                   [&](Vec p, float depth) { return lit(bracket, p, depth, Colour{0.25f, 0.24f, 0.26f}, 3, 0.6f); });
    const Shape cup = box({88, 96}, {12, 6}, 3);
    paint_outlined(canvas, cup, 1.5f, outline_colour,
                   [&](Vec p, float depth) { return lit(cup, p, depth, Colour{0.55f, 0.40f, 0.20f}, 4, 0.6f); });
    const Shape flame = united(ellipse({88, 80}, 8, 12), polygon({{81, 78}, {95, 78}, {88, 58}}));
    paint(canvas, flame, [](Vec, float depth) {
        return mix(Colour{0.95f, 0.45f, 0.10f}, Colour{1.0f, 0.95f, 0.65f}, std::min(depth / 5, 1.0f));
    });
    return resolve(canvas, Rgb{0, 0, 0});
}

bool save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (!write_file(path, bytes)) {
        std::fprintf(stderr, "paint_pictures: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// The icon: the grumpy head, shrunk to fit a square, see-through around it.
TranslucentPicture paint_icon(int size)
{
    const Picture head = paint_head();
    // The face and its ears; the collar is left out.
    constexpr int left = 8, top = 12, right = 164, bottom = 184;
    const float step = static_cast<float>(bottom - top) / size;
    Picture icon = make_picture(size, size, Rgb{});
    std::vector<uint8_t> opacity(static_cast<size_t>(size) * size, 0);
    const float margin = (size - (right - left) / step) / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float x0 = left + (x - margin) * step;
            const float y0 = top + y * step;
            float r = 0, g = 0, b = 0;
            int opaque = 0, total = 0;
            // At least the one pixel under it, where the icon is larger than the head.
            const int y_end = std::max(static_cast<int>(y0) + 1, static_cast<int>(y0 + step));
            const int x_end = std::max(static_cast<int>(std::floor(x0)) + 1, static_cast<int>(x0 + step));
            for (int sy = static_cast<int>(y0); sy < y_end; ++sy) {
                for (int sx = static_cast<int>(std::floor(x0)); sx < x_end; ++sx) {
                    ++total;
                    if (sx < left || sx >= right || sy < top || sy >= bottom || head.at(sx, sy) == see_through)
                        continue;
                    const Rgb c = head.at(sx, sy);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++opaque;
                }
            }
            if (opaque > 0) {
                icon.at(x, y) = {static_cast<uint8_t>(r / opaque), static_cast<uint8_t>(g / opaque),
                                 static_cast<uint8_t>(b / opaque)};
                opacity[static_cast<size_t>(y) * size + x] = static_cast<uint8_t>(255 * opaque / total);
            }
        }
    }
    return {icon, opacity};
}

// Every picture is stored as an 8-bit palette: SDL blits those to a 32-bit
// desktop through a lookup table, the cheapest blit it has after a plain copy,
// and they take a quarter of the memory. Sprites get pure green as an exact
// palette entry, so their colour key is exact.
bool save_paletted(const std::string& folder, const std::string& name, const Picture& picture)
{
    const std::vector<Rgb> palette = choose_palette(picture, see_through);
    return save(folder + "/" + name, encode_bmp8(to_palette(picture, palette, see_through), palette));
}

}  // namespace

int main(int argc, char* argv[])
{
    // The desktop's menu icon, and the sizes Windows asks an exe's icon for.
    constexpr int menu_icon_size = 64;
    constexpr int windows_icon_sizes[] = {16, 24, 32, 48, 64};
    constexpr int largest_icon_size = 1024;
    const std::string option = argc == 3 || argc == 4 ? argv[1] : "";
    if (option == "--icon") {
        const int size = argc == 4 ? std::atoi(argv[3]) : menu_icon_size;
        if (size < 1 || size > largest_icon_size) {
            std::fprintf(stderr, "paint_pictures: an icon is 1 to %d pixels wide, not %s\n", largest_icon_size, argv[3]);
            return 2;
        }
        return save(argv[2], encode_png(paint_icon(size))) ? 0 : 1;
    }
    if (option == "--ico") {
        std::vector<TranslucentPicture> icons;
        for (const int size : windows_icon_sizes)
            icons.push_back(paint_icon(size));
        return save(argv[2], encode_ico(icons)) ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: paint_pictures FOLDER | paint_pictures --icon FILE.png [SIZE] | "
                             "paint_pictures --ico FILE.ico\n");
        return 2;
    }
    // FOLDER is the game's picture folder: each picture by its file name
    // there, as the game's paths give it.
    const std::string folder = argv[1];
    const auto file_name = [](const char* game_path) { return std::filesystem::path(game_path).filename().string(); };
    const bool saved = save_paletted(folder, file_name(background_path), paint_background()) &&
                       save_paletted(folder, file_name(arm_path), paint_arm()) &&
                       save_paletted(folder, file_name(head_path), paint_head()) &&
                       save_paletted(folder, file_name(table_path), paint_table()) &&
                       save_paletted(folder, file_name(table_smashed_path), paint_table_smashed());
    return saved ? 0 : 1;
}
