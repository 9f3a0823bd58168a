// The SVG text backend of the drawing: builds the document itself, without a
// drawing library. Texts are measured with the advance widths of DejaVu Sans,
// the font the picture asks for, so that the drawing leaves them the room the
// cairo backend leaves.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "core/text.h"
#include "picture/canvas.h"

namespace seqlens::picture {

namespace {

// Advance widths of DejaVu Sans (Book and Bold) in thousandths of the font
// size, characters 32 to 126; other characters take the width of a small "e"
// with an accent.
constexpr std::array<uint16_t, 95> BookWidths{
    318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337,
    636, 636, 636, 636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531,
    1000, 684, 686, 698, 770, 632, 575, 775, 752, 295, 295, 656, 557, 863, 748, 787,
    603, 787, 695, 635, 611, 732, 684, 989, 685, 611, 685, 390, 337, 390, 838, 500,
    500, 613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579, 278, 974, 634, 612,
    635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636, 838};
constexpr std::array<uint16_t, 95> BoldWidths{
    348, 456, 521, 838, 696, 1002, 872, 306, 457, 457, 523, 838, 380, 415, 380, 365,
    696, 696, 696, 696, 696, 696, 696, 696, 696, 696, 400, 400, 838, 838, 838, 580,
    1000, 774, 762, 734, 830, 683, 683, 821, 837, 372, 372, 775, 637, 995, 837, 850,
    733, 850, 770, 720, 682, 812, 774, 1103, 771, 724, 725, 457, 365, 457, 838, 500,
    500, 675, 716, 593, 716, 678, 435, 716, 712, 343, 343, 665, 343, 1042, 712, 687,
    716, 716, 493, 595, 478, 712, 652, 924, 645, 652, 582, 712, 365, 712, 838};
constexpr uint16_t BookOtherWidth = 615;
constexpr uint16_t BoldOtherWidth = 678;

// A coordinate with at most two decimals, without trailing zeros.
void appendNumber(std::string& out, double value) {
    long hundredths = std::lround(value * 100);
    if (hundredths < 0) {
        out += '-';
        hundredths = -hundredths;
    }
    appendFormat(out, "%ld", hundredths / 100);
    long rest = hundredths % 100;
    if (rest == 0) return;
    if (rest % 10 == 0) appendFormat(out, ".%ld", rest / 10);
    else appendFormat(out, ".%02ld", rest);
}

void appendColour(std::string& out, Rgb c) {
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    appendFormat(out, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
}

void appendEscaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
}

class SvgCanvas final : public Canvas {
public:
    explicit SvgCanvas(std::string& out) : out_(out) {}

    void fillRect(double x, double y, double width, double height, Rgb c, double alpha) override {
        out_ += "<rect x=\"";
        appendNumber(out_, x);
        out_ += "\" y=\"";
        appendNumber(out_, y);
        out_ += "\" width=\"";
        appendNumber(out_, width);
        out_ += "\" height=\"";
        appendNumber(out_, height);
        out_ += "\" fill=\"";
        appendColour(out_, c);
        if (alpha < 1) {
            out_ += "\" fill-opacity=\"";
            appendNumber(out_, alpha);
        }
        out_ += "\"/>\n";
    }
    void fillPolygon(const std::vector<Point>& corners, Rgb c) override {
        if (corners.empty()) return;
        out_ += "<path d=\"";
        path(corners);
        out_ += "Z\" fill=\"";
        appendColour(out_, c);
        out_ += "\"/>\n";
    }
    void strokeLine(const std::vector<Point>& points, Rgb c, double width) override {
        if (points.empty()) return;
        out_ += "<path d=\"";
        path(points);
        out_ += "\" fill=\"none\" stroke=\"";
        appendColour(out_, c);
        out_ += "\" stroke-width=\"";
        appendNumber(out_, width);
        out_ += "\"/>\n";
    }
    void setFont(double size, bool bold) override { font_ = {size, bold}; }
    double textWidth(const std::string& text) override {
        const auto& widths = font_.bold ? BoldWidths : BookWidths;
        const uint16_t other = font_.bold ? BoldOtherWidth : BookOtherWidth;
        double thousandths = 0;
        for (unsigned char c : text) {
            if (c >= 32 && c < 127) thousandths += widths[c - 32];
            else if (c >= 0xC0 || c < 32 || c == 127) thousandths += other;  // a lead byte: one character
        }
        return thousandths * font_.size / 1000;
    }
    void text(double x, double baseline, const std::string& text, Rgb c) override {
        out_ += "<text x=\"";
        appendNumber(out_, x);
        out_ += "\" y=\"";
        appendNumber(out_, baseline);
        out_ += "\" font-size=\"";
        appendNumber(out_, font_.size);
        if (font_.bold) out_ += "\" font-weight=\"bold";
        out_ += "\" fill=\"";
        appendColour(out_, c);
        out_ += "\">";
        appendEscaped(out_, text);
        out_ += "</text>\n";
    }
    void pushClip(double x, double y, double width, double height) override {
        int id = clips_++;
        appendFormat(out_, "<clipPath id=\"c%d\"><rect x=\"", id);
        appendNumber(out_, x);
        out_ += "\" y=\"";
        appendNumber(out_, y);
        out_ += "\" width=\"";
        appendNumber(out_, width);
        out_ += "\" height=\"";
        appendNumber(out_, height);
        appendFormat(out_, "\"/></clipPath>\n<g clip-path=\"url(#c%d)\">\n", id);
        saved_.push_back(font_);
    }
    void popClip() override {
        out_ += "</g>\n";
        if (!saved_.empty()) {
            font_ = saved_.back();
            saved_.pop_back();
        }
    }

private:
    struct Font {
        double size = 10;
        bool bold = false;
    };

    void path(const std::vector<Point>& points) {
        for (size_t i = 0; i < points.size(); ++i) {
            out_ += i == 0 ? 'M' : 'L';
            appendNumber(out_, points[i].x);
            out_ += ' ';
            appendNumber(out_, points[i].y);
        }
    }

    std::string& out_;
    Font font_;
    std::vector<Font> saved_;
    int clips_ = 0;
};

}  // namespace

std::string pictureSvg(const Picture& pic) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    appendFormat(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                 "font-family=\"DejaVu Sans, Verdana, sans-serif\" xml:space=\"preserve\">\n",
                 pic.layout.width, pic.layout.height, pic.layout.width, pic.layout.height);
    SvgCanvas canvas(out);
    drawPicture(canvas, pic);
    out += "</svg>\n";
    return out;
}

}  // namespace seqlens::picture
