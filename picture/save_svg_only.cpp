// savePicture where there is no cairo (the WebAssembly build): SVG text only,
// written through the protocol's checked file writer, which puts the new text
// in place only when it is whole. The native build has cairo's savePicture
// (cairo_canvas.cpp) instead of this file.
#include "core/message_sink.h"
#include "picture/canvas.h"
#include "picture/picture.h"
#include "render/protocol.h"

namespace seqlens::picture {

bool savePicture(const Picture& pic, const std::string& path, std::string& error) {
    std::optional<PictureFormat> format = pictureFormatOf(path);
    if (!format) {
        error = "the picture's name must end in .png, .svg or .pdf";
        return false;
    }
    if (*format != PictureFormat::Svg) {
        error = "this build writes .svg pictures only";
        return false;
    }
    NullMessageSink quiet;
    CProtocolFile file(path, quiet);
    if (!file.isOpen() || !file.replace()) {
        error = file.failure();
        return false;
    }
    file.writeLines(pictureSvg(pic));
    if (!file.commit()) {
        error = file.failure();
        return false;
    }
    return true;
}

}  // namespace seqlens::picture
