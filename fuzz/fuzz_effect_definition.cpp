// Fuzz target of the effect definition (.4xg) reader: the model list is
// read, a model loaded, and effect types and parameter changes named, all
// with numbers from the input.
//
// Input: 32 parameter bytes, then the text of the file.
//   byte 0         the model loaded (signed: negative and too large ones are refused)
//   4 x 7 bytes    a message each: kind, MSB, LSB, block, low address, data 1, data 2
//                  kind % 3: reverb, chorus, variation/insertion type (block = mid address);
//                  bits 2-3: high address 1 to 4 of the parameter change; bit 7: the
//                  parameter list is the signed MSB instead of the one the type gave
//   2 bytes        a value table number and a signed index into it
//   1 byte         unused
//
// The file is written to a scratch folder, since the reader opens it by path
// (once for the model list, again for the model).
//
// Checked besides memory and undefined behaviour: model names are not empty
// and hold no ";"; a value table holds at most its 250 texts; no text holds
// a line break.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/message_sink.h"
#include "fuzz/fuzz_input.h"
#include "refdata/effect_definition.h"

namespace {

using seqlens::fuzz::require;

constexpr size_t ParameterBytes = 32;

const seqlens::fuzz::ScratchFolder& scratch() {
    static const seqlens::fuzz::ScratchFolder folder;
    return folder;
}

void requireOneLine(const std::string& text) {
    require(text.find('\n') == std::string::npos, "a text holds a line break");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    seqlens::fuzz::FuzzInput input(data, size, ParameterBytes);
    const std::string path = scratch().write("fuzz.4xg", input.text());
    seqlens::NullMessageSink sink;
    seqlens::EffectDefinitionFile file;
    if (!file.readModelList(path, sink)) return 0;
    for (const std::string& model : file.models())
        require(!model.empty() && model.find(';') == std::string::npos, "a model name is empty or holds a \";\"");

    const int index = input.signedByte();
    const bool loaded = file.loadModel(index, sink);
    require(!loaded || (index >= 0 && index < static_cast<int>(file.models().size())),
            "loadModel accepts an index outside the list");
    for (int32_t number = -1; number <= file.valueTableCount() && number < 300; ++number) {
        const seqlens::EffectFileValueTable* table = file.valueTable(number);
        require(!table || table->filled.size() <= seqlens::EffectFileValueTable::Size, "a value table is too long");
    }

    for (int step = 0; step < 4; ++step) {
        const uint8_t kind = input.byte();
        const uint8_t msb = input.byte(), lsb = input.byte(), block = input.byte();
        const uint8_t low = input.byte(), data1 = input.byte(), data2 = input.byte();
        const uint32_t high = ((kind >> 2) & 3u) + 1;
        seqlens::EffectTypeAnswer answer;
        std::string text;
        switch (kind % 3) {
            case 0: file.findReverbType(msb, lsb, answer); break;
            case 1: file.findChorusType(msb, lsb, answer); break;
            default: file.findVariationType(msb, lsb, block, answer); break;
        }
        requireOneLine(answer.name);
        const int32_t list = (kind & 0x80) ? static_cast<int8_t>(msb) : answer.parameterList;
        switch (kind % 3) {
            case 0: text = file.describeReverbParameter(high, low, data1, data2, list); break;
            case 1: text = file.describeChorusParameter(high, low, data1, data2, list); break;
            default: text = file.describeVariationParameter(high, low, data1, data2, list); break;
        }
        requireOneLine(text);
    }

    const int32_t tableNumber = input.byte();
    const int32_t entry = input.signedByte();
    if (const seqlens::EffectFileValueTable* table = file.valueTable(tableNumber))
        requireOneLine(std::string(table->text(entry)));
    return 0;
}
