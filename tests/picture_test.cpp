// The overview picture: fixtures drawn into an image, pixels checked where a
// note, a bar line, a SysEx tick and a section band must be by the geometry
// rule (x proportional to quarter notes from the first bar's start, the
// first pixel column of the plot at its left edge); the written formats and
// `seqlens-cli picture` as a user runs it.
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <fstream>
#include <memory>

#include "picture/canvas.h"
#include "picture/gathering.h"
#include "picture/picture.h"
#include "picture/picture_text.h"
#include "reader/source.h"
#include "refdata/instrument_definition.h"
#include "tests/cli_runner.h"
#include "tests/corpus.h"
#include "tests/smf_builder.h"
#include "tests/temp_dir.h"

namespace seqlens::test {
namespace {

using picture::buildPicture;
using picture::LaneKind;
using picture::Picture;
using picture::PictureLayout;
using picture::Rgb;
using picture::SysExGroup;

// A drawn picture and its pixels.
class Drawn {
public:
    explicit Drawn(const Picture& pic)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, pic.layout.width, pic.layout.height),
                   cairo_surface_destroy) {
        cairo_t* cr = cairo_create(surface_.get());
        picture::drawPicture(cr, pic);
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
        cairo_destroy(cr);
        cairo_surface_flush(surface_.get());
    }
    // The pixel's colour in 0..255 per component.
    std::array<int, 3> at(double x, double y) const {
        int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
        EXPECT_TRUE(px >= 0 && py >= 0 && px < cairo_image_surface_get_width(surface_.get()) &&
                    py < cairo_image_surface_get_height(surface_.get()))
            << px << "," << py;
        const unsigned char* data = cairo_image_surface_get_data(surface_.get());
        uint32_t v;
        std::memcpy(&v, data + py * cairo_image_surface_get_stride(surface_.get()) + px * 4, 4);
        return {static_cast<int>(v >> 16 & 255), static_cast<int>(v >> 8 & 255), static_cast<int>(v & 255)};
    }

private:
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface_;
};

std::array<int, 3> rgb255(Rgb c) {
    return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
            static_cast<int>(std::lround(c.b * 255))};
}

::testing::AssertionResult near(std::array<int, 3> got, std::array<int, 3> want) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[static_cast<size_t>(i)] - want[static_cast<size_t>(i)]) > 3)
            return ::testing::AssertionFailure() << "got " << got[0] << "," << got[1] << "," << got[2] << " want "
                                                 << want[0] << "," << want[1] << "," << want[2];
    return ::testing::AssertionSuccess();
}

const std::array<int, 3> WhitePixel{255, 255, 255};
const std::array<int, 3> GridPixel{204, 204, 204};

// x by the rule: the plot's width spread evenly over the quarters shown.
double expectedX(const PictureLayout& L, double quarter) {
    return L.plotLeft + (quarter - L.firstUnit) * (L.plotRight - L.plotLeft) / (L.lastUnit - L.firstUnit);
}

// PPQN 96, 4/4: a loud C3 on channel 1 for the quarter from bar 2 beat 1, a
// snare on channel 10 at beat 3 of bar 1, XG System On at bar 3, the end at
// bar 5 (so the picture spans five bars, 20 quarters).
Bytes songFixture() {
    Track t;
    t.meta(0, 0x58, {4, 2, 24, 8})
        .meta(0, 0x51, {0x07, 0xA1, 0x20})
        .ev(192, {0x99, 38, 127})
        .ev(24, {0x89, 38, 0})
        .ev(168, {0x90, 60, 127})
        .ev(96, {0x80, 60, 0})
        .sysex(288, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7})
        .end(768);
    return SmfBuilder(0, 1, 96).track(t).bytes();
}

