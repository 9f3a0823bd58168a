// The cairo backend of the drawing: PNG, SVG and PDF files, and the dialog's
// window. Only the native build has it.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "core/text.h"
#include "picture/canvas.h"
#include "picture/picture.h"

namespace seqlens::picture {

namespace {

constexpr const char* Font = "DejaVu Sans";

class CairoCanvas final : public Canvas {
public:
    explicit CairoCanvas(cairo_t* cr) : cr_(cr) {}

    void fillRect(double x, double y, double width, double height, Rgb c, double alpha) override {
        colour(c, alpha);
        cairo_rectangle(cr_, x, y, width, height);
        cairo_fill(cr_);
    }
    void fillPolygon(const std::vector<Point>& corners, Rgb c) override {
        if (corners.empty()) return;
        colour(c, 1);
        path(corners);
        cairo_close_path(cr_);
        cairo_fill(cr_);
    }
    void strokeLine(const std::vector<Point>& points, Rgb c, double width) override {
        if (points.empty()) return;
        colour(c, 1);
        cairo_set_line_width(cr_, width);
        path(points);
        cairo_stroke(cr_);
    }
    void setFont(double size, bool bold) override {
        cairo_select_font_face(cr_, Font, CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, size);
    }
    double textWidth(const std::string& text) override {
        cairo_text_extents_t extents;
        cairo_text_extents(cr_, text.c_str(), &extents);
        return extents.x_advance;
    }
    void text(double x, double baseline, const std::string& text, Rgb c) override {
        colour(c, 1);
        cairo_move_to(cr_, x, baseline);
        cairo_show_text(cr_, text.c_str());
    }
    void pushClip(double x, double y, double width, double height) override {
        cairo_save(cr_);
        cairo_rectangle(cr_, x, y, width, height);
        cairo_clip(cr_);
    }
    void popClip() override { cairo_restore(cr_); }

private:
    void colour(Rgb c, double alpha) {
        if (alpha < 1) cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha);
        else cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    }
    void path(const std::vector<Point>& points) {
        cairo_move_to(cr_, points.front().x, points.front().y);
        for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x, points[i].y);
    }

    cairo_t* cr_;
};

// Writes to a temporary file beside `path` and renames it, so a failed
// write leaves nothing behind.
bool finish(cairo_surface_t* surface, const std::string& temporary, const std::string& path, std::string& error) {
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

void drawPicture(cairo_t* cr, const Picture& pic) {
    cairo_save(cr);
    CairoCanvas canvas(cr);
    drawPicture(canvas, pic);
    cairo_restore(cr);
}

bool savePicture(const Picture& pic, const std::string& path, std::string& error) {
    std::optional<PictureFormat> format = pictureFormatOf(path);
    if (!format) {
        error = "the picture's name must end in .png, .svg or .pdf";
        return false;
    }
    std::string temporary = path + strFormat(".%i.part", static_cast<int>(::getpid()));
    const double w = pic.layout.width, h = pic.layout.height;
    cairo_surface_t* surface = nullptr;
    switch (*format) {
        case PictureFormat::Png:
            surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pic.layout.width, pic.layout.height);
            break;
        case PictureFormat::Svg: surface = cairo_svg_surface_create(temporary.c_str(), w, h); break;
        case PictureFormat::Pdf: surface = cairo_pdf_surface_create(temporary.c_str(), w, h); break;
    }
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        std::remove(temporary.c_str());
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    drawPicture(cr, pic);
    cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    if (drawn != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(drawn);
        cairo_surface_destroy(surface);
        std::remove(temporary.c_str());
        return false;
    }
    if (*format == PictureFormat::Png) {
        cairo_status_t written = cairo_surface_write_to_png(surface, temporary.c_str());
        if (written != CAIRO_STATUS_SUCCESS) {
            error = written == CAIRO_STATUS_WRITE_ERROR ? std::string(std::strerror(errno ? errno : EIO))
                                                        : cairo_status_to_string(written);
            cairo_surface_destroy(surface);
            std::remove(temporary.c_str());
            return false;
        }
    }
    return finish(surface, temporary, path, error);
}

}  // namespace seqlens::picture
