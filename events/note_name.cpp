#include "core/text.h"
#include "events/names.h"
#include "refdata/gm_names.h"

namespace seqlens {

std::string NoteName(int note) {
    int pitch = note % 12;
    if (pitch < 0) pitch += 12;
    std::string text = strFormat("%s%i", pitchClassName(pitch), note / 12 - 2);
    if (text.size() == 2) text += ' ';  // the note column stays three wide
    return text;
}

}  // namespace seqlens
