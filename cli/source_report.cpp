#include "cli/source_report.h"

#include <cstdio>

#include "reader/source.h"

using namespace seqlens;

int reportSource(const CMidiSource& source, const std::string& path) {
    std::string text;
    if (source.readError() != ReadError::Ok) {
        text = readErrorText(source.readError());
        if (!source.openFailure().empty())
            text += " (" + source.openFailure() + ")";
        else if (source.truncation())
            text += " (" + truncationText(*source.truncation()) + ")";
    } else if (source.truncation()) {
        text = truncationText(*source.truncation());
    } else {
        return 0;
    }
    std::fprintf(stderr, "seqlens-cli: %s: %s\n", path.c_str(), text.c_str());
    return 1;
}
