/*
 * Paints twelve tile pictures and joins them into one strip. Each picture function starts from a
 * white tile and fills shapes from back to front: a later fill covers what lies under it, outlines
 * included, so the order of the calls is part of the drawing. Parts joined with either before the
 * fill share one outline, and draw_cells calls the picture functions in strip order.
 */
#include "cells.h"

#include <cmath>
#include <numbers>

#include "dosdeck/graphics.h"

namespace pictures {

namespace {

using namespace gfx;

constexpr double kPi = std::numbers::pi;

Canvas blank() { return Canvas(kCellSide, kCellSide, WHITE); }

// A star of `points` points, outer radius r, first point straight up.
Shape star(double cx, double cy, double r, double inner, int points)
{
    std::vector<Point> corners;
    // The corners alternate between the outer and the inner radius, starting at -kPi / 2, which is
    // up because y grows downwards. Five points give ten corners, 36 degrees apart.
    for (int k = 0; k < 2 * points; ++k) {
        const double a = -kPi / 2 + k * kPi / points;
        const double radius = k % 2 ? inner : r;
        corners.push_back({ cx + radius * std::cos(a), cy + radius * std::sin(a) });
    }
    return polygon(corners);
}

// A thin sparkle: a plus of two bars.
Shape sparkle(double cx, double cy, double arm)
{
    // With a centre on whole numbers both long edges of a bar fall on pixel centres, and box
    // counts both, so a bar is two pixels thick. At (28, 11) with arm 2.5 the level bar covers
    // columns 25 to 30 of rows 10 and 11.
    return either(box(cx - arm, cy - 0.5, cx + arm, cy + 0.5), box(cx - 0.5, cy - arm, cx + 0.5, cy + arm));
}

Canvas apple()
{
    Canvas c = blank();
    c.fill(stroke({ 20, 14 }, { 23, 4 }, 3), BROWN, BLACK);
    c.fill(ellipse(29, 8, 6.5, 3, -0.5), GREEN, BLACK);
    // The two discs are one shape here, so no black line shows where they overlap. They also cover
    // the foot of the stem.
    c.fill(either(disc(14, 23, 12), disc(26, 23, 12)), RED, BLACK);
    c.fill(ellipse(10.5, 20, 2.5, 4.5, 0.4), LIGHTRED);
    c.fill(disc(11, 18, 1.2), WHITE);
    return c;
}

Canvas sun()
{
    Canvas c = blank();
    for (int k = 0; k < 8; ++k) {
        const double a = k * kPi / 4 + kPi / 8;
        // The point at distance r from the tile's centre, da radians off this ray's direction.
        auto at = [&](double r, double da) { return Point { 20 + r * std::cos(a + da), 20 + r * std::sin(a + da) }; };
        // The two base corners lie 10 from the centre, so the disc of radius 12 painted after the
        // loop hides them.
        c.fill(polygon({ at(19.5, 0), at(10, 0.36), at(10, -0.36) }), YELLOW, BROWN);
    }
    c.fill(disc(20, 20, 12), YELLOW, BROWN);
    c.fill(disc(16, 17.5, 1.6), BROWN);
    c.fill(disc(24, 17.5, 1.6), BROWN);
    // The smaller disc sits one unit higher, so what is left of the larger one is thickest at the
    // bottom, from y = 24.6 to 27. The box drops the part above y = 22, leaving a smile.
    c.fill(both(without(disc(20, 20, 7), disc(20, 19, 5.6)), box(0, 22, 40, 40)), BROWN);
    c.fill(disc(13.5, 22.5, 1.6), LIGHTRED);
    c.fill(disc(26.5, 22.5, 1.6), LIGHTRED);
    return c;
}

Canvas fish()
{
    Canvas c = blank();
    c.fill(polygon({ { 13, 13 }, { 21, 5 }, { 25, 13 } }), BLUE, BLACK);
    c.fill(polygon({ { 27, 20 }, { 38, 10 }, { 36, 20 }, { 38, 30 } }), BLUE, BLACK);
    const Shape body = ellipse(17, 20, 14, 9);
    c.fill(body, CYAN, BLACK);
    // Both radii are one less than the body's, so the black outline stays visible.
    c.fill(both(ellipse(17, 20, 13, 8), box(0, 22.5, 40, 40)), LIGHTCYAN);
    // Both discs begin at x = -0.5, but they end at 16.5 and 14.5, which leaves a crescent two
    // units wide at the right. The box cuts off its thin ends.
    c.fill(both(without(disc(8, 20, 8.5), disc(7, 20, 7.5)), box(13, 0, 40, 40)), BLUE);
    c.fill(disc(9, 18, 2.6), WHITE, BLACK);
    c.fill(disc(8.5, 18, 1.1), BLACK);
    c.fill(disc(4, 9.5, 2.6), WHITE, LIGHTBLUE);
    c.fill(disc(7.5, 3.5, 2.1), WHITE, LIGHTBLUE);
    return c;
}

Canvas fir_tree()
{
    Canvas c = blank();
    c.fill(box(16.5, 31, 23.5, 38), BROWN, BLACK);
    c.fill(polygon({ { 20, 15 }, { 36, 33 }, { 4, 33 } }), GREEN, BLACK);
    // Each tier hides the tip of the one before it: this one reaches down to y = 25, past the
    // first tier's tip at 15.
    c.fill(polygon({ { 20, 10 }, { 32, 25 }, { 8, 25 } }), GREEN, BLACK);
    c.fill(polygon({ { 20, 6 }, { 28, 17 }, { 12, 17 } }), GREEN, BLACK);
    c.fill(disc(13, 29.5, 1.8), RED);
    c.fill(disc(27, 29, 1.8), YELLOW);
    c.fill(disc(24.5, 21.5, 1.6), LIGHTMAGENTA);
    c.fill(disc(16, 21, 1.6), LIGHTCYAN);
    c.fill(disc(21, 14, 1.4), RED);
    c.fill(star(20, 6.5, 5.2, 2.2, 5), YELLOW, BROWN);
    return c;
}

// The curve (x^2 + y^2 - 1)^3 = x^2 y^3, scaled to the tile.
Shape heart_shape()
{
    constexpr double kScale = 14.7, kTop = 3.5;
    return [](double px, double py) {
        // The sign of y is turned, as the curve has its tip at the bottom. That tip, x = 0 and y =
        // -1, lands at canvas y = 3.5 + 2.24 * 14.7, about 36.4.
        const double x = (px - 20) / kScale, y = 1.24 - (py - kTop) / kScale;
        const double q = x * x + y * y - 1;
        return q * q * q - x * x * y * y * y <= 0;
    };
}

Canvas heart()
{
    Canvas c = blank();
    c.fill(heart_shape(), MAGENTA, BLACK);
    c.fill(ellipse(11.5, 12.5, 2.4, 4.2, 0.7), LIGHTMAGENTA);
    return c;
}

Canvas carrot()
{
    Canvas c = blank();
    c.fill(ellipse(28.5, 8, 2.2, 5.8, 0.2), GREEN, BLACK);
    c.fill(ellipse(33, 11.5, 2.2, 5.8, 1.15), GREEN, BLACK);
    c.fill(ellipse(31.5, 8, 2, 5.8, 0.7), LIGHTGREEN, BLACK);
    // The disc rounds the root's shoulder and is joined to the triangle before the fill, so one
    // outline runs round both. It comes after the leaves to cover their lower ends.
    c.fill(either(polygon({ { 19.5, 11.5 }, { 29, 21 }, { 6, 36 } }), disc(24.5, 16.5, 6.6)), BROWN, BLACK);
    c.fill(stroke({ 16, 21 }, { 19, 24 }, 1), BLACK);
    c.fill(stroke({ 13, 28.5 }, { 15.5, 31 }, 1), BLACK);
    c.fill(stroke({ 22, 15 }, { 24, 17 }, 1), BLACK);
    return c;
}

Canvas moon()
{
    Canvas c = blank();
    c.fill(disc(20, 20, 18.5), BLUE, BLACK);
    // The second disc is shifted right and up, so the crescent that remains opens to the upper
    // right.
    c.fill(without(disc(17, 21, 11.5), disc(22.5, 16.5, 10)), YELLOW, BROWN);
    c.fill(sparkle(28, 11, 2.5), WHITE);
    c.fill(sparkle(31, 24, 1.5), WHITE);
    c.fill(sparkle(28, 31, 1.5), WHITE);
    c.fill(sparkle(11, 8, 1.5), WHITE);
    return c;
}

Canvas cat()
{
    Canvas c = blank();
    c.fill(polygon({ { 6, 3 }, { 18, 11 }, { 8, 19 } }), LIGHTGRAY, BLACK);
    c.fill(polygon({ { 34, 3 }, { 22, 11 }, { 32, 19 } }), LIGHTGRAY, BLACK);
    c.fill(polygon({ { 8.5, 7 }, { 14.5, 11 }, { 9.5, 15 } }), LIGHTRED);
    c.fill(polygon({ { 31.5, 7 }, { 25.5, 11 }, { 30.5, 15 } }), LIGHTRED);
    c.fill(ellipse(20, 23, 15, 13), LIGHTGRAY, BLACK);
    // The stripes lean towards the middle: the one from x = 16 ends at 16.6, the middle one stays
    // upright.
    for (double x : { 16.0, 20.0, 24.0 })
        c.fill(stroke({ x, 11.5 }, { x + (20 - x) * 0.15, 15 }, 1.4), DARKGRAY);
    for (double x : { 14.0, 26.0 }) {
        c.fill(ellipse(x, 20.5, 2.7, 3.6), LIGHTGREEN, BLACK);
        c.fill(ellipse(x, 20.5, 0.7, 2.8), BLACK);
    }
    c.fill(polygon({ { 17.5, 25.5 }, { 22.5, 25.5 }, { 20, 28.5 } }), LIGHTRED);
    c.fill(stroke({ 20, 28 }, { 20, 30 }, 1), BLACK);
    for (double side : { -1.0, 1.0 }) {
        c.fill(stroke({ 20, 30 }, { 20 + side * 1.8, 31.3 }, 1), BLACK);
        c.fill(stroke({ 20 + side * 1.8, 31.3 }, { 20 + side * 3.4, 30.3 }, 1), BLACK);
    }
    // The whiskers end at x = 2 and x = 38, just inside the tile.
    for (double side : { -1.0, 1.0 }) {
        c.fill(stroke({ 20 + side * 7, 27 }, { 20 + side * 18, 24.5 }, 1), BLACK);
        c.fill(stroke({ 20 + side * 7, 29 }, { 20 + side * 18, 30 }, 1), BLACK);
    }
    return c;
}

Canvas butterfly()
{
    Canvas c = blank();
    for (double side : { -1.0, 1.0 }) {
        // Turning the angle with side as well as the centre makes the left wing the mirror image
        // of the right one.
        c.fill(ellipse(20 + side * 9, 14, 9, 7.5, side * 0.5), LIGHTBLUE, BLACK);
        c.fill(ellipse(20 + side * 7, 27, 6, 7, -side * 0.5), BLUE, BLACK);
        c.fill(disc(20 + side * 11, 12.5, 2.6), YELLOW, BLACK);
        c.fill(disc(20 + side * 7.5, 28, 1.8), WHITE);
        c.fill(stroke({ 20 + side * 1, 7 }, { 20 + side * 6, 2 }, 1), BLACK);
        c.fill(disc(20 + side * 6.5, 2, 1.3), BLACK);
    }
    c.fill(ellipse(20, 21, 2.4, 11), DARKGRAY, BLACK);
    c.fill(disc(20, 9, 3), DARKGRAY, BLACK);
    return c;
}

Canvas flower()
{
    Canvas c = blank();
    c.fill(stroke({ 20, 22 }, { 20, 38 }, 3.2), GREEN, BLACK);
    c.fill(ellipse(26.5, 31, 5.5, 2.6, -0.6), GREEN, BLACK);
    c.fill(ellipse(13.5, 29, 5.5, 2.6, 0.6), GREEN, BLACK);
    for (int k = 0; k < 6; ++k) {
        const double a = k * kPi / 3 - kPi / 2;
        // The same angle a places the petal and tilts it, so its long axis points away from the
        // flower's centre. The first petal is at the top, at (20, 7.5).
        c.fill(ellipse(20 + 7.5 * std::cos(a), 15 + 7.5 * std::sin(a), 5.2, 3.6, a), LIGHTMAGENTA, BLACK);
    }
    c.fill(disc(20, 15, 4.6), YELLOW, BROWN);
    c.fill(disc(18.5, 13.5, 1), WHITE);
    return c;
}

Canvas mushroom()
{
    Canvas c = blank();
    c.fill(either(ellipse(20, 29, 6.5, 8), box(13.5, 20, 26.5, 29)), WHITE, BLACK);
    c.fill(both(ellipse(20, 29, 5.5, 7), box(22, 21, 26, 37)), LIGHTGRAY);
    const Shape cap = both(ellipse(20, 21, 18.5, 16), box(0, 0, 40, 22));
    c.fill(cap, LIGHTRED, BLACK);
    // The cap drawn in by one unit at the curve and at the flat edge. Spots near the rim are cut
    // to it, so they do not paint over the black outline.
    const Shape inside = both(ellipse(20, 21, 17.5, 15), box(0, 0, 40, 21));
    for (Shape spot : { disc(13, 13, 2.8), disc(23.5, 9.5, 2.3), disc(29, 16.5, 2.4), disc(19, 18, 1.8), disc(7, 18.5, 1.5),
             disc(33.5, 19.5, 1.2) })
        c.fill(both(spot, inside), WHITE);
    return c;
}

Canvas penguin()
{
    Canvas c = blank();
    c.fill(ellipse(15, 37, 4.5, 2), YELLOW, BROWN);
    c.fill(ellipse(25, 37, 4.5, 2), YELLOW, BROWN);
    c.fill(ellipse(20, 21, 12, 16), DARKGRAY, BLACK);
    c.fill(ellipse(7.5, 24, 3, 9, 0.35), DARKGRAY, BLACK);
    c.fill(ellipse(32.5, 24, 3, 9, -0.35), DARKGRAY, BLACK);
    // Belly and face are joined into one white area without an outline; the eyes, beak and cheeks
    // go on top of it.
    c.fill(either(ellipse(20, 26, 8, 10.5), either(ellipse(16, 13, 4, 4.5), ellipse(24, 13, 4, 4.5))), WHITE);
    c.fill(disc(16.5, 13, 1.5), BLACK);
    c.fill(disc(23.5, 13, 1.5), BLACK);
    c.fill(polygon({ { 16.5, 17 }, { 23.5, 17 }, { 20, 21.5 } }), YELLOW, BROWN);
    c.fill(disc(13, 18, 1.4), LIGHTRED);
    c.fill(disc(27, 18, 1.4), LIGHTRED);
    return c;
}

}  // namespace

Canvas draw_cells()
{
    // The position in this table is the tile's number in the strip: cat is entry 7 and starts at
    // column 280. The table and kCellCount must change together, because an entry left out would
    // be a null pointer that the loop calls.
    Canvas (*const kPictures[kCellCount])() = { apple, sun, fish, fir_tree, heart, carrot, moon, cat, butterfly,
        flower, mushroom, penguin };
    Canvas strip(kCellSide * kCellCount, kCellSide, WHITE);
    for (int i = 0; i < kCellCount; ++i)
        strip.place(kPictures[i](), i * kCellSide, 0);
    return strip;
}

}  // namespace pictures
