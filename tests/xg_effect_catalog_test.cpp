#include <gtest/gtest.h>

#include <set>
#include <string>

#include "refdata/xg_effect_catalog.h"

namespace seqlens {
namespace {

TEST(XgEffectCatalog, TypeLookupWalksTheListsInTheirOwnOrder) {
    struct Case {
        EffectTypeList list;
        int32_t msb, lsb;
        const char* name;  // nullptr: not found
        int32_t parameterList;
    } cases[] = {
        {EffectTypeList::Reverb, 0x00, 0x00, "No Effect", 73},
        {EffectTypeList::Reverb, 0x01, 0x00, "Hall 1", 101},
        {EffectTypeList::Reverb, 0x01, 0x04, nullptr, -1},      // MSB known, LSB not
        {EffectTypeList::Reverb, 0x05, 0x00, nullptr, -1},      // between MSB 04 and 10
        {EffectTypeList::Reverb, 0x13, 0x00, "Basement", 109},  // last record
        {EffectTypeList::Chorus, 0x41, 0x02, "Chorus 5", 113},  // listed before LSB 00
        {EffectTypeList::Chorus, 0x41, 0x00, "Chorus 6", 113},
        {EffectTypeList::Chorus, 0x42, 0x12, "Rotary Sp 5", 113},
        {EffectTypeList::Chorus, 0x57, 0x00, "Ens Detune", 145},
        {EffectTypeList::Chorus, 0x58, 0x00, nullptr, -1},      // past the end of the list
        {EffectTypeList::Variation, 0x00, 0x00, "No Effect", 73},
        {EffectTypeList::Variation, 0x40, 0x00, "Thru", 74},
        {EffectTypeList::Variation, 0x45, 0x02, "OD+Rod Sp", 17},
        {EffectTypeList::Variation, 0x52, 0x13, "EP  TC Wah", 38},
        {EffectTypeList::Variation, 0x0B, 0x00, "Revers Gate", 8},
        {EffectTypeList::Variation, 0x76, 0x00, "D Scratch", 72},
        {EffectTypeList::Variation, 0x7F, 0x00, nullptr, -1},   // stops at the end marker
        {EffectTypeList::Variation, 0x80, 0x80, nullptr, -1},   // the end marker is no type
    };
    for (const Case& c : cases) {
        const EffectTypeRecord* record = findEffectType(c.list, c.msb, c.lsb);
        if (!c.name) {
            EXPECT_EQ(record, nullptr) << c.msb << " " << c.lsb;
            continue;
        }
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_STREQ(record->name, c.name);
        EXPECT_EQ(record->parameterList, c.parameterList) << c.name;
    }
}

TEST(XgEffectCatalog, TypeListsEndAsCataloguedAndNameOnlyFilledParameterLists) {
    EffectTypeListView reverb = effectTypes(EffectTypeList::Reverb);
    EffectTypeListView chorus = effectTypes(EffectTypeList::Chorus);
    EffectTypeListView variation = effectTypes(EffectTypeList::Variation);
    EXPECT_EQ(reverb.count, 35);
    EXPECT_EQ(chorus.count, 27);
    ASSERT_EQ(variation.count, 186);
    const EffectTypeRecord& marker = variation.records[185];
    EXPECT_EQ(marker.msb, 0x80);
    EXPECT_EQ(marker.lsb, 0x80);
    EXPECT_STREQ(marker.name, "End of List");
    EXPECT_EQ(marker.parameterList, -1);

    std::set<int32_t> named;
    for (EffectTypeListView view : {reverb, chorus, variation}) {
        for (int32_t i = 0; i < view.count; ++i) {
            const EffectTypeRecord& r = view.records[i];
            if (r.msb == 0x80) continue;
            EXPECT_NE(parameterList(r.parameterList), nullptr) << r.name;
            if (i > 0) {
                EXPECT_GE(r.msb, view.records[i - 1].msb) << r.name;
            }
            named.insert(r.parameterList);
        }
    }
    EXPECT_EQ(named.count(2), 0u);  // list 2 is filled but named by no type
    EXPECT_NE(parameterList(2), nullptr);
    for (int32_t empty : {-1, 0, 75, 100, 103, 144, 146})
        EXPECT_EQ(parameterList(empty), nullptr) << empty;
}

TEST(XgEffectCatalog, ParameterListsKeepTheirNamesAndTables) {
    struct Case {
        int32_t list, parameter;
        const char* name;
        int32_t table;
    } cases[] = {
        {1, 1, "Reverb Time", 4},
        {1, 6, "", 0},  // a gap
        {1, 15, "Feedback Level", 16},
        {3, 1, "Lch Delay", 50},
        {9, 7, "Heigt", 11},
        {48, 7, "Bit Assing", 18},
        {54, 16, "Speed Control", 54},
        {71, 5, "Noice Mod Depth", 18},
        {101, 12, "Densitiy", 0},
        {145, 14, "EQ High Gain", 30},
        {145, 16, "", 0},
    };
    for (const Case& c : cases) {
        const EffectParameterList* list = parameterList(c.list);
        ASSERT_NE(list, nullptr) << c.list;
        EXPECT_STREQ(list->entries[c.parameter - 1].name, c.name) << c.list << "/" << c.parameter;
        EXPECT_EQ(list->entries[c.parameter - 1].valueTable, c.table) << c.list << "/" << c.parameter;
    }
    for (int32_t silent : {73, 74})
        for (const EffectParameterEntry& entry : parameterList(silent)->entries) EXPECT_STREQ(entry.name, "");
}

TEST(XgEffectCatalog, ValueTablesReadWithADecimalComma) {
    struct Case {
        int32_t table, index;
        const char* text;
    } cases[] = {
        {0, 0, "0"}, {0, 200, "200"},
        {1, 0, "0"}, {1, 1, "0,04"}, {1, 2, "0,08"}, {1, 3, "0,13"}, {1, 24, "1,01"}, {1, 101, "10,1"},
        {1, 125, "34,3"}, {1, 126, "37"}, {1, 127, "39,7"},
        {2, 0, "0.0"}, {2, 100, "10.0"}, {2, 101, "11.1"}, {2, 127, "50.0"},
        {3, 0, "Thru"}, {3, 34, "1,0kHz"}, {3, 60, "Thru"},
        {4, 0, "0,3"}, {4, 69, "30"},
        {5, 0, "0,1ms"}, {5, 1, "1,7ms"}, {5, 2, "3,2ms"}, {5, 3, "4,8ms"}, {5, 64, "100,8ms"}, {5, 127, "200,0ms"},
        {6, 44, "7.0"},
        {7, 0, "0,1ms"}, {7, 1, "3,2ms"}, {7, 2, "6,4ms"}, {7, 3, "9,5ms"}, {7, 127, "400,0ms"},
        {11, 0, "0,5"}, {11, 1, "0,8"}, {11, 2, "1,0"}, {11, 3, "1,3"}, {11, 104, "30,2"},
        {12, 0, ""}, {12, 51, ""}, {12, 52, "10"}, {12, 67, "680"},
        {13, 0, "44,1k"}, {13, 1, "22,1k"}, {13, 2, "14,7k"}, {13, 3, "11k"}, {13, 4, "8,8k"}, {13, 21, "2k"},
        {13, 22, "1,92k"}, {13, 43, "1k"}, {13, 44, "980"}, {13, 45, "959"}, {13, 127, "345"},
        {14, 0, "64th/3"}, {14, 16, "2nd."}, {14, 17, "4thX4"}, {14, 77, "4thX64"},
        {15, 0, "-----"}, {15, 1, "D63>W"}, {15, 63, "D1>W"}, {15, 64, "D=W"}, {15, 65, "D<W1"}, {15, 127, "D<W63"},
        {16, 0, "0"}, {16, 1, "-63"}, {16, 64, "0"}, {16, 65, "+1"}, {17, 127, "+63"},
        {18, 127, "127"}, {19, 0, "0"},
        {20, 0, "0,3"}, {20, 7, "9,0"}, {20, 8, "10"}, {20, 9, "12"}, {20, 127, "227"},
        {21, 0, "2,6"}, {21, 1, "3,0"}, {21, 2, "3,4"}, {21, 14, "8,6"}, {21, 15, "13,0"}, {21, 127, "2171,4"},
        {22, 0, "0,7"}, {22, 1, "1,3"}, {22, 2, "2,0"}, {22, 98, "1000,7"}, {22, 127, "5002,6"},
        {23, 0, "0,1"}, {23, 1, "0,1"}, {23, 2, "0,1"}, {23, 3, "0,2"}, {23, 139, "36,2"},
        {24, 0, "-180"}, {24, 8, "0"}, {24, 16, "180"},
        {25, 0, "0"}, {25, 1, "E63>R"}, {25, 64, "E=R"}, {25, 127, "E<R63"},
        {26, 10, "1,0"},
        {27, 0, "0"}, {27, 1, "0,1"}, {27, 2, "25,8"}, {27, 3, "38,7"}, {27, 10, "129"}, {27, 127, "1638,3"},
        {28, 0, "0"}, {28, 1, "0,1"}, {28, 127, "0,127"},
        {29, 0, "0"}, {29, 1, "-63ms"}, {29, 64, "0ms"}, {29, 127, "+63ms"},
        {30, 0, "-64dB"}, {30, 64, "0dB"}, {30, 127, "63dB"},
        {31, 0, "0,0"}, {31, 15, "1,5"}, {31, 120, "12,0"},
        {33, 2, "L&R"},
        {34, 3, ""}, {34, 4, "-180"}, {34, 64, "0"}, {34, 65, "+3"}, {34, 124, "+180"},
        {35, 6, "British"}, {36, 0, "L<->R"},
        {41, 78, ""}, {41, 79, "-48dB"}, {41, 127, "0dB"},
        {42, 0, "0"}, {42, 1, "+3"}, {42, 60, "+180"}, {44, 60, "+180"},
        {43, 1, "L63>H"}, {43, 64, "L=H"}, {43, 127, "L<H63"},
        {45, 0, "0"}, {45, 1, "-63cent"}, {45, 64, "0cent"}, {45, 127, "+63cent"},
        {46, 1, "invers"},
        {48, 0, "-6dB"}, {48, 42, "36dB"},
        {50, 0, ""},
        {52, 0, "-64"}, {52, 127, "63"}, {55, 0, "-64"}, {55, 65, "1"},
        {56, 0, "0"}, {56, 1, "63"}, {56, 63, "1"}, {56, 64, "0"}, {56, 127, "63"},
        {57, 69, "30"},
        {58, 0, "0,1"}, {58, 1, "1,7"}, {58, 64, "100,8"}, {58, 127, "200,0"},
        {60, 0, "-100"}, {60, 100, "0"}, {60, 101, "+1"}, {60, 200, "+100"},
        {61, 12, "Basic"}, {62, 0, "LPF 12dB"}, {65, 9, "J"},
    };
    for (const Case& c : cases) EXPECT_EQ(valueDisplayText(c.table, c.index), c.text) << c.table << "/" << c.index;

    struct Count {
        int32_t table, count;
    } counts[] = {{0, 201}, {1, 128}, {3, 61}, {4, 70}, {11, 105}, {12, 68}, {14, 78}, {23, 140},
                  {34, 125}, {41, 128}, {48, 43}, {50, 1}, {60, 201}, {65, 10}, {66, 0}, {-1, 0}};
    for (const Count& c : counts) EXPECT_EQ(valueDisplayCount(c.table), c.count) << c.table;
    EXPECT_EQ(valueDisplayText(4, 70), "");  // past the end
    EXPECT_EQ(valueDisplayText(66, 0), "");
}

TEST(XgEffectCatalog, NumericTablesRiseMonotonically) {
    // A rule that goes backwards somewhere shows a slider moving the wrong way.
    auto number = [](const std::string& text) {
        std::string plain;
        for (char c : text)
            if ((c >= '0' && c <= '9') || c == ',') plain += c == ',' ? '.' : c;
        return std::stod(plain);
    };
    for (int32_t table : {1, 5, 7, 11, 20, 21, 22, 23, 27, 58}) {
        double previous = -1;
        for (int32_t i = 0; i < valueDisplayCount(table); ++i) {
            double value = number(valueDisplayText(table, i));
            EXPECT_GE(value, previous) << table << "/" << i;
            previous = value;
        }
    }
    double previous = 1e9;
    for (int32_t i = 0; i < 128; ++i) {
        std::string text = valueDisplayText(13, i);
        double hz = number(text) * (text.back() == 'k' ? 1000 : 1);
        EXPECT_LE(hz, previous) << i;
        previous = hz;
    }
}

TEST(XgEffectCatalog, MapEffectParameterFollowsTheAddressMap) {
    struct Case {
        uint32_t high, low, msb, lsb;
        bool mapped;
        int32_t parameter, value;
    } cases[] = {
        {2, 2, 0x45, 0, true, 1, 0x45},     // reverb parameter 1
        {2, 11, 7, 0, true, 10, 7},
        {2, 21, 9, 3, true, 16, 9},         // reverb parameter 16: one byte
        {2, 34, 1, 0, true, 1, 1},          // chorus
        {2, 53, 1, 0, true, 16, 1},
        {2, 66, 1, 5, true, 1, 133},
        {2, 70, 1, 5, true, 3, 133},        // variation: msb * 128 + lsb
        {2, 84, 0, 2, true, 10, 2},
        {2, 112, 4, 9, true, 11, 4},
        {2, 117, 4, 9, true, 16, 4},
        {3, 2, 8, 1, true, 1, 8},           // insertion
        {3, 37, 8, 1, true, 16, 8},
        {3, 48, 2, 3, true, 1, 259},
        {3, 66, 2, 3, true, 10, 259},
        {2, 12, 1, 1, false, -7, -7},       // reverb return
        {2, 67, 1, 1, false, -7, -7},       // odd variation address
        {2, 86, 1, 1, false, -7, -7},
        {3, 12, 1, 1, false, -7, -7},       // insertion part
        {3, 49, 1, 1, false, -7, -7},
        {3, 68, 1, 1, false, -7, -7},
        {1, 2, 1, 1, false, -7, -7},
    };
    for (const Case& c : cases) {
        int32_t parameter = -7, value = -7;
        bool mapped = mapEffectParameter(c.high, c.low, c.msb, c.lsb, parameter, value);
        EXPECT_EQ(mapped, c.mapped) << c.high << "/" << c.low;
        EXPECT_EQ(parameter, c.parameter) << c.high << "/" << c.low;
        EXPECT_EQ(value, c.value) << c.high << "/" << c.low;
    }
}

TEST(XgEffectCatalog, DescribesParametersByNameAndValueTable) {
    const std::string raw = "<raw>";
    struct Case {
        int32_t list, parameter, value;
        EffectBlockKind kind;
        const char* text;
    } cases[] = {
        {101, 1, 69, EffectBlockKind::Reverb, "Reverb Time 30"},
        {101, 1, 70, EffectBlockKind::Reverb, "Reverb Time<raw>"},  // past the 70 entries
        {101, 13, 64, EffectBlockKind::Reverb, "Er/Rev Balance E=R"},
        {101, 6, 1, EffectBlockKind::Reverb, "<raw>"},              // no such parameter
        {73, 1, 0, EffectBlockKind::Reverb, "<raw>"},               // "No Effect"
        {-1, 1, 0, EffectBlockKind::Chorus, "<raw>"},
        {146, 1, 0, EffectBlockKind::Chorus, "<raw>"},
        {75, 1, 0, EffectBlockKind::Chorus, "<raw>"},               // empty slot
        {101, 0, 0, EffectBlockKind::Reverb, "<raw>"},
        {101, 17, 0, EffectBlockKind::Reverb, "<raw>"},
        {3, 1, 123, EffectBlockKind::Reverb, "Lch Delay 12.300000 ms"},
        {3, 1, 123, EffectBlockKind::Chorus, "Lch Delay 12.300000 ms"},
        {3, 1, 123, EffectBlockKind::VariationInsertion, "Lch Delay 12.3ms"},
        {3, 1, 5, EffectBlockKind::VariationInsertion, "Lch Delay  0.5ms"},
        {3, 1, 16383, EffectBlockKind::VariationInsertion, "Lch Delay 1638.3ms"},
        {48, 8, 1, EffectBlockKind::VariationInsertion, "Emphasis  0.1ms"},  // table 51 is a time too
        {13, 10, 1, EffectBlockKind::VariationInsertion, "Dry/Wet D63>W"},
        {13, 10, 300, EffectBlockKind::VariationInsertion, "Dry/Wet<raw>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeEffectParameter(c.list, c.parameter, c.value, raw, c.kind), c.text)
            << c.list << "/" << c.parameter << "/" << c.value;
}

}  // namespace
}  // namespace seqlens
