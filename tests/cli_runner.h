// Runs seqlens-cli as a user would, through the shell, and collects what it
// printed and how it ended.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/temp_dir.h"

namespace seqlens::test {

struct CliResult {
    int status;  // exit status; -1 when ended by a signal
    std::string out, err;
};

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `arguments` are handed to the shell as they are (quote paths yourself);
// standard input reads the file `input`.
inline CliResult runCli(const std::string& arguments, const std::string& input = "/dev/null") {
    const std::string out = testTempDir() + "cli.stdout";
    const std::string err = testTempDir() + "cli.stderr";
    std::string command = std::string("'") + SEQLENS_CLI_PATH + "' " + arguments + " >'" + out + "' 2>'" + err +
                          "' <'" + input + "'";
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readWholeFile(out), readWholeFile(err)};
}

}  // namespace seqlens::test
