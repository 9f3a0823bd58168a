// The cairo backend of the drawing: PNG, SVG and PDF files, and the dialog's
// window. Only the native build has it.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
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

// The PNG of an RGB image surface, written row by row on a thread of its
// own while the rows below are still drawn: the bytes cairo's PNG writer
// writes (libpng's defaults, an sRGB-less RGB image with a white bKGD).
class PngRows {
public:
    PngRows(cairo_surface_t* image, const std::string& path)
        : image_(image), height_(cairo_image_surface_get_height(image)), path_(path) {
        try {
            encoder_ = std::thread([this] { encode(path_); });
        } catch (const std::system_error&) {
            // No thread to be had: the rows are written when all are drawn.
        }
    }
    ~PngRows() {
        if (encoder_.joinable()) finish();
    }

    // The rows above `bottom` may be written.
    void rowsDone(int bottom) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = std::max(done_, std::min(bottom, height_));
        }
        changed_.notify_all();
    }
    // Lets every row go and waits for the file: false with `error` when it
    // could not be written.
    bool finish(std::string* error = nullptr) {
        if (encoder_.joinable()) {
            rowsDone(height_);
            encoder_.join();
        } else if (!encodedHere_) {
            encodedHere_ = true;
            rowsDone(height_);
            encode(path_);
        }
        if (!failed_) return true;
        if (error) *error = failure_;
        return false;
    }

private:
    static void failedWrite(png_structp png, png_const_charp) {
        auto* self = static_cast<PngRows*>(png_get_error_ptr(png));
        if (self->failure_.empty()) self->failure_ = std::strerror(errno ? errno : EIO);
        std::longjmp(png_jmpbuf(png), 1);
    }
    static void ignoreWarning(png_structp, png_const_charp) {}
    static void writeBytes(png_structp png, png_bytep data, png_size_t size) {
        FILE* file = static_cast<FILE*>(png_get_io_ptr(png));
        while (size) {
            size_t written = std::fwrite(data, 1, size, file);
            size -= written;
            data += written;
            if (size && std::ferror(file)) png_error(png, nullptr);
        }
    }
    static void flushNothing(png_structp) {}
    // Cairo's pixels (native 32-bit words) to the bytes R, G, B and a filler.
    static void toBytes(png_structp, png_row_infop row, png_bytep data) {
        for (size_t i = 0; i < row->rowbytes; i += 4) {
            uint8_t* b = &data[i];
            uint32_t pixel;
            std::memcpy(&pixel, b, sizeof pixel);
            b[0] = static_cast<uint8_t>((pixel & 0xff0000) >> 16);
            b[1] = static_cast<uint8_t>((pixel & 0x00ff00) >> 8);
            b[2] = static_cast<uint8_t>(pixel & 0x0000ff);
            b[3] = 0;
        }
    }
    // Waits until rows beyond `written` may go; the rows done by then.
    int await(int written) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return done_ > written; });
        return done_;
    }

    void encode(const std::string& path) {
        errno = 0;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            failure_ = std::strerror(errno ? errno : EIO);
            failed_ = true;
            return;
        }
        failed_ = !writeRows(file);
        if (std::fclose(file) != 0 && !failed_) {
            failure_ = std::strerror(errno ? errno : EIO);
            failed_ = true;
        }
    }
    // No C++ object with a destructor lives here: libpng leaves it by longjmp.
    bool writeRows(FILE* file) {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, failedWrite, ignoreWarning);
        if (!png) return fail("out of memory");
        png_infop info = png_create_info_struct(png);
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            return fail("out of memory");
        }
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            // Let the drawing finish: it waits for nothing of this thread.
            return fail(failure_.empty() ? "write error" : failure_.c_str());
        }
        png_set_write_fn(png, file, writeBytes, flushNothing);
        png_set_IHDR(png, info, static_cast<png_uint_32>(cairo_image_surface_get_width(image_)),
                     static_cast<png_uint_32>(height_), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color_16 white{};
        white.gray = 0xff;
        white.red = white.green = white.blue = 0xff;
        png_set_bKGD(png, info, &white);
        png_write_info(png, info);
        png_set_write_user_transform_fn(png, toBytes);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        writeImage(png);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return true;
    }
    void writeImage(png_structp png) {
        unsigned char* data = cairo_image_surface_get_data(image_);
        const ptrdiff_t stride = cairo_image_surface_get_stride(image_);
        int written = 0;
        while (written < height_) {
            int done = await(written);
            for (; written < done; ++written) png_write_row(png, data + written * stride);
        }
    }
    bool fail(const char* why) {
        if (failure_.empty()) failure_ = why;
        return false;
    }

    cairo_surface_t* image_;
    const int height_;
    const std::string path_;
    bool encodedHere_ = false;  // written on the drawing thread, for want of one of its own
    std::mutex mutex_;
    std::condition_variable changed_;
    int done_ = 0;
    std::string failure_;
    bool failed_ = false;
    std::thread encoder_;
};

