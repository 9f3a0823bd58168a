#include "cli/picture_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <CLI/CLI.hpp>

#include "cli/source_report.h"
#include "core/text.h"
#include "picture/picture.h"
#include "reader/source.h"
#include "refdata/instrument_definition.h"
#include "render/protocol.h"

namespace seqlens::cli {

namespace {

constexpr const char* Description =
    "Draws the overview picture of SOURCE: notes per channel, drum keys, tempo,\n"
    "controllers, programs, SysEx messages, markers, chords, lyrics and the\n"
    "sections of a style file, along the bars of the protocol's time stamps.";

constexpr const char* ExitStatus =
    "Exit status: 0 picture written, 1 the source could not be read completely\n"
    "(the picture of what was read is still written; none when it could not be\n"
    "opened or is no MIDI file), 2 wrong usage (also a --from after the song's\n"
    "last bar), a picture that cannot be written or whose OUT is SOURCE itself.";

[[noreturn]] void usageError(const std::string& text) {
    std::fprintf(stderr, "seqlens-cli: %s\nTry 'seqlens-cli picture --help'.\n", text.c_str());
    std::exit(2);
}

}  // namespace

void addPictureCommand(CLI::App& app, PictureCommand& picture) {
    CLI::App* command = app.add_subcommand("picture", Description);
    // The parser lives only while the command line is read: keep what it found.
    command->callback([&picture, command] {
        picture.chosen = true;
        picture.extras = command->remaining();
    });
    command->footer(ExitStatus);
    command->add_option("-o,--output", picture.output,
                        "write the picture to OUT: .png, .svg or .pdf;\ndefault: SOURCE's name with .png")
        ->type_name("OUT");
    command->add_option("--width", picture.width, "width in pixels (400 to 12000; default 1600)")
        ->type_name("PIXELS")
        ->check(CLI::Range(400, 12000).description(""));
    command->add_option("--from", picture.fromBar, "first bar shown (seconds in SMPTE files)")
        ->type_name("BAR")
        ->check(CLI::Validator(CLI::PositiveNumber).description(""));
    command->add_option("--to", picture.toBar, "last bar shown (seconds in SMPTE files)")
        ->type_name("BAR")
        ->check(CLI::Validator(CLI::PositiveNumber).description(""));
    command->add_option("-i,--ins", picture.insPath, "instrument definition file (.ins) naming programs and drum keys")
        ->type_name("FILE");
    command->add_option("-d,--definition", picture.definition, "definition of that file to use (name or index from 0)")
        ->type_name("NAME");
    command->add_option("SOURCE", picture.sources, "the MIDI file, style file or SysEx bank")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->group("");
    command->set_help_flag("-h,--help", "show this help and exit")->group("Help");
}

bool pictureChosen(const PictureCommand& picture) { return picture.chosen; }

int runPictureCommand(const PictureCommand& picture) {
    for (const std::string& extra : picture.extras)
        if (extra != "--") usageError("unknown option " + extra);
    if (picture.sources.empty()) usageError("no source file given");
    if (picture.sources.size() > 1) usageError("only one source file can be drawn at a time");
    if (picture.fromBar > 0 && picture.toBar > 0 && picture.toBar < picture.fromBar)
        usageError("--to must not lie before --from");
    const std::string& source = picture.sources.front();
    std::string output = picture.output;
    if (output.empty()) output = std::filesystem::path(source).replace_extension(".png").string();
    if (!picture::pictureFormatOf(output)) usageError("the picture's name must end in .png, .svg or .pdf: " + output);

    StderrSink sink;
    AnalysisEnvironment env;
    env.sink = &sink;
    InstrumentDefinitionFile instruments;
    if (!picture.insPath.empty()) {
        instruments.read(picture.insPath, sink);
        if (!instruments.opened()) return 2;
        if (instruments.definitions().empty()) {
            sink.message(strFormat("Instrument Definition File %s not correct", picture.insPath.c_str()));
            return 2;
        }
        int index = 0;
        if (!picture.definition.empty()) {
            index = -1;
            const auto& names = instruments.definitions();
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == picture.definition) index = static_cast<int>(i);
            char* end = nullptr;
            long number = std::strtol(picture.definition.c_str(), &end, 10);
            if (index < 0 && end && *end == '\0' && number >= 0 && number < static_cast<long>(names.size()))
                index = static_cast<int>(number);
        }
        if (!instruments.selectDefinition(index))
            usageError("no definition \"" + picture.definition + "\" in " + picture.insPath);
        env.instruments = &instruments;
        env.definitionInUse = true;
    } else if (!picture.definition.empty()) {
        usageError("--definition needs --ins FILE");
    }

    // The picture replaces what is at its path: never the source, also not
    // through a link.
    if (namesSameFile(output, source)) {
        sink.message(output + ": is the source file itself; its picture cannot be written into it");
        return 2;
    }

    // The picture is gathered while the source is read, and no event is kept.
    CMidiSource parsed(source, env, SourceUse::OneShot);
    if (parsed.readError() == ReadError::OpenSource) return reportSource(parsed, source);
    picture::PictureOptions options;
    options.width = picture.width;
    options.fromBar = picture.fromBar;
    options.toBar = picture.toBar;
    picture::Picture drawing = picture::buildPicture(parsed, options);
#ifdef __GLIBC__
    // The notes were kept by the placing thread, in a memory pool of its
    // own: cairo's drawing of an SVG or PDF (hundreds of megabytes for a
    // large file) could not take their pages again, so they go back to the
    // system first. A PNG needs little more.
    if (picture::pictureFormatOf(output) != picture::PictureFormat::Png) malloc_trim(0);
#endif
    // One line when the source was not read whole; nothing to draw when it
    // holds no MIDI file header.
    int status = reportSource(parsed, source);
    if (parsed.readError() == ReadError::NoMThd) return status;

    // A range that begins after the song's end would draw an empty picture.
    picture::SongExtent extent = picture::songExtent(parsed);
    if (picture.fromBar > 0 && (extent.seconds ? picture.fromBar >= extent.last : picture.fromBar > extent.last)) {
        usageError(strFormat("--from %i lies beyond the end of the song: ", picture.fromBar) +
                   (extent.seconds ? strFormat("it lasts %i seconds", extent.last)
                                   : strFormat("its last bar is %i", extent.last)));
    }

    std::string error;
    if (!picture::savePicture(drawing, output, error)) {
        std::fprintf(stderr, "seqlens-cli: %s: the picture could not be written (%s)\n", output.c_str(),
                     error.c_str());
        return 2;
    }
    return status;
}

}  // namespace seqlens::cli
