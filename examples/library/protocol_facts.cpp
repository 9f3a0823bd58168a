// SPDX-License-Identifier: MIT
// A program that uses the seqlens analysis library: reads one MIDI file,
// style file or SysEx bank, writes its protocol to standard output and then
// some facts of its summary as a program would use them.
//   protocol_facts FILE
// Exit status 0 when the file read cleanly and everything was written.
#include <cstdio>
#include <string>

#include "reader/source.h"
#include "render/protocol.h"
#include "render/summary.h"

namespace {

// The protocol's lines go to standard output.
class StdoutLines final : public seqlens::LineWriter {
public:
    void writeLine(const std::string& text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        failed_ = failed_ || std::ferror(stdout) != 0;
    }
    bool failed() const override { return failed_; }

private:
    bool failed_ = false;
};

const char* yesNo(bool fact) { return fact ? "yes" : "no"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: protocol_facts FILE\n");
        return 2;
    }
    // Read the whole file at once; its events stay with the source.
    seqlens::CMidiSource source(argv[1]);
    StdoutLines out;
    // Every event kind, channel and meta kind, with the summary at the end.
    bool written = seqlens::runAnalysis(source, out, seqlens::fullProtocolOptions());

    // The facts behind the summary, once the protocol has been built.
    const seqlens::SourceContext& context = source.context();
    const seqlens::SummaryState& summary = context.summary;
    const seqlens::SummaryContents contents = seqlens::summaryContents(source);
    std::printf("\nfacts of %s\n", argv[1]);
    std::printf("reading:       %s\n", seqlens::readErrorText(source.readError()));
    std::printf("events:        %zu\n", source.eventCount());
    std::printf("tracks:        %d\n", static_cast<int>(context.numberOfTracks));
    std::printf("song name:     %s\n", summary.songName.c_str());
    std::printf("tempo:         %d beats per minute\n", static_cast<int>(seqlens::summaryBeatsPerMinute(context)));
    std::printf("notes:         %d\n", static_cast<int>(summary.noteOnTotal));
    std::printf("SysEx:         %d\n", static_cast<int>(summary.sysEx));
    std::printf("GM, GS, XG:    %s, %s, %s\n", yesNo(contents.gm), yesNo(contents.gs), yesNo(contents.xg));
    std::printf("XF, lyrics:    %s, %s\n", yesNo(contents.xf), yesNo(contents.lyrics));
    std::printf("style file:    %s\n", yesNo(contents.yamahaStyle));
    written = written && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    return written && source.readError() == seqlens::ReadError::Ok ? 0 : 1;
}
