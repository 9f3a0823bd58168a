// What the picture is drawn on: the few operations the drawing uses, with a
// backend per target. The cairo backend (cairo_canvas.cpp) draws PNG, PDF and
// SVG in the native build and on the dialog's screen; the SVG text backend
// (svg_canvas.cpp) needs no library and draws the picture of the WebAssembly
// build.
#pragma once

#include <string>
#include <vector>

#include "picture/picture.h"

namespace seqlens::picture {

struct Point {
    double x, y;
};

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void fillRect(double x, double y, double width, double height, Rgb colour, double alpha = 1) = 0;
    virtual void fillPolygon(const std::vector<Point>& corners, Rgb colour) = 0;
    // A line through `points`.
    virtual void strokeLine(const std::vector<Point>& points, Rgb colour, double width) = 0;
    // DejaVu Sans of `size` pixels for the texts that follow.
    virtual void setFont(double size, bool bold) = 0;
    // How far the text advances in the font set (UTF-8).
    virtual double textWidth(const std::string& text) = 0;
    virtual void text(double x, double baseline, const std::string& text, Rgb colour) = 0;
    // Drawing stays inside the rectangle until the matching popClip, which
    // also brings back the font set before pushClip.
    virtual void pushClip(double x, double y, double width, double height) = 0;
    virtual void popClip() = 0;

    // A raster of pixels, where drawings on pixels apart give the same
    // pixels in any order: the drawing then tells it which rows are done.
    virtual bool raster() const { return false; }
    // The rows above `bottom` stay as they are from here on.
    virtual void rowsDone(double /*bottom*/) {}
};

// Draws the picture with its top left corner at the canvas's origin.
void drawPicture(Canvas& canvas, const Picture& picture);

// The picture as an SVG document (the SVG text backend).
std::string pictureSvg(const Picture& picture);

}  // namespace seqlens::picture
