// The parameter lists of the built-in catalogue: for each filled list number
// the name of every parameter and the value display table of its value.
// Several effect types share one list; list 2 is named by no type.
#include <array>
#include <initializer_list>

#include "refdata/xg_effect_catalog.h"

namespace seqlens {
namespace {

// A named parameter: its position (1 to 16), name and value display table.
struct NamedParameter {
    int32_t position;
    const char* name;
    int32_t valueTable;
};

constexpr EffectParameterList listOf(std::initializer_list<NamedParameter> named) {
    EffectParameterList list;
    for (EffectParameterEntry& entry : list.entries) entry = {"", 0};
    for (const NamedParameter& p : named) list.entries[p.position - 1] = {p.name, p.valueTable};
    return list;
}

struct FilledList {
    int32_t number;
    EffectParameterList list;
};

// Columns: list number, then position, name and value table of each named
// parameter; positions not named have an empty name and table 0.
constexpr FilledList kFilledLists[] = {
    {1, listOf({
        {1, "Reverb Time", 4}, {2, "Diffusion", 0}, {3, "Initial Delay", 5}, {4, "HPF Cutoff", 3},
        {5, "LPF Cutoff", 3}, {10, "Dry/Wet", 15}, {11, "Rev Delay", 5}, {12, "Densitiy", 0},
        {13, "Er/Rev Balance", 25}, {14, "High Damp", 26}, {15, "Feedback Level", 16}})},
    {2, listOf({
        {1, "Reverb Time", 4}, {2, "Diffusion", 0}, {3, "Initial Delay", 5}, {4, "HPF Cutoff", 3},
        {5, "LPF Cutoff", 3}, {10, "Dry/Wet", 15}, {14, "High Damp", 26}})},
    {3, listOf({
        {1, "Lch Delay", 50}, {2, "Rch Delay", 50}, {3, "Cch Delay", 50}, {4, "Feedback Delay", 50},
        {5, "Feedback Level", 16}, {6, "Cch Level", 18}, {7, "High Damp", 26}, {10, "Dry/Wet", 15},
        {13, "EQ Low Frequency", 3}, {14, "EQ Low Gain", 30}, {15, "EQ High Frequency", 3}, {16, "EQ High Gain", 30}})},
    {4, listOf({
        {1, "Lch Delay", 50}, {2, "Rch Delay", 50}, {3, "Feedback Delay 1", 50}, {4, "Feedback Delay 2", 50},
        {5, "Feedback Level", 16}, {6, "High Damp", 26}, {10, "Dry/Wet", 15}, {13, "EQ Low Frequency", 3},
        {14, "EQ Low Gain", 30}, {15, "EQ High Frequency", 3}, {16, "EQ High Gain", 30}})},
    {5, listOf({
        {1, "Lch Delay 1", 50}, {2, "Lch Feedback Level", 16}, {3, "Rch Delay 1", 50}, {4, "Rch Feedback Level", 16},
        {5, "High Damp", 26}, {6, "Lch Delay 2", 50}, {7, "Rch Delay 2", 50}, {8, "Delay 2 Level", 0},
        {10, "Dry/Wet", 15}, {13, "EQ Low Frequency", 3}, {14, "EQ Low Gain", 30}, {15, "EQ High Frequency", 3},
        {16, "EQ High Gain", 30}})},
    {6, listOf({
        {1, "L -> R Delay", 50}, {2, "R -> L Delay", 50}, {3, "Feedback Level", 16}, {4, "Input Select", 33},
        {5, "High Damp", 26}, {10, "Dry/Wet", 15}, {13, "EQ Low Frequency", 3}, {14, "EQ Low Gain", 30},
        {15, "EQ High Frequency", 3}, {16, "EQ High Gain", 30}})},
    {7, listOf({
        {1, "Type", 37}, {2, "Room Size", 6}, {3, "Diffusion", 0}, {4, "Initial Delay", 5},
        {5, "Feedback Level", 16}, {6, "HPF Cutoff", 3}, {7, "LPF Cutoff", 3}, {10, "Dry/Wet", 15},
        {11, "Liveness", 18}, {12, "Densitiy", 18}, {13, "High Damp", 26}})},
    {8, listOf({
        {1, "Type", 38}, {2, "Room Size", 6}, {3, "Diffusion", 0}, {4, "Initial Delay", 5},
        {5, "Feedback Level", 16}, {6, "HPF Cutoff", 3}, {7, "LPF Cutoff", 3}, {10, "Dry/Wet", 15},
        {11, "Liveness", 18}, {12, "Densitiy", 18}, {13, "High Damp", 26}})},
    {9, listOf({
        {1, "Reverb Time", 4}, {2, "Diffusion", 0}, {3, "Initial Delay", 5}, {4, "HPF Cutoff", 3},
        {5, "LPF Cutoff", 3}, {6, "Width", 11}, {7, "Heigt", 11}, {8, "Depth", 11}, {9, "Wall Very", 0},
        {10, "Dry/Wet", 15}, {11, "Rev Delay", 5}, {12, "Densitiy", 0}, {13, "Er/Rev Balance", 25},
        {14, "High Damp", 26}, {15, "Feedback Level", 16}})},
    {10, listOf({
        {1, "Delay Time", 7}, {2, "Feedback Level", 16}, {3, "HPF Cutoff", 3}, {4, "LPF Cutoff", 3},
        {10, "Dry/Wet", 15}, {11, "Densitiy", 18}})},
    {11, listOf({
        {1, "Delay Time", 14}, {2, "Feedback Level", 16}, {3, "Feedback High Damp", 26}, {4, "L/R Diffusion", 29},
        {5, "Lag", 29}, {10, "Dry/Wet", 15}, {13, "EQ Low Frequency", 3}, {14, "EQ Low Gain", 30},
        {15, "EQ High Frequency", 3}, {16, "EQ High Gain", 30}})},
    {12, listOf({
        {1, "Delay Time L>R", 14}, {2, "Delay Time R>L", 14}, {3, "Feedback Level", 16}, {4, "Input Select", 33},
        {5, "Feedback High Damp", 26}, {6, "Lag", 29}, {10, "Dry/Wet", 15}, {13, "EQ Low Frequency", 3},
        {14, "EQ Low Gain", 30}, {15, "EQ High Frequency", 3}, {16, "EQ High Gain", 30}})},
    {13, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {3, "Feedback Level", 17}, {4, "Delay Offset", 2},
        {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30},
        {10, "Dry/Wet", 15}, {11, "EQ Mid Frequency", 3}, {12, "EQ Mid Gain", 30}, {13, "EQ Mid Width", 31},
        {15, "Input Mode", 32}})},
    {14, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {3, "Feedback Level", 17}, {4, "Delay Offset", 2},
        {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30},
        {10, "Dry/Wet", 15}, {11, "EQ Mid Frequency", 3}, {12, "EQ Mid Gain", 30}, {13, "EQ Mid Width", 31},
        {14, "LFO Phase Difference", 34}})},
    {15, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {3, "Delay Offset", 2}, {6, "EQ Low Frequency", 3},
        {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30}, {10, "Dry/Wet", 15},
        {11, "EQ Mid Frequency", 3}, {12, "EQ Mid Gain", 30}, {13, "EQ Mid Width", 31}})},
    {16, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30},
        {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30}, {10, "Dry/Wet", 15}, {11, "EQ Mid Frequency", 3},
        {12, "EQ Mid Gain", 30}, {13, "EQ Mid Width", 31}})},
    {17, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30},
        {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30}, {10, "Dry/Wet", 15}, {14, "Drive", 18},
        {15, "LPF Cuttoff", 3}, {16, "Output Level", 18}})},
    {18, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {3, "AMP Type", 35}, {6, "EQ Low Frequency", 3},
        {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30}, {10, "Dry/Wet", 15},
        {14, "Drive", 18}, {15, "LPF Cuttoff", 3}, {16, "Output Level", 18}})},
    {19, listOf({
        {1, "LFO Frequency", 1}, {2, "AM Depth", 18}, {3, "PM Depth", 18}, {6, "EQ Low Frequency", 3},
        {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30}, {11, "EQ Mid Frequency", 3},
        {12, "EQ Mid Gain", 30}, {13, "EQ Mid Width", 31}, {14, "LFO Phase Difference", 34}, {15, "Input Mode", 32}})},
    {20, listOf({
        {1, "LFO Frequency", 1}, {2, "L/R Depth", 18}, {3, "F/R Depth", 18}, {4, "PAN Direction", 36},
        {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30},
        {11, "EQ Mid Frequency", 3}, {12, "EQ Mid Gain", 30}, {13, "EQ Mid Width", 31}})},
    {21, listOf({
        {1, "LFO Frequency", 1}, {2, "L/R Depth", 18}, {3, "F/R Depth", 18}, {4, "PAN Direction", 36},
        {5, "LFO Wave", 18}, {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3},
        {9, "EQ High Gain", 30}, {11, "EQ Mid Frequency", 3}, {12, "EQ Mid Gain", 30}, {13, "EQ Mid Width", 31},
        {15, "Input Mode", 32}})},
    {22, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {3, "Phase Shift Offset", 18}, {4, "Feedback Level", 16},
        {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30},
        {10, "Dry/Wet", 15}, {11, "Stage", 18}, {12, "Diffusion", 32}})},
    {23, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {3, "Phase Shift Offset", 19}, {4, "Feedback Level", 16},
        {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30},
        {10, "Dry/Wet", 15}, {11, "Stage", 18}, {13, "LFO Phase Difference", 34}})},
    {24, listOf({
        {1, "Drive", 0}, {2, "EQ Low Frequency", 3}, {3, "EQ Low Gain", 30}, {4, "LPF Cutoff", 3},
        {5, "Output Level", 18}, {7, "EQ Mid Frequency", 3}, {8, "EQ Mid Gain", 30}, {9, "EQ Mid Width", 31},
        {10, "Dry/Wet", 15}, {11, "Edge(Clip Curve)", 0}})},
    {25, listOf({
        {1, "Drive", 18}, {2, "EQ Low Frequency", 3}, {3, "EQ Low Gain", 30}, {4, "LPF Cutoff", 3},
        {5, "Output Level", 18}, {7, "EQ Mid Frequency", 3}, {8, "EQ Mid Gain", 30}, {9, "EQ Mid Width", 31},
        {10, "Dry/Wet", 15}, {11, "Edge(Clip Curve)", 18}, {12, "Attack", 8}, {13, "Release", 9},
        {14, "Threshold", 41}, {15, "Ratio", 10}})},
    {26, listOf({
        {1, "Drive", 18}, {2, "EQ Low Frequency", 3}, {3, "EQ Low Gain", 30}, {4, "LPF Cutoff", 3},
        {5, "Output Level", 18}, {7, "EQ Mid Frequency", 3}, {8, "EQ Mid Gain", 30}, {9, "EQ Mid Width", 31},
        {10, "Dry/Wet", 15}, {11, "Edge(Clip Curve)", 18}})},
    {27, listOf({
        {1, "Drive", 18}, {2, "AMP Type", 35}, {3, "LPF Cutoff", 3}, {4, "Output Level", 18}, {10, "Dry/Wet", 15},
        {11, "Edge(Clip Curve)", 18}})},
    {28, listOf({
        {1, "Drive", 18}, {2, "AMP Type", 35}, {3, "LPF Cutoff", 3}, {4, "Output Level", 18}, {10, "Dry/Wet", 15}})},
    {29, listOf({
        {1, "Drive", 18}, {2, "AMP Type", 35}, {3, "LPF Cutoff", 3}, {4, "Output Level", 18}, {10, "Dry/Wet", 15},
        {11, "Edge(Clip Curve)", 18}})},
    {30, listOf({
        {1, "EQ Low Gain", 30}, {2, "EQ Mid Frequency", 3}, {3, "EQ Mid Gain", 30}, {4, "EQ Mid Width", 31},
        {5, "EQ High Gain", 30}, {6, "EQ Low Frequency", 3}, {7, "EQ High Frequency", 3}, {15, "Input Mode", 32}})},
    {31, listOf({
        {1, "EQ Low Frequency", 3}, {2, "EQ Low Gain", 30}, {3, "EQ High Frequency", 3}, {4, "EQ High Gain", 30}})},
    {32, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {3, "Cuttoff Offset", 18}, {4, "Resonance", 31},
        {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30},
        {10, "Dry/Wet", 15}, {11, "Drive", 18}})},
    {33, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {3, "Cuttoff Offset", 18}, {4, "Resonance", 31},
        {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30},
        {10, "Dry/Wet", 15}, {11, "Drive", 18}, {12, "EQ Low Gain (dist)", 30}, {13, "EQ Mid Gain (dist)", 30},
        {14, "LPF Cutoff", 3}, {15, "Output Level", 18}})},
    {34, listOf({
        {1, "Pitch", 16}, {2, "Initial Delay", 7}, {3, "Fine 1", 16}, {4, "Fine 2", 16}, {5, "Feedback Level", 16},
        {10, "Dry/Wet", 15}, {11, "Pan 1", 42}, {12, "Output Level 1", 18}, {13, "Pan 2", 42},
        {14, "Output Level 2", 18}})},
    {35, listOf({
        {1, "Pitch", 16}, {2, "Initial Delay", 7}, {3, "Fine 1", 16}, {4, "Fine 2", 16}, {5, "Feedback Level", 16},
        {10, "Dry/Wet", 15}, {11, "Pan 1", 42}, {12, "Output Level 1", 18}, {13, "Pan 2", 42},
        {14, "Output Level 2", 18}})},
    {36, listOf({
        {1, "HPF Cutoff", 3}, {2, "Drive", 18}, {3, "Mix Level", 18}})},
    {37, listOf({
        {1, "Sensitive", 18}, {2, "Cutoff Frequency Offset", 18}, {3, "Resonance", 31}, {6, "EQ Low Frequency", 3},
        {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30}, {10, "Dry/Wet", 15},
        {11, "Drive", 18}})},
    {38, listOf({
        {1, "Sensitive", 18}, {2, "Cutoff Frequency Offset", 18}, {3, "Resonance", 31}, {6, "EQ Low Frequency", 3},
        {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30}, {10, "Dry/Wet", 15},
        {11, "Drive", 18}, {12, "EQ Low Gain (dist)", 30}, {13, "EQ Mid Gain (dist)", 30}, {14, "LPF Cutoff", 3},
        {15, "Output Level", 18}, {16, "Release", 12}})},
    {39, listOf({
        {1, "Attack", 8}, {2, "Release", 9}, {3, "Threshold", 41}, {4, "Ratio", 10}, {5, "Output Level", 18}})},
    {40, listOf({
        {1, "Attack", 8}, {2, "Release", 9}, {3, "Threshold", 41}, {4, "Output Level", 18}})},
    {41, listOf({
        {11, "Low Adjust", 18}, {12, "High Adjust", 18}})},
    {42, listOf({
        {1, "Rotor Speed", 1}, {2, "Drive Low", 18}, {3, "Drive High", 18}, {4, "Low / High", 43},
        {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30},
        {11, "Crossover Frequency", 3}, {12, "Mic L-R Anlage", 44}})},
    {43, listOf({
        {1, "Rotor Speed", 1}, {2, "Drive Low", 18}, {3, "Drive High", 18}, {4, "Low / High Balance", 43},
        {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30},
        {11, "Crossover Frequency", 3}, {12, "Mic L-R Anlage", 44}, {14, "Drive", 18}, {15, "LPF Cutoff", 3},
        {16, "Output Level", 18}})},
    {44, listOf({
        {1, "Rotor Speed", 1}, {2, "Drive Low", 18}, {3, "Drive High", 18}, {4, "Low / High Balance", 43},
        {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30},
        {11, "Crossover Frequency", 3}, {12, "Mic L-R Anlage", 44}, {13, "AMP Type", 35}, {14, "Drive", 18},
        {15, "LPF Cutoff", 3}, {16, "Output Level", 18}})},
    {45, listOf({
        {1, "Detune", 45}, {2, "Lch Init Delay", 2}, {3, "Rch Init Delay", 2}, {10, "Dry/Wet", 15},
        {11, "EQ Low Frequency", 3}, {12, "EQ Low Gain", 30}, {13, "EQ High Frequency", 3}, {14, "EQ High Gain", 30}})},
    {46, listOf({
        {1, "Delay Time", 2}, {2, "Output Phase", 46}, {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30},
        {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30}, {10, "Dry/Wet", 15}})},
    {47, listOf({
        {1, "Vowel", 47}, {2, "Move Speed", 18}, {3, "Drive", 18}, {4, "Output Level", 18}})},
    {48, listOf({
        {1, "Sampling Freq Control", 13}, {2, "Word Length", 18}, {3, "Output Gain", 48}, {4, "LPF Cutoff", 3},
        {5, "Filter Type", 49}, {6, "LPF Resonance", 31}, {7, "Bit Assing", 18}, {8, "Emphasis", 51},
        {10, "Dry/Wet", 15}, {15, "Input Mode", 32}})},
    {49, listOf({
        {1, "Lch Delay Time", 50}, {2, "Rch Delay Time", 50}, {3, "Delay Feedback Time", 50},
        {4, "Delay Feedback Level", 16}, {5, "Delay Mix", 18}, {6, "Dist Drive", 18}, {7, "Dist Output Level", 18},
        {8, "Dist EQ Low Gain", 16}, {9, "Dist EQ Mid Gain", 16}, {10, "Dry/Wet", 15}})},
    {50, listOf({
        {1, "Delay Time", 50}, {2, "Delay Feedback Level", 16}, {3, "Delay Mix", 18}, {4, "Dist Drive", 18},
        {5, "Dist Output Level", 18}, {6, "Dist EQ Low Gain", 16}, {7, "Dist EQ Mid Gain", 16}, {10, "Dry/Wet", 15},
        {11, "Comp, Attack", 8}, {12, "Comp, Release", 9}, {13, "Comp, Threshold", 41}, {14, "Comp, Ratio", 10}})},
    {51, listOf({
        {1, "Delay Time", 50}, {2, "Delay Feedback Level", 16}, {3, "Delay Mix", 18}, {4, "Dist Drive", 18},
        {5, "Dist Output Level", 18}, {6, "Dist EQ Low Gain", 16}, {7, "Dist EQ Mid Gain", 16}, {10, "Dry/Wet", 15},
        {11, "Wah Sensitive", 18}, {12, "Wah Cutoff Freq Offset", 18}, {13, "Wah Resonance", 31},
        {14, "Wah Release", 12}})},
    {52, listOf({
        {1, "Overdrive", 18}, {2, "Device", 52}, {3, "Speaker", 53}, {4, "Presence", 18}, {5, "Output Level", 18},
        {10, "Dry/Wet", 15}})},
    {53, listOf({
        {1, "Overdrive", 18}, {2, "Device", 52}, {3, "Speaker", 53}, {4, "Presence", 18}, {5, "Output Level", 18},
        {6, "Delay Time L", 50}, {7, "Delay Time R", 50}, {8, "Delay Feedback Time", 50},
        {9, "Delay Feedback Level", 16}, {10, "Dry/Wet", 15}, {11, "Delay Mix", 18}})},
    {54, listOf({
        {1, "Rotor Speed Slow", 1}, {2, "Horn Speed Slow", 1}, {3, "Rotor Speed Fast", 1}, {4, "Horn Speed Fast", 1},
        {5, "Slow-Fast Time of R", 18}, {6, "Slow-Fast Time of H", 18}, {7, "Drive Low", 18}, {8, "Drive High", 18},
        {9, "Low / High Balance", 43}, {11, "EQ Low Frequency", 3}, {12, "EQ Low Gain", 30},
        {13, "EQ High Frequency", 3}, {14, "EQ High Gain", 30}, {15, "Mic L-R Anlage", 44},
        {16, "Speed Control", 54}})},
    {55, listOf({
        {1, "Delay Time", 14}, {2, "Delay Feedback Level", 18}, {3, "Delay Mix", 18}, {4, "Dist Drive", 18},
        {5, "Dist Output Level", 18}, {6, "Dist EQ Low Gain", 16}, {7, "Dist EQ High Gain", 16},
        {8, "L/R Diffusion", 29}, {9, "Lag", 29}, {10, "Dry/Wet", 15}})},
    {56, listOf({
        {1, "Delay Time", 14}, {2, "Delay Feedback Level", 16}, {3, "Delay Mix", 18}, {4, "Dist Drive", 18},
        {5, "Dist Output Level", 18}, {6, "Dist EQ Low Gain", 16}, {7, "Dist EQ High Gain", 16},
        {8, "L/R Diffusion", 29}, {9, "Lag", 29}, {10, "Dry/Wet", 15}, {11, "Comp, Attack", 8},
        {12, "Comp, Release", 9}, {13, "Comp, Threshold", 41}, {14, "Comp, Ratio", 10}})},
    {57, listOf({
        {1, "Delay Time", 14}, {2, "Delay Feedback Level", 16}, {3, "Delay Mix", 18}, {4, "Dist Drive", 18},
        {5, "Dist Output Level", 18}, {6, "Dist EQ Low Gain", 16}, {7, "Dist EQ High Gain", 16},
        {8, "L/R Diffusion", 29}, {9, "Lag", 29}, {10, "Dry/Wet", 15}, {11, "Wah Sensitive", 18},
        {12, "Wah Cutoff Freq Offset", 18}, {13, "Wah Resonance", 31}, {14, "Wah Release", 12}})},
    {58, listOf({
        {1, "Overdrive", 18}, {2, "Device", 52}, {3, "Speaker", 53}, {4, "Presence", 18}, {5, "Output Level", 18},
        {6, "Delay Time", 14}, {7, "Delay Feedback Level", 16}, {8, "L/R Diffusion", 29}, {9, "Lag", 29},
        {10, "Dry/Wet", 15}, {11, "Delay Mix", 18}})},
    {59, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {3, "LFO Wave", 59}, {4, "Delay Offset", 23},
        {5, "Feedback Level", 60}, {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3},
        {9, "EQ High Gain", 30}, {10, "Dry/Wet", 15}, {11, "EQ Mid Frequency", 3}, {12, "EQ Mid Gain", 30},
        {13, "EQ Mid Width", 31}, {14, "Modulation Phase", 24}, {15, "Feedback High Damp", 26},
        {16, "Analog Feel", 18}})},
    {60, listOf({
        {1, "Type", 61}, {2, "Threshold Offset", 16}, {3, "Low Gain Offset", 16}, {4, "Mid Gain Offset", 16},
        {5, "High Gain Offset", 16}})},
    {61, listOf({
        {1, "LFO Frequency", 14}, {2, "LFO Depth", 19}, {3, "Feedback Level", 17}, {4, "Delay Offset", 2},
        {5, "LFO Phase Reset", 35}, {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3},
        {9, "EQ High Gain", 30}, {10, "Dry/Wet", 15}, {11, "EQ Mid Frequency", 3}, {12, "EQ Mid Gain", 30},
        {13, "EQ Mid Width", 31}, {14, "LFO Phase Difference", 34}})},
    {62, listOf({
        {1, "LFO Frequency", 14}, {2, "LFO Depth", 19}, {3, "Phase Shift Offset", 19}, {4, "Feedback Level", 16},
        {5, "LFO Phase Reset", 35}, {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3},
        {9, "EQ High Gain", 30}, {10, "Dry/Wet", 15}, {11, "Stage", 18}, {13, "LFO Phase Difference", 34}})},
    {63, listOf({
        {1, "Filter Type", 62}, {2, "Sensitivity", 18}, {3, "Dyna Level Offset", 18}, {4, "Resonance", 18},
        {5, "Attack Time", 20}, {6, "Release Time", 21}, {7, "Release Curve", 18}, {8, "Direction", 63},
        {9, "Dyna Threshold Level", 18}, {10, "Dry/Wet", 15}, {13, "EQ Low Frequency", 3}, {14, "EQ Low Gain", 30},
        {15, "EQ High Frequency", 3}, {16, "EQ High Gain", 30}})},
    {64, listOf({
        {1, "Sensitivity", 18}, {2, "Delay Time Offset", 18}, {3, "Feedback Level", 17}, {4, "Attack Time", 20},
        {5, "Release Time", 21}, {6, "Release Curve", 18}, {7, "Direction", 63}, {8, "Dyna Threshold Level", 18},
        {9, "Dyna Level Offset", 18}, {10, "Dry/Wet", 15}, {13, "EQ Low Frequency", 3}, {14, "EQ Low Gain", 30},
        {15, "EQ High Frequency", 3}, {16, "EQ High Gain", 30}})},
    {65, listOf({
        {1, "Sensitivity", 18}, {2, "Dyna Level Offset", 18}, {3, "Feedback Level", 16}, {4, "Attack Time", 20},
        {5, "Release Time", 21}, {6, "Release Curve", 18}, {7, "Direction", 63}, {8, "Dyna Threshold Level", 18},
        {10, "Dry/Wet", 15}, {11, "Stage", 18}, {13, "EQ Low Frequency", 3}, {14, "EQ Low Gain", 30},
        {15, "EQ High Frequency", 3}, {16, "EQ High Gain", 30}})},
    {66, listOf({
        {1, "Sensitivity", 18}, {2, "HPF Cutoff", 3}, {3, "LPF Cutoff", 3}, {4, "Attack Time", 20},
        {5, "Release Time", 21}, {6, "Release Curve", 18}, {7, "Direction", 63}, {8, "Dyna Threshold Level", 18},
        {9, "Dyna Level Offset", 18}, {10, "Dry/Wet", 15}, {13, "EQ Low Frequency", 3}, {14, "EQ Low Gain", 30},
        {15, "EQ High Frequency", 3}, {16, "EQ High Gain", 30}})},
    {67, listOf({
        {1, "Carrier Freq Course", 22}, {2, "Carrier Freq Fine", 18}, {3, "LFO Wave", 64}, {4, "LFO Depth", 19},
        {5, "LFO Frequency", 1}, {6, "HPF Cutoff", 3}, {7, "LPF Cutoff", 3}, {10, "Dry/Wet", 15},
        {13, "EQ Low Frequency", 3}, {14, "EQ Low Gain", 30}, {15, "EQ High Frequency", 3}, {16, "EQ High Gain", 30}})},
    {68, listOf({
        {1, "Divide Type", 14}, {2, "Gate Time", 18}, {3, "Pan Aeg Type", 65}, {4, "Pan Aeg Min Level", 18},
        {5, "Pan Depth", 16}, {6, "Divide Min Level", 18}, {7, "Pan Type", 65}, {8, "Drive", 18},
        {9, "AEG Phase", 18}, {10, "Dry/Wet", 15}, {13, "EQ Low Frequency", 3}, {14, "EQ Low Gain", 30},
        {15, "EQ High Frequency", 3}, {16, "EQ High Gain", 30}})},
    {69, listOf({
        {1, "ON / OFF SW", 51}, {2, "Low Level", 18}, {3, "Mid Level", 18}, {4, "High Level", 18},
        {5, "Low Mut", 51}, {6, "Mid Mute", 51}, {7, "High Mute", 51}})},
    {70, listOf({
        {1, "Mod Depth", 18}, {2, "Mod Delay Offset", 18}, {3, "Mod Feedback", 16}, {4, "Resolution", 39},
        {5, "Mod Mix Balance", 18}, {6, "Phase Inverse R", 40}, {10, "Dry / Wet", 15}})},
    {71, listOf({
        {1, "Click Density", 18}, {2, "Click Level", 18}, {3, "Noise Tone", 18}, {4, "Noise Mod Speed", 1},
        {5, "Noice Mod Depth", 18}, {6, "Dry Sand to Noise", 18}, {7, "Noise LPF Freq", 3}, {8, "Noise LPF Q", 31},
        {9, "Noise Level", 18}, {11, "Dry Level", 18}, {12, "Dry LPF Frequency", 3}})},
    {72, listOf({
        {1, "Input Level", 18}, {2, "Initial Delay", 50}, {3, "Scratch Speed", 18}, {4, "Scratch Depth", 18},
        {5, "Auto Pan Speed", 1}, {6, "Auto Pan Depth", 0}, {7, "EQ Frequency", 3}, {8, "EQ Gain", 30},
        {9, "EQ Width", 31}, {10, "Dry / Wet", 15}, {11, "HPF Frequency", 3}})},
    {73, listOf({})},  // "No Effect": sixteen empty names
    {74, listOf({})},  // "Thru": sixteen empty names
    {101, listOf({
        {1, "Reverb Time", 4}, {2, "Diffusion", 0}, {3, "Initial Delay", 5}, {4, "HPF Cutoff", 3},
        {5, "LPF Cutoff", 3}, {11, "Rev Delay", 5}, {12, "Densitiy", 0}, {13, "Er/Rev Balance", 25},
        {14, "High Damp", 26}, {15, "Feedback Level", 16}})},
    {102, listOf({
        {1, "Reverb Time", 4}, {2, "Diffusion", 0}, {3, "Initial Delay", 5}, {4, "HPF Cutoff", 3},
        {5, "LPF Cutoff", 3}, {14, "High Damp", 26}})},
    {109, listOf({
        {1, "Reverb Time", 4}, {2, "Diffusion", 0}, {3, "Initial Delay", 5}, {4, "HPF Cutoff", 3},
        {5, "LPF Cutoff", 3}, {6, "Width", 11}, {7, "Heigt", 11}, {8, "Depth", 11}, {9, "Wall Very", 0},
        {11, "Rev Delay", 5}, {12, "Densitiy", 0}, {13, "Er/Rev Balance", 25}, {14, "High Damp", 26},
        {15, "Feedback Level", 16}})},
    {113, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {3, "Feedback Level", 17}, {4, "Delay Offset", 2},
        {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30},
        {11, "EQ Mid Frequency", 3}, {12, "EQ Mid Gain", 30}, {13, "EQ Mid Width", 31}, {15, "Input Mode", 32}})},
    {114, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {3, "Feedback Level", 17}, {4, "Delay Offset", 2},
        {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30},
        {11, "EQ Mid Frequency", 3}, {12, "EQ Mid Gain", 30}, {13, "EQ Mid Width", 31},
        {14, "LFO Phase Difference", 34}})},
    {115, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {3, "Delay Offset", 2}, {6, "EQ Low Frequency", 3},
        {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30}, {11, "EQ Mid Frequency", 3},
        {12, "EQ Mid Gain", 30}, {13, "EQ Mid Width", 31}})},
    {122, listOf({
        {1, "LFO Frequency", 1}, {2, "LFO Depth", 19}, {3, "Phase Shift Offset", 18}, {4, "Feedback Level", 16},
        {6, "EQ Low Frequency", 3}, {7, "EQ Low Gain", 30}, {8, "EQ High Frequency", 3}, {9, "EQ High Gain", 30},
        {11, "Stage", 18}, {12, "Diffusion", 32}})},
    {145, listOf({
        {1, "Detune", 45}, {2, "Lch Init Delay", 2}, {3, "Rch Init Delay", 2}, {11, "EQ Low Frequency", 3},
        {12, "EQ Low Gain", 30}, {13, "EQ High Frequency", 3}, {14, "EQ High Gain", 30}})},
};

constexpr std::array<const EffectParameterList*, ParameterListSlots> makeSlots() {
    std::array<const EffectParameterList*, ParameterListSlots> slots{};
    for (const FilledList& filled : kFilledLists) slots[filled.number] = &filled.list;
    return slots;
}

constexpr std::array<const EffectParameterList*, ParameterListSlots> kListSlots = makeSlots();

}  // namespace

const EffectParameterList* parameterList(int32_t number) {
    if (number < 0 || number >= ParameterListSlots) return nullptr;
    return kListSlots[static_cast<size_t>(number)];
}

}  // namespace seqlens
