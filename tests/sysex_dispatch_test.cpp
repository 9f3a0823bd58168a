/*
 * Tests how SysExDecoder turns one SysEx message into a description. The decoder picks its handler
 * by the byte after F0: Roland, Yamaha, universal real time, universal non-real time, or a named
 * fallback for other manufacturers. expectDecoded receives hex text and the expected description.
 * Direct tests cover the decoder's buffer, length and text limits. The last tests check SysEx
 * event lines: MIDI files prefix a bar:beat:tick time and "SysEx", while .syx banks give the text
 * alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/event.h"
#include "sysex/manufacturers.h"
#include "tests/decoder_cases.h"
#include "tests/test_helpers.h"
#include "tests/corpus.h"

namespace seqlens::test {
namespace {

// Only this one byte string is recognized. A different device byte, even 7F, a different checksum,
// or a cut message all fall back to the unknown text, so the whole message is compared.
TEST(SysExDispatch, RolandKnowsOnlyTheGsResetOfDevice10) {
    expectDecoded({
        // F0 41 | dev 10 | model 42 | DT1 12 | address 40 00 7F | data 00 | sum 41 | F7
        {"F0 41 10 42 12 40 00 7F 00 41 F7", "Turn TG300B (Roland GS Emulation) On"},
        {"F0 41 11 42 12 40 00 7F 00 41 F7", "Unknown Roland SysEx"},  // device 11
        {"F0 41 7F 42 12 40 00 7F 00 41 F7", "Unknown Roland SysEx"},  // device 7F (as GS files send it)
        {"F0 41 10 42 12 40 00 7F 00 42 F7", "Unknown Roland SysEx"},  // checksum byte differs
        {"F0 41 10 42 12 40 00 7F 00 F7", "Unknown Roland SysEx"},     // cut short: byte 9 is F7
        {"F0 41 10 42 12 40 11 15 02 18 F7", "Unknown Roland SysEx"},  // GS drum part change
    });
}

// The device byte is ignored; the two sub-IDs choose the text. Scale tuning shows cent as the
// tuning byte minus 64: 7E gives 62 and 00 gives -64. The F7 of the cut message, read as a signed
// byte -9, gives -73.
TEST(SysExDispatch, UniversalNonRealTime) {
    expectDecoded({
        // F0 7E | device | sub-ID 1 | sub-ID 2 | F7
        {"F0 7E 7F 09 01 F7", "Turn General Midi System On"},
        {"F0 7E 10 09 01 F7", "Turn General Midi System On"},  // the device byte is not looked at
        {"F0 7E 7F 09 02 F7", "Turn General Midi System Off"},
        {"F0 7E 7F 09 03 F7", "Turn General Midi2 (GM2) System On"},
        {"F0 7E 7F 09 04 F7", "unknown Universal Non Real Time"},
        {"F0 7E 7F 06 01 F7", "unknown Universal Non Real Time"},  // identity request
        // 08 08 scale tuning: channel masks 03 7F 7F | C, C#, ... as offsets from 40
        {"F0 7E 7F 08 08 03 7F 7F 7E 02 40 40 F7",
         "Scale/Octave Tuning (GM2), byte1(hex)=03, byte2(hex)=7f, byte3(hex)=7f, cent=62"},
        {"F0 7E 7F 08 08 00 00 01 00 F7",
         "Scale/Octave Tuning (GM2), byte1(hex)=00, byte2(hex)=00, byte3(hex)=01, cent=-64"},
        // the tuning byte is taken as a signed byte: F7 (cut short) is -9
        {"F0 7E 7F 08 08 00 00 01 F7",
         "Scale/Octave Tuning (GM2), byte1(hex)=00, byte2(hex)=00, byte3(hex)=01, cent=-73"},
        {"F0 7E 7F 08 09 03 7F 7F 67 57 F7", "unknown Universal Non Real Time"},  // two-byte form
        {"F0 7E F7", "unknown Universal Non Real Time"},  // 7E, F7 and zeros
    });
}

// Master volume is LSB + MSB*128, so 00 40 gives 8192, 05 02 gives 261 and 7F 7F gives 16383.
// Coarse tuning shows only the MSB. In global parameters, byte 9 alone picks reverb (01) or chorus
// (02); pp and vv are the next two bytes in decimal.
TEST(SysExDispatch, UniversalRealTime) {
    expectDecoded({
        // F0 7F | device | 04 device control | 01 volume | LSB MSB | F7
        {"F0 7F 7F 04 01 00 40 F7", "Master Volume, val=8192"},
        {"F0 7F 7F 04 01 05 02 F7", "Master Volume, val=261"},
        {"F0 7F 7F 04 02 00 40 F7", "unknown Universal Real Time"},  // balance
        {"F0 7F 7F 04 03 7F 7F F7", "Master Fine Tuning, val=16383"},
        {"F0 7F 7F 04 04 05 40 F7", "Master Coarse Tuning, val=64"},  // the LSB is not shown
        // 04 05 global parameter: path length, widths 01 01 01 | slot 01 0x | parameter | value
        {"F0 7F 7F 04 05 01 01 01 01 02 03 40 F7", "Chorus Parameter, pp=3, vv=64"},
        {"F0 7F 7F 04 05 01 01 01 01 01 04 28 F7", "Reverb Parameter, pp=4, vv=40"},
        {"F0 7F 7F 04 05 01 01 01 01 03 03 40 F7", "unknown Universal Real Time"},
        // path length and widths are not checked: only byte 9 picks the slot
        {"F0 7F 7F 04 05 02 02 03 01 02 03 40 F7", "Chorus Parameter, pp=3, vv=64"},
        // 09 controller destination: 01 pressure | channel | destination | range
        {"F0 7F 7F 09 01 00 07 40 F7", "Aftertouch unknown , chan=1, data(hex)=40"},
        {"F0 7F 7F 09 01 03 01 20 F7", "Aftertouch Filter Cutoff , chan=4, data(hex)=20"},
        // 03 control change | channel | controller | destination | range
        {"F0 7F 7F 09 03 02 0B 05 7F F7", "Control Change LFO Amplitude, chan=3, contr-no(hex)=0b, data(hex)=7f"},
        {"F0 7F 7F 09 03 0F 01 06 7F F7", "Control Change unknown, chan=16, contr-no(hex)=01, data(hex)=7f"},
        {"F0 7F 7F 09 02 00 00 40 F7", "unknown Universal Real Time"},
        // 0A key-based: 01 | channel | key | controller | value
        {"F0 7F 7F 0A 01 00 3C 07 50 F7",
         "Key-Based Instrument Control, chan=1, key=60, contr-no(hex)=07, data(hex)=50"},
        {"F0 7F 7F 0A 02 05 24 4A 10 F7",  // byte 4 is not checked
         "Key-Based Instrument Control, chan=6, key=36, contr-no(hex)=4a, data(hex)=10"},
        {"F0 7F 7F 08 08 03 7F 7F 40 40 F7", "unknown Universal Real Time"},  // real-time tuning
    });
}

// The name comes from the manufacturer table and the ID is shown as two lower-case hex digits. An
// ID with an empty name leaves two blanks, and an extended ID shows only its leading 00.
TEST(SysExDispatch, OtherManufacturersAreNamed) {
    expectDecoded({
        {"F0 47 00 F7", "Manufactor  (47) not documented"},  // no name: two blanks
        {"F0 0E 00 F7", "Manufactor Mattews Research (0e) not documented"},
        {"F0 42 30 4C F7", "Manufactor Korg (42) not documented"},
        {"F0 45 F7", "Manufactor Akai (45) not documented"},
        {"F0 46 F7", "Manufactor  (46) not documented"},
        {"F0 1B F7", "Manufactor Peavey (1b) not documented"},
        {"F0 00 20 33 01 F7", "Manufactor  (00) not documented"},  // an extended ID
    });
}

// The names are checked verbatim, including IDs such as 00, 3F, 46 and 7F whose entry is empty.
TEST(SysExDispatch, ManufacturerNamesKeepTheirSpellings) {
    EXPECT_STREQ(manufacturerName(0x00), "");
    EXPECT_STREQ(manufacturerName(0x01), "Sequential Circuits");
    EXPECT_STREQ(manufacturerName(0x03), "Octave / Plateau");
    EXPECT_STREQ(manufacturerName(0x0B), "Sound Comp.");
    EXPECT_STREQ(manufacturerName(0x27), "Jellinghaus Ms");
    EXPECT_STREQ(manufacturerName(0x2F), "Elka");
    EXPECT_STREQ(manufacturerName(0x3E), "Waldorf");
    EXPECT_STREQ(manufacturerName(0x3F), "");
    EXPECT_STREQ(manufacturerName(0x40), "Kawai");
    EXPECT_STREQ(manufacturerName(0x45), "Akai");
    EXPECT_STREQ(manufacturerName(0x46), "");
    EXPECT_STREQ(manufacturerName(0x7F), "");
}

// The second byte is compared whole, type and device together. So the XG System On for device 2
// (11) falls to the "Type 11" text, while 10 decodes as XG. The trailing blanks belong to the
// expected texts.
TEST(SysExDispatch, YamahaSecondLevelComparesTheWholeByte) {
    expectDecoded({
        // F0 43 | type (high nibble) and device (low nibble) | ...
        {"F0 43 11 4C 00 00 7E 00 F7", "Type 11 not yet documented"},  // XG change for device 2
        {"F0 43 30 F7", "Type 30 not yet documented"},
        {"F0 43 60 7D F7", "Keyboard Stop"},
        {"F0 43 60 7A F7", "Keyboard Start"},
        {"F0 43 60 00 F7", "not documented by Yamaha "},
        {"F0 43 76 1A 10 01 01 01 01 F7", "Type 76 (Yamaha Style)"},
        {"F0 43 10 4C 00 00 7E 00 F7", "(XG) XG System On  "},
        {"F0 43 00 4C 00 0A 08 00 07 F7", "Bulk Dump: Bytecount 10, Adress 08 00 07, Data ..."},
        {"F0 43 20 4C 02 40 00 F7", "Dump Request Multi EQ "},
    });
}

// 73 and 7E must reach their own decoders: the text is non-empty and carries none of the "Type 7x"
// fallback.
TEST(SysExDispatch, KeyboardAndStyleMessagesGoToTheirDecoders) {
    // Not the fallback of unknown Yamaha types: 73 and 7E have their decoders.
    for (const char* message : {"F0 43 73 01 02 F7", "F0 43 7E 00 08 7F F7"}) {
        std::string text = decodeHex(message);
        EXPECT_EQ(text.find("Type 7"), std::string::npos) << message << ": " << text;
        EXPECT_FALSE(text.empty()) << message;
    }
}

// One decoder is reused. After the longer message, the cut one reads its LSB as F7 (247) and its
// MSB, past the end, as 0, giving 247 + 0*128 = 247, so no byte of the earlier message is left
// over.
TEST(SysExDecoder, BytesPastTheEndReadZeroAfterALongerMessage) {
    SourceContext ctx;
    SysExDecoder decoder;
    Bytes loud = hexBytes("F0 7F 7F 04 01 7F 7F F7");
    Bytes cut = hexBytes("F0 7F 7F 04 01 F7");  // LSB is F7, MSB past the end
    EXPECT_EQ(decoder.decode(loud.data(), static_cast<int32_t>(loud.size()), ctx), "Master Volume, val=16383");
    EXPECT_EQ(decoder.decode(cut.data(), static_cast<int32_t>(cut.size()), ctx), "Master Volume, val=247");
    // The length counts the bytes after F0, with F7 included: 7F 7F 04 01 F7 is 5.
    EXPECT_EQ(decoder.length(), 5);  // F7 counted, F0 not
}

// byte() uses the message's own indices, so byte(512) is message[512]. Only up to index 512 is
// kept, and byte(513) and byte(-1) read 0. length() still reports all 599 bytes after F0.
TEST(SysExDecoder, KeepsOnly512BytesAfterF0) {
    SourceContext ctx;
    SysExDecoder decoder;
    Bytes message(600, 0x11);
    message[0] = 0xF0;
    message[512] = 0x22;
    message[513] = 0x33;
    message.back() = 0xF7;
    decoder.load(message.data(), static_cast<int32_t>(message.size()), ctx);
    EXPECT_EQ(decoder.length(), 599);
    EXPECT_EQ(decoder.byte(512), 0x22);
    EXPECT_EQ(decoder.byte(513), 0);  // beyond the buffer
    EXPECT_EQ(decoder.byte(-1), 0);
}

// Each appendFormat call is cut to 255 characters, but later calls still append, so the result is
// 255 x's followed by "yz".
TEST(SysExDecoder, AppendFormatCutsAt255Characters) {
    SourceContext ctx;
    SysExDecoder decoder;
    Bytes message = hexBytes("F0 7E F7");
    decoder.load(message.data(), static_cast<int32_t>(message.size()), ctx);
    std::string longText(300, 'x');
    decoder.appendFormat("%s", longText.c_str());
    decoder.appendFormat("%s", "yz");
    EXPECT_EQ(decoder.result(), std::string(255, 'x') + "yz");
}

// The bulk body is over 127 bytes, so the track needs a length field of two bytes. Its event at
// delta 96 and 96 PPQN falls at 001:02:000, and its byte count 7A reads 122.
TEST(SysExLine, MidiFileLinesCarryTheTimeAndBankLinesTheTextAlone) {
    Bytes bulk = hexBytes("43 00 4C 00 7A 08 00 07");  // XG bulk dump header, 122 data bytes
    bulk.resize(bulk.size() + 122, 0x00);
    bulk.push_back(0x00);  // checksum
    bulk.push_back(0xF7);
    SmfBuilder smf(0, 1, 96);
    smf.track(Track()
                  .sysex(0, hexBytes("7E 7F 09 01 F7"))
                  .sysex(96, bulk)  // a length field of two bytes (133)
                  .end());
    auto midi = parse(smf.bytes());
    ASSERT_EQ(midi->readError(), ReadError::Ok);
    EXPECT_EQ(eventLines(*midi, Category::SysEx),
              (std::vector<std::string>{"001:01:000\tSysEx\tTurn General Midi System On",
                                        "001:02:000\tSysEx\tBulk Dump: Bytecount 122, Adress 08 00 07, Data ..."}));

    // Two concatenated messages in a .syx bank give two lines in file order, with no time or tag.
    auto bank = parse(hexBytes("F0 7E 7F 09 03 F7"
                               "F0 43 10 4C 00 00 7E 00 F7"),
                      "bank.syx");
    ASSERT_EQ(bank->readError(), ReadError::Ok);
    EXPECT_EQ(eventLines(*bank, Category::SysEx),
              (std::vector<std::string>{"Turn General Midi2 (GM2) System On", "(XG) XG System On  "}));
}

// A missing corpus folder skips the test, but a missing file in it fails its case. Each expected
// line only has to appear somewhere among the file's SysEx lines, so one file can carry several
// cases.
TEST(SysExLine, CorpusFilesGiveTheirSysExLines) {
    std::filesystem::path corpus = corpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus folder";
    struct FileCase {
        const char* file;
        const char* line;
    } cases[] = {
        {"test-midi-files/test-sysex-7e-09-01-gm1-enable.mid", "001:01:000\tSysEx\tTurn General Midi System On"},
        {"test-midi-files/test-sysex-7e-09-02-gm-disable.mid", "001:01:000\tSysEx\tTurn General Midi System Off"},
        {"test-midi-files/test-all-xg-sounds.mid", "001:01:000\tSysEx\t(XG) XG System On  "},
        {"test-midi-files/test-sysex-7f-04-03-master-fine-tuning.mid",
         "002:01:000\tSysEx\tMaster Fine Tuning, val=16383"},
        {"test-midi-files/test-sysex-7x-08-0x-scale-tuning.mid",
         "007:04:000\tSysEx\tScale/Octave Tuning (GM2), byte1(hex)=03, byte2(hex)=7f, byte3(hex)=7f, cent=62"},
        {"test-midi-files/test-gs-doggy-01-00-7b.mid", "001:01:000\tSysEx\tUnknown Roland SysEx"},
        {"test-midi-files/test-syx-7e-06-01-id-request.syx", "unknown Universal Non Real Time"},
        {"keyboard-files/16beat.S556.prs", "001:01:000\tSysEx\t(XG) Multi Part, Part 10 Part Mode drumS1"},
        {"keyboard-files/16beat.S556.prs", "001:01:000\tSysEx\t(XG) Drum Setup: chan 2, Note F#2, Level 111"},
    };
    for (const FileCase& c : cases) {
        std::filesystem::path path = corpus / c.file;
        if (!std::filesystem::exists(path)) {
            ADD_FAILURE() << "missing from the corpus: " << c.file;
            continue;
        }
        CMidiSource source(path.string());
        std::vector<std::string> lines = eventLines(source, Category::SysEx);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.file << ": " << c.line;
    }
}

}  // namespace
}  // namespace seqlens::test
