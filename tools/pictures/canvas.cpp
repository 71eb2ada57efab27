/*
 * Builds shapes as closures that say whether a point is inside, and paints them on a grid of
 * colour numbers. The makers keep their arguments by value, so a shape can outlive the shapes it
 * was combined from. Both fills sample the shape at pixel centres, and fill and place write
 * through set, which drops pixels that lie off the canvas.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {

bool inside_pixel(const Shape& shape, int x, int y) { return shape(x + 0.5, y + 0.5); }

}  // namespace

Shape disc(double cx, double cy, double r)
{
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape ellipse(double cx, double cy, double rx, double ry, double angle)
{
    // The point is turned into the ellipse's own axes. As y grows downwards, a positive angle
    // turns the ellipse clockwise on the picture.
    const double c = std::cos(angle), s = std::sin(angle);
    return [=](double x, double y) {
        const double u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
        return (u * u) / (rx * rx) + (v * v) / (ry * ry) <= 1;
    };
}

Shape box(double left, double top, double right, double bottom)
{
    return [=](double x, double y) { return x >= left && x <= right && y >= top && y <= bottom; };
}

// Even-odd rule over the edges.
Shape polygon(std::vector<Point> corners)
{
    return [corners = std::move(corners)](double x, double y) {
        bool in = false;
        for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Point& a = corners[i];
            const Point& b = corners[j];
            // A corner level with the point counts as not below it for both its edges, so a ray
            // through it is not counted twice. Level edges fail the first test, so b.y - a.y is
            // not zero in the division.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
        return in;
    };
}

Shape stroke(Point a, Point b, double width)
{
    return [=](double x, double y) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        // Clamping to 0..1 holds the nearest point between a and b, which makes the ends round.
        // The two points must differ, as their squared distance is the divisor.
        const double along = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        const double px = a.x + along * dx - x, py = a.y + along * dy - y;
        return px * px + py * py <= width * width / 4;
    };
}

Shape either(Shape a, Shape b)
{
    return [=](double x, double y) { return a(x, y) || b(x, y); };
}

Shape both(Shape a, Shape b)
{
    return [=](double x, double y) { return a(x, y) && b(x, y); };
}

Shape without(Shape a, Shape b)
{
    return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

Shape moved(Shape s, double dx, double dy)
{
    return [=](double x, double y) { return s(x - dx, y - dy); };
}

Canvas::Canvas(int width, int height, uint8_t background)
    : m_width(width)
    , m_height(height)
    , m_pixels(static_cast<size_t>(width * height), background)
{
}

void Canvas::set(int x, int y, uint8_t colour)
{
    if (x >= 0 && x < m_width && y >= 0 && y < m_height)
        m_pixels[index(x, y)] = colour;
}

void Canvas::fill(const Shape& shape, uint8_t colour)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (inside_pixel(shape, x, y))
                set(x, y, colour);
}

void Canvas::fill(const Shape& shape, uint8_t colour, uint8_t outline)
{
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (!inside_pixel(shape, x, y))
                continue;
            // The neighbours are asked of the shape, not of the canvas, so a shape cut off by the
            // canvas border gets no outline along the cut.
            const bool edge = !inside_pixel(shape, x - 1, y) || !inside_pixel(shape, x + 1, y)
                || !inside_pixel(shape, x, y - 1) || !inside_pixel(shape, x, y + 1);
            set(x, y, edge ? outline : colour);
        }
    }
}

void Canvas::place(const Canvas& part, int left, int top)
{
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            set(left + x, top + y, part.at(x, y));
}

}  // namespace pictures