class CairoCanvas final : public Canvas {
public:
    // `image`: the RGB image surface `cr` draws on, untransformed, that
    // opaque rectangles on whole pixels may be written into directly (the
    // roll's cells are most of a picture's rectangles); null: every
    // rectangle through cairo.
    CairoCanvas(cairo_t* cr, cairo_surface_t* image, PngRows* png = nullptr) : cr_(cr), image_(image), png_(png) {}
    ~CairoCanvas() override { throughCairo(); }

    bool raster() const override { return png_ != nullptr; }
    void rowsDone(double bottom) override {
        if (!png_) return;
        // Cairo's drawing of the rows above is finished and in the pixels.
        throughCairo();
        cairo_surface_flush(image_);
        png_->rowsDone(static_cast<int>(std::floor(bottom)));
    }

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
        // A vertical line one pixel wide through the middle of a pixel column,
        // ending on pixel edges (the bar lines): a rectangle of whole pixels.
        if (image_ && clips_ == 0 && points.size() == 2 && width == 1 && points[0].x == points[1].x &&
            whole(points[0].x - 0.5) && whole(points[0].y) && whole(points[1].y) && points[0].y != points[1].y) {
            const double top = std::min(points[0].y, points[1].y), bottom = std::max(points[0].y, points[1].y);
            fillPixels(points[0].x - 0.5, top, 1, bottom - top, c);
            return;
        }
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
    PngRows* png_;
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

namespace {

bool saveThrough(const Picture& pic, PictureFormat format, const std::string& temporary, const std::string& path,
                 std::string& error);

}  // namespace

bool savePicture(const Picture& pic, const std::string& path, std::string& error) {
    std::optional<PictureFormat> format = pictureFormatOf(path);
    if (!format) {
        error = "the picture's name must end in .png, .svg or .pdf";
        return false;
    }
    std::string temporary = path + strFormat(".%i.part", static_cast<int>(::getpid()));
    try {
        return saveThrough(pic, *format, temporary, path, error);
    } catch (...) {
        // Out of memory while drawing: no half-written picture stays behind.
        std::remove(temporary.c_str());
        throw;
    }
}

namespace {

bool saveThrough(const Picture& pic, PictureFormat format, const std::string& temporary, const std::string& path,
                 std::string& error) {
    const double w = pic.layout.width, h = pic.layout.height;
    cairo_surface_t* surface = nullptr;
    switch (format) {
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
    std::unique_ptr<PngRows> png;
    if (format == PictureFormat::Png) png = std::make_unique<PngRows>(surface, temporary);
    {
        CairoCanvas canvas(cr, format == PictureFormat::Png ? surface : nullptr, png.get());
        drawPicture(canvas, pic);
    }
    cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    if (drawn == CAIRO_STATUS_SUCCESS) cairo_surface_flush(surface);
    std::string notWritten;
    const bool written = !png || png->finish(&notWritten);
    if (drawn != CAIRO_STATUS_SUCCESS || !written) {
        error = drawn != CAIRO_STATUS_SUCCESS ? std::string(cairo_status_to_string(drawn)) : notWritten;
        cairo_surface_destroy(surface);
        std::remove(temporary.c_str());
        return false;
    }
    return finish(surface, temporary, path, error);
}

}  // namespace

}  // namespace seqlens::picture
