// The cairo backend of the drawing: PNG, SVG and PDF files, and the dialog's
// window. Only the native build has it.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "core/text.h"
#include "picture/canvas.h"
#include "picture/picture.h"

namespace seqlens::picture {

namespace {

constexpr const char* Font = "DejaVu Sans";

// The 8-bit channel cairo's image surface stores for a colour component:
// the component as 16 bits, rounded, then its high byte.
uint32_t channelByte(double component) {
    double clamped = component < 0 ? 0 : component > 1 ? 1 : component;
    return static_cast<uint32_t>(static_cast<uint16_t>(clamped * 65535.0 + 0.5) >> 8);
}

bool whole(double v) { return v == std::floor(v) && std::fabs(v) < 1e9; }

class CairoCanvas final : public Canvas {
public:
    // `image`: the RGB image surface `cr` draws on, untransformed, that
    // opaque rectangles on whole pixels may be written into directly (the
    // roll's cells are most of a picture's rectangles); null: every
    // rectangle through cairo.
    CairoCanvas(cairo_t* cr, cairo_surface_t* image) : cr_(cr), image_(image) {}
    ~CairoCanvas() override { throughCairo(); }

    void fillRect(double x, double y, double width, double height, Rgb c, double alpha) override {
        if (image_ && clips_ == 0 && alpha >= 1 && width > 0 && height > 0 && whole(x) && whole(y) && whole(width) &&
            whole(height)) {
            fillPixels(x, y, width, height, c);
            return;
        }
        throughCairo();
        colour(c, alpha);
        cairo_rectangle(cr_, x, y, width, height);
        cairo_fill(cr_);
    }
    void fillPolygon(const std::vector<Point>& corners, Rgb c) override {
        if (corners.empty()) return;
        throughCairo();
        colour(c, 1);
        path(corners);
        cairo_close_path(cr_);
        cairo_fill(cr_);
    }
    void strokeLine(const std::vector<Point>& points, Rgb c, double width) override {
        if (points.empty()) return;
        throughCairo();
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
        throughCairo();
        colour(c, 1);
        cairo_move_to(cr_, x, baseline);
        cairo_show_text(cr_, text.c_str());
    }
    void pushClip(double x, double y, double width, double height) override {
        ++clips_;
        cairo_save(cr_);
        cairo_rectangle(cr_, x, y, width, height);
        cairo_clip(cr_);
    }
    void popClip() override {
        if (clips_ > 0) --clips_;
        cairo_restore(cr_);
    }

private:
    // What cairo would draw for an opaque rectangle on whole pixels, written
    // into the surface's pixels (cut to the surface as cairo cuts it).
    void fillPixels(double x, double y, double width, double height, Rgb c) {
        if (!direct_) {
            cairo_surface_flush(image_);
            direct_ = true;
        }
        const int surfaceWidth = cairo_image_surface_get_width(image_);
        const int surfaceHeight = cairo_image_surface_get_height(image_);
        const double x0 = std::max(x, 0.0), y0 = std::max(y, 0.0);
        const double x1 = std::min(x + width, static_cast<double>(surfaceWidth));
        const double y1 = std::min(y + height, static_cast<double>(surfaceHeight));
        if (x1 <= x0 || y1 <= y0) return;
        const uint32_t pixel = 0xFF000000u | channelByte(c.r) << 16 | channelByte(c.g) << 8 | channelByte(c.b);
        unsigned char* data = cairo_image_surface_get_data(image_);
        const int stride = cairo_image_surface_get_stride(image_);
        for (int row = static_cast<int>(y0); row < static_cast<int>(y1); ++row) {
            auto* line = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(row) * stride);
            std::fill(line + static_cast<int>(x0), line + static_cast<int>(x1), pixel);
        }
    }
    // Before cairo draws again: it learns that the pixels were written.
    void throughCairo() {
        if (!direct_) return;
        cairo_surface_mark_dirty(image_);
        direct_ = false;
    }

    void colour(Rgb c, double alpha) {
        if (alpha < 1) cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha);
        else cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    }
    void path(const std::vector<Point>& points) {
        cairo_move_to(cr_, points.front().x, points.front().y);
        for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x, points[i].y);
    }

    cairo_t* cr_;
    cairo_surface_t* image_;
    int clips_ = 0;
    bool direct_ = false;  // pixels written since cairo drew last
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
    {
        CairoCanvas canvas(cr, nullptr);
        drawPicture(canvas, pic);
    }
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
    {
        CairoCanvas canvas(cr, *format == PictureFormat::Png ? surface : nullptr);
        drawPicture(canvas, pic);
    }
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