TEST(Picture, NoteDrumHitBarLineAndSysExTickWhereTheGeometryPutsThem) {
    CMidiSource source("song.mid", songFixture());
    ASSERT_EQ(source.readError(), ReadError::Ok);
    Picture pic = buildPicture(source, {});
    const PictureLayout& L = pic.layout;
    // The last stamp is 005:01:000: the picture ends with bar 5.
    EXPECT_DOUBLE_EQ(L.firstUnit, 0);
    EXPECT_DOUBLE_EQ(L.lastUnit, 20);
    Drawn image(pic);

    double rowMiddle = L.yOfKey(60) + L.rowHeight / 2;
    EXPECT_TRUE(near(image.at(expectedX(L, 4.5), rowMiddle), rgb255(picture::channelColour(0))));
    EXPECT_TRUE(near(image.at(expectedX(L, 4) + 1, rowMiddle), rgb255(picture::channelColour(0))));
    // Nothing before the note starts or after it ends (bar 2 beat 2 is empty).
    EXPECT_TRUE(near(image.at(expectedX(L, 3.5), rowMiddle), WhitePixel));
    EXPECT_TRUE(near(image.at(expectedX(L, 5.5), rowMiddle), WhitePixel));

    ASSERT_GE(L.yOfDrumKey(38), 0);
    EXPECT_TRUE(near(image.at(expectedX(L, 2) + 1, L.yOfDrumKey(38) + L.drumRowHeight / 2),
                     rgb255(picture::channelColour(9))));
    EXPECT_LT(L.yOfDrumKey(40), 0) << "a key nobody plays gets no row";

    // Bar 3 starts at quarter 8: a grey line in the empty C3 row, white beside it.
    EXPECT_TRUE(near(image.at(expectedX(L, 8), rowMiddle), GridPixel));
    EXPECT_TRUE(near(image.at(expectedX(L, 8) + 4, rowMiddle), WhitePixel));

    const picture::Lane* lane = L.lane(LaneKind::SysEx);
    ASSERT_NE(lane, nullptr);
    double laneFoot = lane->top + lane->height - 2;
    EXPECT_TRUE(near(image.at(expectedX(L, 8), laneFoot), rgb255(picture::groupColour(SysExGroup::XgParameter))));
    EXPECT_FALSE(near(image.at(expectedX(L, 8) + 4, laneFoot), rgb255(picture::groupColour(SysExGroup::XgParameter))));
}

// Where a note lands under the meter of its time stamp.
struct PlacedNote {
    const char* what;
    uint16_t division;
    Track track;
    double expected;  // quarters, or seconds in an SMPTE file
};

TEST(Picture, NotesLandAtTheQuarterOfTheirTimeStamp) {
    const PlacedNote cases[] = {
        {"4/4, bar 3 beat 2", 96, Track().ev(864, {0x90, 60, 127}).ev(48, {0x80, 60, 0}).end(1000), 9},
        {"3/4 from bar 3: bar 4 beat 2 is 8 + 3 + 1 quarters", 96,
         Track()
             .meta(0, 0x58, {4, 2, 24, 8})
             .meta(768, 0x58, {3, 2, 24, 8})
             .ev(384, {0x90, 60, 127})
             .ev(48, {0x80, 60, 0})
             .end(600),
         12},
        {"6/8: a beat is an eighth, bar 2 beat 4 is 3 + 1.5 quarters", 96,
         Track().meta(0, 0x58, {6, 3, 24, 8}).ev(432, {0x90, 60, 127}).ev(24, {0x80, 60, 0}).end(600), 4.5},
        {"SMPTE 25 fps x 40: 2000 ticks are 2 seconds", 0xE728,
         Track().ev(2000, {0x90, 60, 127}).ev(250, {0x80, 60, 0}).end(3000), 2},
        {"SMPTE 29.97 fps drop frame x 100: 2997 ticks are 1 second, not 29 frames of 29", 0xE364,
         Track().ev(2997, {0x90, 60, 127}).ev(300, {0x80, 60, 0}).end(6000), 1},
    };
    for (const PlacedNote& c : cases) {
        SCOPED_TRACE(c.what);
        CMidiSource source("placed.mid", SmfBuilder(0, 1, c.division).track(c.track).bytes());
        ASSERT_EQ(source.readError(), ReadError::Ok);
        Picture pic = buildPicture(source, {});
        const PictureLayout& L = pic.layout;
        Drawn image(pic);
        double y = L.yOfKey(60) + L.rowHeight / 2;
        EXPECT_TRUE(near(image.at(expectedX(L, c.expected) + 1, y), rgb255(picture::channelColour(0))));
        EXPECT_FALSE(near(image.at(expectedX(L, c.expected) - 2, y), rgb255(picture::channelColour(0))));
    }
}

TEST(Picture, FromAndToShowTheirBarsAcrossTheWholeWidth) {
    CMidiSource source("song.mid", songFixture());
    Picture pic = buildPicture(source, {.width = 900, .fromBar = 2, .toBar = 3});
    const PictureLayout& L = pic.layout;
    EXPECT_DOUBLE_EQ(L.firstUnit, 4);
    EXPECT_DOUBLE_EQ(L.lastUnit, 12);
    EXPECT_EQ(L.width, 900);
    Drawn image(pic);
    // The note of bar 2 beat 1 starts at the plot's left edge.
    EXPECT_TRUE(near(image.at(L.plotLeft + 1, L.yOfKey(60) + L.rowHeight / 2), rgb255(picture::channelColour(0))));
}

