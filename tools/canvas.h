// A small supersampled painter: shapes as signed distances, shaded by code.
#pragma once

#include "bitmap_file.h"

#include <functional>

struct Vec {
    float x = 0;
    float y = 0;
};

struct Colour {
    float r = 0;
    float g = 0;
    float b = 0;
};

Colour mix(Colour a, Colour b, float t);
Colour scale(Colour c, float factor);

// A shape is its signed distance in pixels: negative inside, positive outside.
using Distance = std::function<float(Vec)>;
// A paint gives the colour at a point of a shape, knowing how deep inside it is.
using Paint = std::function<Colour(Vec, float depth)>;

struct Shape {
    Distance distance;
    float left, top, right, bottom;  // bounds, before any outline
};

Shape circle(Vec centre, float radius);
Shape ellipse(Vec centre, float radius_x, float radius_y);
Shape box(Vec centre, Vec half_size, float corner_radius = 0, float angle = 0);
Shape capsule(Vec from, Vec to, float radius);
Shape polygon(std::vector<Vec> corners);
Shape united(const Shape& a, const Shape& b);
Shape cut_away(const Shape& shape, const Shape& hole);
Shape intersected(const Shape& a, const Shape& b);
// The shape turned by angle (radians) about pivot, then moved by offset.
Shape moved(const Shape& shape, Vec pivot, float angle, Vec offset);
// The point of the unmoved shape that `moved` carries to p: lets a paint follow its piece.
Vec unmoved_point(Vec p, Vec pivot, float angle, Vec offset);

// Smooth value noise in 0..1 and its fractal sum.
float noise(Vec p);
float fractal_noise(Vec p, int octaves);

struct Canvas {
    int width = 0;
    int height = 0;
    int samples = 4;  // per pixel along each axis
    std::vector<Colour> colour;
    std::vector<unsigned char> covered;
};

Canvas make_canvas(int width, int height);

// Fills the shape with the paint, over whatever is there.
void paint(Canvas& canvas, const Shape& shape, const Paint& fill);
void paint(Canvas& canvas, const Shape& shape, Colour fill);
// The shape with a dark rim `outline` pixels wide around it.
void paint_outlined(Canvas& canvas, const Shape& shape, float outline, Colour rim, const Paint& fill);

// Light falling from the upper left on a rounded shape: lifts the colour on
// edges that face the light and darkens the others, `bevel` pixels deep.
Colour lit(const Shape& shape, Vec p, float depth, Colour base, float bevel, float strength);

// Averages the samples into pixels. Pixels less than half covered become
// `uncovered`; covered ones keep the shape's own colours, so a sprite's edge
// never blends into its see-through colour.
Picture resolve(const Canvas& canvas, Rgb uncovered);
