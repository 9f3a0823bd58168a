#include "events/names.h"

#include "core/text.h"

namespace seqlens {

std::string NoteName(int note) {
    static constexpr const char* Names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    int pitch = note % 12;
    if (pitch < 0) pitch += 12;
    std::string text = strFormat("%s%i", Names[pitch], note / 12 - 2);
    if (text.size() == 2) text += ' ';
    return text;
}

}  // namespace seqlens