TEST(Picture, TheLegendNamesProgramsFromTheDefinitionInUseElseGeneralMidi) {
    // Bank 0 (CC 0 and 32 at 0), program 1 on channel 1; channel 10 plays
    // without a program change.
    Track t;
    t.ev(0, {0xB0, 0, 0}).ev(0, {0xB0, 32, 0}).ev(0, {0xC0, 1}).ev(0, {0x90, 60, 100}).ev(96, {0x80, 60, 0});
    t.ev(0, {0x99, 36, 100}).ev(96, {0x89, 36, 0}).end();
    const Bytes song = SmfBuilder(0, 1, 96).track(t).bytes();

    CMidiSource plain("legend.mid", song);
    Picture gm = buildPicture(plain, {});
    using Entry = std::pair<int, std::string>;
    EXPECT_EQ(gm.legend, (std::vector<Entry>{{0, "2 Bright Acoustic"}, {9, "drums"}}));
    EXPECT_EQ(gm.drumNames, std::vector<std::string>{"Bass Drum 1"});

    InstrumentDefinitionFile definition;
    ListMessageSink said;
    ASSERT_TRUE(definition.readText("x.ins",
                                    ".Patch Names\r\n[Bank A]\r\n1=Concert Grand\r\n\r\n"
                                    ".Instrument Definitions\r\n\r\n[Mine]\r\nPatch[0]=Bank A\r\n\r\n",
                                    said));
    ASSERT_TRUE(definition.selectDefinition(0));
    AnalysisEnvironment env;
    env.instruments = &definition;
    env.definitionInUse = true;
    CMidiSource named("legend.mid", song, env);
    Picture mine = buildPicture(named, {});
    ASSERT_FALSE(mine.legend.empty());
    EXPECT_EQ(mine.legend[0], (Entry{0, "Concert Grand"}));
    ASSERT_EQ(mine.programs.size(), 1u);
    EXPECT_EQ(mine.programs[0].text, "Concert Grand");
    // The picture records nothing for the summary.
    EXPECT_FALSE(named.context().summary.unknownPatches);
}

