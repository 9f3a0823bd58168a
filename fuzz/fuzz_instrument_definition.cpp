// Fuzz target of the instrument definition (.ins) reader: the text is read,
// a definition chosen and names looked up, all with numbers from the input.
//
// Input: 32 parameter bytes, then the text of the file.
//   byte 0         the definition chosen (signed: negative and too large ones are refused)
//   4 x 7 bytes    a lookup each: kind, a 32-bit number, two signed bytes b and c
//                  kind % 8: 0 patch names (bank = number, program = b), 1 the same with
//                  drum key c, 2 RPN name, 3 NRPN name, 4 General MIDI bank, 5 General
//                  MIDI percussion, 6 drum key c in the table at the cursor, 7 choose
//                  definition b
//   3 bytes        unused
//
// Checked besides memory and undefined behaviour: definition names are
// short, one line and without "]"; names never hold a line break; a file
// that has become unusable reports nothing more.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/source_context.h"
#include "fuzz/fuzz_input.h"
#include "refdata/instrument_definition.h"

namespace {

using seqlens::fuzz::require;

constexpr size_t ParameterBytes = 32;

void requireOneLine(const std::string& name) {
    require(name.find('\n') == std::string::npos, "a looked-up name holds a line break");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    seqlens::fuzz::FuzzInput input(data, size, ParameterBytes);
    seqlens::ListMessageSink sink;
    seqlens::InstrumentDefinitionFile file;

    const bool listed = file.readText("fuzz.ins", std::string(input.text()), sink);
    require(listed == !file.definitions().empty(), "read answers true without definitions");
    require(file.definitions().size() <= seqlens::InstrumentDefinitionFile::MaxDefinitions, "too many definitions");
    for (const std::string& name : file.definitions())
        require(name.size() < seqlens::InstrumentDefinitionFile::MaxDefinitionNameLength &&
                    name.find_first_of("\n]") == std::string::npos,
                "a definition name is too long or not one name");

    const int index = input.signedByte();
    const bool chosen = file.selectDefinition(index);
    require(chosen == (index >= 0 && index < static_cast<int>(file.definitions().size())),
            "selectDefinition accepts an index outside the list");

    for (int step = 0; step < 4; ++step) {
        const uint8_t kind = input.byte();
        const int32_t number = input.int32();
        const int32_t b = input.signedByte();
        const int32_t c = input.signedByte();
        const bool usableBefore = file.usable();
        const size_t messagesBefore = sink.messages.size();
        seqlens::PatchNames names;
        switch (kind % 8) {
            case 0: file.LookupPatchNames(number, b, -1, names, sink); break;
            case 1: file.LookupPatchNames(number, b, c, names, sink); break;
            case 2: requireOneLine(file.LookupRpnName(number, sink)); break;
            case 3: requireOneLine(file.LookupNrpnName(number, sink)); break;
            case 4: file.LookupPatchNames(-128, b, c, names, sink); break;
            case 5: file.LookupPatchNames(-256, b, c, names, sink); break;
            case 6: requireOneLine(file.lookupNoteName(c)); break;
            case 7: file.selectDefinition(b); break;
        }
        requireOneLine(names.bank);
        requireOneLine(names.patch);
        requireOneLine(names.note);
        if (!usableBefore)
            require(sink.messages.size() == messagesBefore, "an unusable file reported another problem");
        if (sink.messages.size() != messagesBefore) require(!file.usable(), "a reported problem left the file usable");
    }
    return 0;
}
