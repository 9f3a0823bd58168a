// `seqlens-cli picture`: draws the overview picture of a source to PNG, SVG
// or PDF. A subcommand of its own; main only adds it and hands over.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace seqlens::cli {

// What the subcommand's words said; filled in while the command line is parsed.
struct PictureCommand {
    bool chosen = false;
    std::vector<std::string> extras;  // words the subcommand does not know
    std::vector<std::string> sources;
    std::string output;
    std::string insPath, definition;
    int width = 1600;
    int fromBar = 0;
    int toBar = 0;
};

// Adds the subcommand to `app`; `picture` is filled in when it is parsed.
void addPictureCommand(CLI::App& app, PictureCommand& picture);
// True when the command line chose the subcommand.
bool pictureChosen(const PictureCommand& picture);
// Reads the source and writes its picture; returns the exit status.
int runPictureCommand(const PictureCommand& picture);

}  // namespace seqlens::cli
