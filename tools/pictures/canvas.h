// A small picture of colour numbers and the shapes the generator paints on
// it. Shapes are tests on a point, taken at pixel centres, so they combine
// freely and every edge is exact: no blending, only the 16 colours.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace pictures {

// Inside or not, for a point in the canvas's own coordinates (pixel (x, y)
// covers x .. x + 1, y .. y + 1).
using Shape = std::function<bool(double x, double y)>;

struct Point {
    double x, y;
};

Shape disc(double cx, double cy, double r);
Shape ellipse(double cx, double cy, double rx, double ry, double angle = 0);
Shape box(double left, double top, double right, double bottom);
Shape polygon(std::vector<Point> corners);
// A stroke of the given width from a to b, with round ends.
Shape stroke(Point a, Point b, double width);
Shape either(Shape a, Shape b);
Shape both(Shape a, Shape b);
Shape without(Shape a, Shape b);
Shape moved(Shape s, double dx, double dy);

class Canvas {
public:
    Canvas(int width, int height, uint8_t background);

    int width() const { return m_width; }
    int height() const { return m_height; }
    uint8_t at(int x, int y) const { return m_pixels[index(x, y)]; }
    void set(int x, int y, uint8_t colour);

    // Paints the shape; with an outline colour, its pixels next to the
    // outside (left, right, above or below) take that colour instead.
    void fill(const Shape& shape, uint8_t colour);
    void fill(const Shape& shape, uint8_t colour, uint8_t outline);

    // Copies another canvas with its top left at (left, top).
    void place(const Canvas& part, int left, int top);

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y * m_width + x); }

    int m_width;
    int m_height;
    std::vector<uint8_t> m_pixels;
};

}  // namespace pictures