TEST(Picture, FarAwayBarsAreNotWalkedOneByOne) {
    struct Case {
        const char* what;
        Track track;
        picture::PictureOptions options;
    };
    const Case cases[] = {
        {"a delta time of 2^28 - 1 at PPQN 1", Track().ev(0x0FFFFFFF, {0x90, 60, 127}).ev(1, {0x80, 60, 0}).end(), {}},
        {"from bar two thousand million", Track().ev(0, {0x90, 60, 127}).ev(1, {0x80, 60, 0}).end(),
         {.width = 1600, .fromBar = 2000000000, .toBar = 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMidiSource source("far.mid", SmfBuilder(0, 1, 1).track(c.track).bytes());
        Picture pic = buildPicture(source, c.options);
        EXPECT_LE(pic.bars.size(), static_cast<size_t>(pic.layout.columns() / 3 + 2));
        EXPECT_GT(pic.layout.lastUnit, pic.layout.firstUnit);
        Drawn image(pic);
    }
}

// Notes crowding one cell: the channel with most notes there is drawn.
struct Crowd {
    const char* what;
    Track track;
    int expectedChannel;
};

TEST(Picture, ACrowdedCellShowsTheChannelWithMostNotes) {
    // PPQN 960 over 8 bars: one pixel column holds many ticks.
    auto hits = [](Track& t, uint8_t channel, int count) {
        for (int i = 0; i < count; ++i) t.ev(0, {static_cast<uint8_t>(0x90 | channel), 60, 127}).ev(1, {static_cast<uint8_t>(0x80 | channel), 60, 0});
    };
    Crowd cases[3] = {{"channel 2 plays three notes, channel 1 one", Track(), 1},
                      {"channel 5 one note, channel 3 two", Track(), 2},
                      {"a tie goes to the lower channel", Track(), 3}};
    hits(cases[0].track, 0, 1);
    hits(cases[0].track, 1, 3);
    hits(cases[1].track, 4, 1);
    hits(cases[1].track, 2, 2);
    hits(cases[2].track, 6, 2);
    hits(cases[2].track, 3, 2);
    for (Crowd& c : cases) {
        SCOPED_TRACE(c.what);
        c.track.end(960 * 32);
        CMidiSource source("crowd.mid", SmfBuilder(0, 1, 960).track(c.track).bytes());
        Picture pic = buildPicture(source, {});
        const PictureLayout& L = pic.layout;
        Drawn image(pic);
        EXPECT_TRUE(near(image.at(L.plotLeft, L.yOfKey(60) + L.rowHeight / 2),
                         rgb255(picture::channelColour(c.expectedChannel))));
    }
}

// A style: markers name the sections, a CASM chunk follows the track.
Bytes styleFixture() {
    Track t;
    t.meta(0, 0x58, {4, 2, 24, 8})
        .text(0, 0x06, "SFF1")
        .text(0, 0x06, "SInt")
        .ev(0, {0x90, 48, 127})
        .ev(96, {0x80, 48, 0})
        .text(288, 0x06, "Intro A")
        .text(768, 0x06, "Main A")
        .ev(0, {0x90, 50, 127})
        .ev(96, {0x80, 50, 0})
        .end(672);
    return SmfBuilder(0, 1, 96).track(t).chunk("CASM", {'C', 'S', 'E', 'G', 0, 0, 0, 0}).bytes();
}

TEST(Picture, StyleSectionsAreBandsFromTheirMarkerOn) {
    CMidiSource source("style.sty", styleFixture());
    ASSERT_EQ(source.readError(), ReadError::Ok);
    Picture pic = buildPicture(source, {});
    const PictureLayout& L = pic.layout;
    ASSERT_EQ(pic.sections.size(), 2u);
    EXPECT_EQ(pic.sections[0].name, "Intro A");
    EXPECT_EQ(pic.sections[1].name, "Main A");
    ASSERT_EQ(pic.titleLines.size(), 2u);
    EXPECT_EQ(pic.titleLines[1], "style: CASM present, OTS absent");
    Drawn image(pic);
    // Intro A from bar 2 (quarter 4), Main A from bar 4 (quarter 12); the
    // empty row of key 49 (black key rows are tinted) shows the band's colour.
    double y = L.yOfKey(48) + L.rowHeight / 2;
    auto before = image.at(expectedX(L, 2), y);
    auto intro = image.at(expectedX(L, 8) + 3, y);
    auto main = image.at(expectedX(L, 12) + 3, y);
    EXPECT_TRUE(near(before, WhitePixel));
    EXPECT_FALSE(near(intro, WhitePixel));
    EXPECT_FALSE(near(main, WhitePixel));
    EXPECT_FALSE(near(intro, main));
    // The band edge: a dark line at the marker's column, the Intro colour left of it.
    EXPECT_TRUE(near(image.at(expectedX(L, 12) - 3, y), intro));
    EXPECT_FALSE(near(image.at(expectedX(L, 12), y), main));
}

// Format 1, PPQN 96: the first track places a note at bar 3 beat 2 before
// the second track's 3/4 from bar 2 on is read, which moves bar 3 to quarter
// 7: the note belongs at quarter 8, not at the 9 of a 4/4 bar 3.
// A source to draw: its name (which tells a style), its bytes and the options.
struct DrawCase {
    const char* what;
    std::string path;
    Bytes bytes;
    picture::PictureOptions options;
};

Bytes lateMeterFixture() {
    Track first;
    first.ev(864, {0x90, 60, 127}).ev(48, {0x80, 60, 0}).end(100);
    Track second;
    second.meta(384, 0x58, {3, 2, 24, 8}).ev(0, {0x91, 64, 100}).ev(96, {0x81, 64, 0}).end();
    return SmfBuilder(1, 2, 96).track(first).track(second).bytes();
}

TEST(Picture, AMeterReadAfterTheNotesItMovesPlacesThemOnItsBars) {
    CMidiSource source("late.mid", lateMeterFixture());
    Picture pic = buildPicture(source, {});
    const PictureLayout& L = pic.layout;
    Drawn image(pic);
    double y = L.yOfKey(60) + L.rowHeight / 2;
    EXPECT_TRUE(near(image.at(expectedX(L, 8) + 1, y), rgb255(picture::channelColour(0))));
    EXPECT_FALSE(near(image.at(expectedX(L, 9) + 1, y), rgb255(picture::channelColour(0))));
}

// The command-line tool reads once and keeps no event; the dialog and the
// page draw from kept events. Both must give the same picture, also where the
// reading ends with notes still sounding, where only the end of the file
// tells a style (its CASM chunk) and where a late meter makes the one-shot
// source be read again.
TEST(Picture, AOneShotReadingDrawsWhatTheKeptEventsDraw) {
    Track unended;
    unended.meta(0, 0x58, {3, 2, 24, 8}).ev(0, {0x90, 60, 100}).ev(96, {0x99, 38, 90}).ev(500, {0xB0, 7, 80});
    Track smpte;
    smpte.ev(2000, {0x90, 60, 127}).ev(0, {0xC0, 5}).ev(250, {0x80, 60, 0}).end(3000);
    Bytes cutShort = lateMeterFixture();
    cutShort.resize(cutShort.size() - 2);
    using Case = DrawCase;
    const Case cases[] = {
        {"song", "song.mid", songFixture(), {}},
        {"song, bars 2 to 3", "song.mid", songFixture(), {.width = 900, .fromBar = 2, .toBar = 3}},
        {"style", "style.sty", styleFixture(), {}},
        {"a style by its CASM chunk, read after the markers", "style.prs", styleFixture(), {}},
        {"late meter", "late.mid", lateMeterFixture(), {}},
        {"late meter, from bar 3", "late.mid", lateMeterFixture(), {.fromBar = 3}},
        {"late meter, cut short", "late.mid", cutShort, {}},
        {"notes sounding at the end", "open.mid", SmfBuilder(0, 1, 96).track(unended).bytes(), {}},
        {"SMPTE", "clock.mid", SmfBuilder(0, 1, 0xE728).track(smpte).bytes(), {.fromBar = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListMessageSink keptSaid, oneShotSaid;
        AnalysisEnvironment env;
        env.sink = &keptSaid;
        CMidiSource kept(c.path, c.bytes, env);
        env.sink = &oneShotSaid;
        CMidiSource oneShot(c.path, c.bytes, env, SourceUse::OneShot);
        EXPECT_EQ(picture::pictureSvg(buildPicture(oneShot, c.options)),
                  picture::pictureSvg(buildPicture(kept, c.options)));
        EXPECT_EQ(oneShot.readError(), kept.readError());
        EXPECT_EQ(oneShot.truncation().has_value(), kept.truncation().has_value());
        EXPECT_EQ(oneShotSaid.messages, keptSaid.messages) << "the messages of one reading, told once";
    }
}

// Many events over several of the placing thread's blocks and enough notes
// for the roll's rows to be shared between threads: melodic notes that
// overlap on their keys, drums, the three lane controllers, programs, SysEx,
// markers, lyrics and chords; with `lateMeter` a signature in the last track
// moves the bars the notes were placed in (a second walk).
Bytes busyFixture(bool lateMeter) {
    Track conductor;
    conductor.meta(0, 0x58, {4, 2, 24, 8}).meta(0, 0x51, {0x07, 0xA1, 0x20}).text(0, 0x03, "Busy");
    conductor.text(96 * 40, 0x06, "Chorus").meta(96 * 8, 0x58, {3, 2, 24, 8}).end(96 * 2000);
    Track notes;
    for (int i = 0; i < 90000; ++i) {
        const auto channel = static_cast<uint8_t>(i % 4);
        const auto key = static_cast<uint8_t>(36 + i * 7 % 55);
        notes.ev(i % 3 == 0 ? 0 : 5, {static_cast<uint8_t>(0x90 | channel), key, static_cast<uint8_t>(1 + i % 127)});
        notes.ev(0, {static_cast<uint8_t>(0x90 | channel), key, 90});  // a second note on the key
        notes.ev(11, {static_cast<uint8_t>(0x80 | channel), key, 0}).ev(3, {static_cast<uint8_t>(0x80 | channel), key, 0});
        if (i % 3 == 0) notes.ev(0, {0x99, static_cast<uint8_t>(35 + i % 12), 100}).ev(2, {0x89, static_cast<uint8_t>(35 + i % 12), 0});
        if (i % 10 == 0) notes.ev(0, {static_cast<uint8_t>(0xB0 | channel), picture::LaneControllers[i / 10 % 3], static_cast<uint8_t>(i % 128)});
        if (i % 5000 == 0) notes.ev(0, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(i / 5000)});
        if (i % 7000 == 0) notes.sysex(0, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
        if (i % 3000 == 0) notes.text(0, 0x05, "la");
        if (i % 9000 == 0) notes.meta(0, 0x7F, {0x43, 0x7B, 0x01, 0x31, 0x00});
    }
    notes.ev(0, {0x90, 60, 100}).end();  // sounds to the end
    Track last;
    if (lateMeter) last.meta(0, 0x58, {6, 3, 24, 8});
    last.ev(0, {0x9A, 40, 70}).ev(48, {0x8A, 40, 0}).end();
    return SmfBuilder(1, 3, 96).track(conductor).track(notes).track(last).bytes();
}

// What a walk placed, every position to the last bit, with its texts.
std::string placedText(const picture::Gathering& g) {
    std::string out;
    auto number = [&out](double v) { out.append(reinterpret_cast<const char*>(&v), sizeof v) += ';'; };
    const picture::Survey& s = g.survey();
    out += std::to_string(s.lowKey) + " " + std::to_string(s.highKey) + " " + s.songName + " " +
           std::to_string(s.firstTempo) + (s.tempo ? "t" : "") + (s.programs ? "p" : "") + (s.sysex ? "s" : "") +
           (s.texts ? "x" : "") + (s.lyrics ? "l" : "") + (s.casm ? "c" : "") + (g.placedRight() ? "R" : "");
    for (size_t k = 0; k < 128; ++k) out += s.drumKeys[k] ? "d" : "-";
    for (bool lane : s.controllers) out += lane ? "C" : "-";
    for (const picture::MeterSegment& m : s.meterChanges) out += std::to_string(m.bar) + "/" + std::to_string(m.numerator) + ":" + std::to_string(m.denominator) + " ";
    const picture::Placed& p = g.placed();
    auto note = [&](const picture::NoteSpan& n) {
        number(n.start);
        number(n.end);
        out += std::to_string(n.channel) + "," + std::to_string(n.key) + "," + std::to_string(n.velocity) + (n.drum ? "D" : "") + ";";
    };
    for (const picture::NoteStore& store : p.notes) {
        out += "|" + std::to_string(store.size());
        store.forEach(note);
    }
    for (const picture::NoteSpan& n : p.unended) note(n);
    for (const picture::ControllerValue& c : p.controllers) {
        number(c.unit);
        out += std::to_string(c.lane) + std::to_string(c.channel) + "," + std::to_string(c.value) + ";";
    }
    for (const picture::SysExMark& m : p.sysex) {
        number(m.unit);
        out += std::to_string(static_cast<int>(m.group));
    }
    for (double lyric : p.lyrics) number(lyric);
    for (const picture::Step& step : p.tempo) {
        number(step.unit);
        number(step.value);
    }
    for (const auto* marks : {&p.programs, &p.markers, &p.chords})
        for (const picture::Mark& m : *marks) {
            number(m.unit);
            out += std::to_string(m.channel) + m.text + ";";
        }
    number(p.latest);
    for (size_t c = 0; c < 16; ++c) out += p.firstProgram[c] + (p.plays[c] ? "P" : "") + (p.drums[c] ? "D" : "") + ";";
    for (const auto& [key, name] : p.drumNames) out += std::to_string(key) + name + ";";
    return out;
}

// Placing on a second thread (the reading thread hands the events over in
// blocks) places what one thread places, also when a late meter makes the
// placing wrong and the walk must be made again.
TEST(Picture, PlacingBesideTheReadingPlacesWhatOneThreadPlaces) {
    for (bool lateMeter : {false, true}) {
        SCOPED_TRACE(lateMeter ? "a late meter" : "the meters first");
        CMidiSource source("busy.mid", busyFixture(lateMeter));
        ASSERT_EQ(source.readError(), ReadError::Ok);
        ASSERT_GT(source.eventCount(), 3 * picture::Gathering::BesideBlock);
        picture::Gathering beside(source.context()), alone(source.context());
        beside.placeBeside();
        for (size_t i = 0; i < source.eventCount(); ++i) {
            beside.consume(source.event(i));
            alone.consume(source.event(i));
        }
        beside.finish();
        alone.finish();
        EXPECT_EQ(beside.placedRight(), !lateMeter);
        EXPECT_TRUE(placedText(beside) == placedText(alone));
        EXPECT_GT(alone.placed().notes[60].size(), 1000u);
    }
}

TEST(Picture, SysExGroupsByTheFamilyOfTheirBytes) {
    struct Case {
        Bytes body;
        SysExGroup family;
    };
    const Case cases[] = {
        {{0x7E, 0x7F, 0x09, 0x01, 0xF7}, SysExGroup::Universal},
        {{0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7}, SysExGroup::Universal},
        {{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, SysExGroup::Gs},
        {{0x43, 0x10, 0x4C, 0x08, 0x00, 0x07, 0x00, 0xF7}, SysExGroup::XgParameter},  // multi part
        {{0x43, 0x10, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x10, 0xF7}, SysExGroup::XgEffect},  // reverb type
        {{0x43, 0x10, 0x4C, 0x03, 0x00, 0x00, 0x05, 0x00, 0xF7}, SysExGroup::XgEffect},  // insertion
        {{0x43, 0x00, 0x4C, 0x00, 0x10, 0x08, 0x00, 0x00, 0xF7}, SysExGroup::XgParameter},  // bulk dump
        {{0x43, 0x73, 0x01, 0x14, 0xF7}, SysExGroup::Keyboard},
        {{0x43, 0x7E, 0x00, 0x00, 0x7F, 0xF7}, SysExGroup::Keyboard},  // style section control
        {{0x43, 0x60, 0x7A, 0xF7}, SysExGroup::Keyboard},
        {{0x44, 0x00, 0xF7}, SysExGroup::Other},
        {{0x43}, SysExGroup::Other},  // cut short: no byte is read past the end
        {{0x43, 0x10}, SysExGroup::XgParameter},  // the decoder reads it with the XG map
        {{}, SysExGroup::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picture::sysExGroupOf(sysExFamily(c.body)), c.family)
            << picture::sysExGroupName(c.family);
}

TEST(Picture, FileTextsBecomeDrawableText) {
    struct Case {
        std::string bytes, shown;
    };
    const Case cases[] = {
        {"Main A", "Main A"},
        {"Caf\xE9", "Caf\xC3\xA9"},               // Latin-1 read as such
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},           // UTF-8 stays
        {"\xC3", "\xC3\x83"},                     // a cut sequence is no UTF-8
        {"a\tb\x01", "a b "},                     // control characters
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0 "},  // a surrogate is no UTF-8; 80 is a C1 control
    };
    for (const Case& c : cases) EXPECT_EQ(picture::displayText(c.bytes), c.shown);
}

// --- the files and the command line ---

class PictureFiles : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(testTempDir()) / "picture";
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
    static std::string quoted(const std::string& s) { return "'" + s + "'"; }
    std::filesystem::path dir_;
};

TEST_F(PictureFiles, EachFormatByItsExtensionAndTheSvgIsWellFormedXml) {
    CMidiSource source("style.sty", styleFixture());
    Picture pic = buildPicture(source, {});
    struct Case {
        const char* name;
        std::string magic;
    };
    const Case cases[] = {{"a.png", "\x89PNG"}, {"a.PDF", "%PDF"}, {"a.svg", "<?xml"}};
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(picture::savePicture(pic, path(c.name), error)) << c.name << ": " << error;
        EXPECT_EQ(readWholeFile(path(c.name)).substr(0, c.magic.size()), c.magic) << c.name;
    }
    std::string check = "/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' " +
                        quoted(path("a.svg"));
    EXPECT_EQ(std::system(check.c_str()), 0);
    // Nothing but the pictures stays behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 3);
    std::string error;
    EXPECT_FALSE(picture::savePicture(pic, path("a.gif"), error));
    EXPECT_FALSE(picture::savePicture(pic, path("missing/a.png"), error));
    EXPECT_FALSE(std::filesystem::exists(path("missing")));
}

// The PNG written is, byte for byte, the one cairo's own writer writes of
// the picture drawn through cairo alone: rectangles written straight into
// the pixels, the title drawn before the lanes and the rows written while the
// lanes are drawn change nothing.
TEST_F(PictureFiles, ThePngIsThePictureCairoDrawsAndWrites) {
    using Case = DrawCase;
    const Case cases[] = {
        {"song", "song.mid", songFixture(), {}},
        {"style", "style.sty", styleFixture(), {.width = 777}},
        {"late meter, from bar 3", "late.mid", lateMeterFixture(), {.fromBar = 3}},
        {"busy", "busy.mid", busyFixture(false), {}},
        {"busy, a late meter, bars 30 to 60", "busy.mid", busyFixture(true), {.width = 2400, .fromBar = 30, .toBar = 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMidiSource source(c.path, c.bytes);
        Picture pic = buildPicture(source, c.options);
        std::string error;
        ASSERT_TRUE(picture::savePicture(pic, path("saved.png"), error)) << error;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pic.layout.width, pic.layout.height);
        cairo_t* cr = cairo_create(surface);
        picture::drawPicture(cr, pic);
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_write_to_png(surface, path("cairo.png").c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(surface);
        EXPECT_TRUE(readWholeFile(path("saved.png")) == readWholeFile(path("cairo.png")));
    }
}

struct CliCase {
    const char* what;
    std::string args;     // after "picture"; $D is the fixture folder
    int status;
    const char* picture;  // expected to exist afterwards, or empty
    std::string err;      // part of standard error
};

TEST_F(PictureFiles, CommandLineWritesThePictureOrSaysWhyNot) {
    write("song.mid", songFixture());
    write("style.sty", styleFixture());
    write("riff.mid", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'R', 'M', 'I', 'D', 0, 0});
    // A second track that starts with an undefined status byte: read up to there.
    Bytes corrupt = SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 100}).ev(96, {0x80, 60, 0}).end()).bytes();
    corrupt.insert(corrupt.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 2, 0x00, 0xF4});
    corrupt[11] = 2;
    write("corrupt.mid", corrupt);
    Bytes cut = songFixture();
    cut.resize(cut.size() - 6);  // the file ends inside the track
    write("cut.mid", cut);
    // 97 bars of 4/4, the last note ending on the fourth beat of bar 97.
    Track bars;
    for (int bar = 0; bar < 97; ++bar) bars.ev(bar == 0 ? 0 : 96, {0x90, 60, 100}).ev(288, {0x80, 60, 0});
    write("long.mid", SmfBuilder(0, 1, 96).track(bars.end()).bytes());
    // 9.5 seconds of SMPTE time (25 frames of 40 ticks a second).
    Track held;
    held.ev(0, {0x90, 60, 100}).ev(9500, {0x80, 60, 0}).end();
    write("smpte.mid", SmfBuilder(0, 1, 0xE728).track(held).bytes());
    const CliCase cases[] = {
        {"default name beside the source", "$D/song.mid", 0, "song.png", ""},
        {"named output in SVG", "-o $D/out.svg --width 800 $D/style.sty", 0, "out.svg", ""},
        {"a bar range", "--from 2 --to 3 -o $D/part.pdf $D/song.mid", 0, "part.pdf", ""},
        {"missing source", "-o $D/none.png $D/none.mid", 1, "", "none.mid: OPEN SOURCE"},
        {"no MIDI file", "-o $D/riff.png $D/riff.mid", 1, "", "riff.mid: NO MTHD"},
        {"read up to a fault: picture and message", "-o $D/corrupt.png $D/corrupt.mid", 1, "corrupt.png",
         "corrupt.mid: CORRUPT SOURCE"},
        {"a truncated file: the picture of what was read and the message", "-o $D/cut.png $D/cut.mid", 1,
         "cut.png", "truncated"},
        {"unknown extension", "-o $D/x.gif $D/song.mid", 2, "", "must end in .png, .svg or .pdf"},
        {"width out of range", "--width 20 -o $D/w.png $D/song.mid", 2, "", "--width"},
        {"to before from", "--from 3 --to 2 -o $D/r.png $D/song.mid", 2, "", "--to must not lie before --from"},
        {"a range far after the song's end", "--from 500 -o $D/far.png $D/long.mid", 2, "",
         "seqlens-cli: --from 500 lies beyond the end of the song: its last bar is 97\n"
         "Try 'seqlens-cli picture --help'.\n"},
        {"a range from the bar after the last", "--from 98 --to 120 -o $D/after.png $D/long.mid", 2, "",
         "its last bar is 97"},
        {"the last bar alone", "--from 97 -o $D/last.png $D/long.mid", 0, "last.png", ""},
        {"seconds after an SMPTE song's end", "--from 10 -o $D/late.png $D/smpte.mid", 2, "",
         "--from 10 lies beyond the end of the song: it lasts 10 seconds"},
        {"the last second of an SMPTE song", "--from 9 -o $D/second.png $D/smpte.mid", 0, "second.png", ""},
        {"a folder that does not exist", "-o $D/no/where.png $D/song.mid", 2, "", "could not be written"},
        {"two sources", "-o $D/two.png $D/song.mid $D/style.sty", 2, "", "only one source"},
        {"no source", "", 2, "", "no source file given"},
        {"an option of the protocol", "--hex all -o $D/h.png $D/song.mid", 2, "", "unknown option --hex"},
    };
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string args = c.args;
        for (size_t at; (at = args.find("$D")) != std::string::npos;) args.replace(at, 2, dir_.string());
        CliResult r = runCli("picture " + args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        if (*c.picture) {
            EXPECT_TRUE(std::filesystem::exists(path(c.picture)));
        }
    }
    // Only the expected pictures were written.
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.path().extension() != ".mid" && entry.path().extension() != ".sty")
            written.insert(entry.path().filename().string());
    EXPECT_EQ(written,
              (std::set<std::string>{"song.png", "out.svg", "part.pdf", "corrupt.png", "cut.png", "last.png",
                                     "second.png"}));
}

TEST_F(PictureFiles, ThePngHasTheWidthAsked) {
    write("song.mid", songFixture());
    CliResult r = runCli("picture --width 700 -o " + quoted(path("w.png")) + " " + quoted(path("song.mid")));
    ASSERT_EQ(r.status, 0) << r.err;
    cairo_surface_t* png = cairo_image_surface_create_from_png(path("w.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 700);
    cairo_surface_destroy(png);
}

TEST_F(PictureFiles, TheProtocolCommandLineStaysAsItWas) {
    write("song.mid", songFixture());
    // A source before the subcommand's name is still a source, and the name
    // after a source is not taken for a second one.
    CliResult protocol = runCli(quoted(path("song.mid")));
    EXPECT_EQ(protocol.status, 0);
    EXPECT_NE(protocol.out.find("S E Q L E N S   P R O T O C O L"), std::string::npos);
    CliResult help = runCli("picture --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: seqlens-cli picture [OPTIONS] SOURCE\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("      --width PIXELS       width in pixels (400 to 12000; default 1600)\n"),
              std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("      --from BAR           first bar shown"), std::string::npos) << help.out;
    // A source file named like the subcommand is reached through its path.
    write("picture", songFixture());
    CliResult named = runCli(quoted(path("picture")));
    EXPECT_EQ(named.status, 0);
    EXPECT_NE(named.out.find("File \"" + path("picture") + "\""), std::string::npos);
}

// A style of the corpus, drawn for a look (build/pictures/), when the corpus is there.
TEST(PictureCorpus, AStyleFileDrawsWithItsSections) {
    std::filesystem::path corpus = corpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::filesystem::path style;
    if (std::filesystem::is_directory(corpus / "keyboard-files"))
        for (const auto& entry : std::filesystem::directory_iterator(corpus / "keyboard-files"))
            if (entry.path().extension() == ".sty") style = entry.path();
    if (style.empty()) GTEST_SKIP() << "no style file in the corpus";
    CMidiSource source(style.string());
    Picture pic = buildPicture(source, {});
    EXPECT_FALSE(pic.sections.empty());
    EXPECT_GT(pic.rowCount(), 0);
    std::filesystem::path out = std::filesystem::path(SEQLENS_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(out);
    std::string error;
    EXPECT_TRUE(picture::savePicture(pic, (out / "corpus-style.png").string(), error)) << error;
}

}  // namespace
}  // namespace seqlens::test
