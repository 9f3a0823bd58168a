#include "refdata/gm_names.h"

#include <cstddef>

namespace seqlens {

namespace {

// Entry p: program p + 1 and its General MIDI name (the odd spellings
// "Accordian", "Chior Aahs" and "Tubular Cells" are this program's own).
constexpr const char* ProgramNames[128] = {
    "1 Acoustic Grand", "2 Bright Acoustic", "3 Electric Grand", "4 Honky-Tonk", "5 Electric Piano1",
    "6 Electric Piano2", "7 Harpsichord", "8 Clav", "9 Celesta", "10 Glockenspiel", "11 Music Box", "12 Vibraphone",
    "13 Marimba", "14 Xylophone", "15 Tubular Cells", "16 Dulcimer", "17 Drawbar Organ", "18 Percussive Organ",
    "19 Rock Organ", "20 Church Organ", "21 Reed Organ", "22 Accordian", "23 Harmonica", "24 Tango Accordian",
    "25 Acoustic Guitar(nylon)", "26 Acoustic Guitar(steel)", "27 Electric Guitar(jazz)",
    "28 Electric Guitar(clean)", "29 Electric Guitar(muted)", "30 Overdriven Guitar", "31 Distortion Guitar",
    "32 Guitar Harmonics", "33 Acoustic Bass", "34 Electric Bass(finger)", "35 Electric Bass(pick)",
    "36 Fretless Bass", "37 Slap Bass 1", "38 Slap Bass 2", "39 Synth Bass 1", "40 Synth Bass 2", "41 Violin",
    "42 Viola", "43 Cello", "44 Contrabass", "45 Tremolo Strings", "46 Pizzicato Strings", "47 Orchestral Strings",
    "48 Timpani", "49 String Ensemble 1", "50 String Ensemble 2", "51 SynthStrings 1", "52 SynthStrings 2",
    "53 Chior Aahs", "54 Voice Oohs", "55 Synth Voice", "56 Orchestra Hit", "57 Trumpet", "58 Trombone", "59 Tuba",
    "60 Muted Trumpet", "61 French Horn", "62 Brass Section", "63 SynthBrass 1", "64 SynthBrass 2",
    "65 Soprano Sax", "66 Alto Sax", "67 Tenor Sax", "68 Baritone Sax", "69 Oboe", "70 English Horn", "71 Bassoon",
    "72 Clarinet", "73 Piccolo", "74 Flute", "75 Recorder", "76 Pan Flute", "77 Blown Bottle", "78 Shakuhachi",
    "79 Whistle", "80 Ocarina", "81 Lead 1 (square)", "82 Lead 2 (sawtooth)", "83 Lead 3 (calliope)",
    "84 Lead 4 (chiff)", "85 Lead 5 (charang)", "86 Lead 6 (voice)", "87 Lead 7 (fifth)", "88 Lead 8 (bass+lead)",
    "89 Pad 1 (new age)", "90 Pad 2 (warm)", "91 Pad 3 (polysynth)", "92 Pad 4 (choir)", "93 Pad 5 (bowed)",
    "94 Pad 6 (metallic)", "95 Pad 7 (halo)", "96 Pad 8 (sweep)", "97 FX 1 (rain)", "98 FX 2 (soundtrack)",
    "99 FX 3 (crystal)", "100 FX 4 (atmosphere)", "101 FX 5 (brightness)", "102 FX 6 (goblins)",
    "103 FX 7 (echoes)", "104 FX 8 (sci-fi)", "105 Sitar", "106 Banjo", "107 Shamisen", "108 Koto", "109 Kalimba",
    "110 Bagpipe", "111 Fiddle", "112 Shanai", "113 Tinkle Bell", "114 Agogo", "115 Steel Drums", "116 Woodblock",
    "117 Taiko Drum", "118 Melodic Tom", "119 Synth Drum", "120 Reverse Cymbal", "121 Guitar Fret Noise",
    "122 Breath Noise", "123 Seashore", "124 Bird Tweet", "125 Telephone Ring", "126 Helicopter", "127 Applause",
    "128 Gunshot",
};

// Entry k - 1: key number k. Keys without a General MIDI sound read "k?".
constexpr const char* PercussionNames[128] = {
    "1?", "2?", "3?", "4?", "5?", "6?", "7?", "8?", "9?", "10?", "11?", "12?", "13?", "14?", "15?", "16?", "17?",
    "18?", "19?", "20?", "21?", "22?", "23?", "24?", "25?", "26?", "27?", "28?", "29?", "30?", "31?", "32?", "33?",
    "34?", "Bass Drum", "Bass Drum 1", "Side Stick", "Acoustic Snare", "Hand Clap", "Electric Snare",
    "Low Floor Tom", "Closed Hi-Hat", "High Floor Tom", "Pedal Hi-Hat", "Low Tom", "Open Hi-Hat", "Low-Mid Tom",
    "Hi-Mid Tom", "Crash Cymbal 1", "High Tom", "Ride Cymbal 1", "Chinese Cymbal", "Ride Bell", "Tambourine",
    "Splash Cymbal", "Cowbell", "Crash Cymbal 2", "Vibraslap", "Ride Cymbal 2", "Hi Bongo", "Low Bongo",
    "Mute Hi Conga", "Open Hi Conga", "Low Conga", "High Timbale", "Low Timbale", "High Agogo", "Low Agogo",
    "Cabasa", "Maracas", "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro", "Claves", "Hi Wood Block",
    "Low Wood Block", "Mute Cuica", "Open Cuica", "Mute Triangle", "Open Triangle", "82?", "83?", "84?", "85?",
    "86?", "87?", "88?", "89?", "90?", "91?", "92?", "93?", "94?", "95?", "96?", "97?", "98?", "99?", "100?",
    "101?", "102?", "103?", "104?", "105?", "106?", "107?", "108?", "109?", "110?", "111?", "112?", "113?", "114?",
    "115?", "116?", "117?", "118?", "119?", "120?", "121?", "122?", "123?", "124?", "125?", "126?", "127?", "128?",
};

// Entry n: controller n in three digits and its name; an asterisk in front of a
// name is part of the text.
constexpr const char* ControllerNames[128] = {
    "000 Bank Select (coarse)",
    "001 Modulation Wheel (coarse)",
    "002 *Breath controller (coarse)",
    "003 Unknown Controller (coarse)",
    "004 *Foot Pedal (coarse)",
    "005 Portamento Time (coarse)",
    "006 Data Entry (coarse)",
    "007 Main Volume",
    "008 *Balance (coarse)",
    "009 Unknown Controller",
    "010 Pan Position",
    "011 Expression",
    "012 *Effect Control 1 (coarse)",
    "013 *Effect Control 2 (coarse)",
    "014 Unknown Controller",
    "015 Unknown Controller",
    "016 *General Purpose Slider 1",
    "017 *General Purpose Slider 2",
    "018 *General Purpose Slider 3",
    "019 *General Purpose Slider 4",
    "020 Unknown Controller",
    "021 Unknown Controller",
    "022 Unknown Controller",
    "023 Unknown Controller",
    "024 Unknown Controller",
    "025 Unknown Controller",
    "026 Unknown Controller",
    "027 Unknown Controller",
    "028 Unknown Controller",
    "029 Unknown Controller",
    "030 Unknown Controller",
    "031 Unknown Controller",
    "032 Bank Select (fine)",
    "033 *Modulation Wheel (fine)",
    "034 *Breath controller (fine)",
    "035 Unknown Controller (fine)",
    "036 *Foot Pedal (fine)",
    "037 *Portamento Time (fine)",
    "038 Data Entry (fine)",
    "039 *Volume (fine)",
    "040 *Balance (fine)",
    "041 Unknown Controller (fine)",
    "042 *Pan Position (fine)",
    "043 *Expression (fine)",
    "044 *Effect Control 1 (fine)",
    "045 *Effect Control 2 (fine)",
    "046 Unknown Controller",
    "047 Unknown Controller",
    "048 Unknown Controller",
    "049 Unknown Controller",
    "050 Unknown Controller",
    "051 Unknown Controller",
    "052 Unknown Controller",
    "053 Unknown Controller",
    "054 Unknown Controller",
    "055 Unknown Controller",
    "056 Unknown Controller",
    "057 Unknown Controller",
    "058 Unknown Controller",
    "059 Unknown Controller",
    "060 Unknown Controller",
    "061 Unknown Controller",
    "062 Unknown Controller",
    "063 Unknown Controller",
    "064 Sustain Pedal (on/off)",
    "065 Portamento (on/off)",
    "066 Sostenuto Pedal (on/off)",
    "067 Soft Pedal (on/off)",
    "068 *Legato Pedal (on/off)",
    "069 *Hold 2 Pedal (on/off)",
    "070 *Sound Variation",
    "071 Harmonic Content",
    "072 Release Time",
    "073 Attack Time",
    "074 Brightness",
    "075 Decay Time",
    "076 Vibrato Rate",
    "077 Vibrato Depth",
    "078 Vibrato Delay",
    "079 *Sound Control 10",
    "080 *General Purpose Button 1 (on/off)",
    "081 *General Purpose Button 2 (on/off)",
    "082 *General Purpose Button 3 (on/off)",
    "083 *General Purpose Button 4 (on/off)",
    "084 Portamento Control",
    "085 Unknown Controller",
    "086 Unknown Controller",
    "087 Unknown Controller",
    "088 Unknown Controller",
    "089 Unknown Controller",
    "090 Unknown Controller",
    "091 Reverb Send Level",
    "092 *Tremulo Level",
    "093 Chorus Send Level",
    "094 Variation Send Level",
    "095 *Phaser Level",
    "096 Data increment",
    "097 Data decrement",
    "098 NRPN (fine)",
    "099 NRPN (coarse)",
    "100 RPN (fine)",
    "101 RPN (coarse)",
    "102 Unknown Controller",
    "103 Unknown Controller",
    "104 Unknown Controller",
    "105 Unknown Controller",
    "106 Unknown Controller",
    "107 Unknown Controller",
    "108 Unknown Controller",
    "109 Unknown Controller",
    "110 Unknown Controller",
    "111 Unknown Controller",
    "112 Unknown Controller",
    "113 Unknown Controller",
    "114 Unknown Controller",
    "115 Unknown Controller",
    "116 Unknown Controller",
    "117 Unknown Controller",
    "118 Unknown Controller",
    "119 Unknown Controller",
    "120 All sound off",
    "121 Reset all controllers",
    "122 *Local Keyboard (on/off)",
    "123 All notes off",
    "124 Omni mode off",
    "125 Omni mode on",
    "126 Mono",
    "127 Poly",
};

constexpr const char* PitchClassNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

constexpr const char* StyleChordRoots[StyleChordRootCount] = {"", "C", "D", "E", "F", "G", "A", "B"};

constexpr const char* StyleChordAccidentals[StyleChordAccidentalCount] = {"bbb", "bb", "b", "", "#", "##", "###"};

// Six names end in blanks so that the chord column keeps its width.
constexpr const char* StyleChordTypes[StyleChordTypeCount] = {
    "   ", "Maj6", "Maj7", "Maj7(#11)", "Maj9", "Maj7(9)", "Maj6(9)", "aug", "m  ", "m6 ", "m7 ", "m7b5",
    "m9 ", "m7(9)", "m7(11)", "minMaj7", "minMaj7(9)", "dim", "dim7", "7  ", "7sus4", "7b5", "7(9)", "7(#11)",
    "7(13)", "7(b9)", "7(b13)", "7(#9)", "Maj7aug", "7aug", "1+8", "1+5", "sus4", "1+2+5", "cc",
};

// Entry `index` of `table`, or the empty text outside it.
template <std::size_t N>
constexpr const char* entryOf(const char* const (&table)[N], int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : "";
}

}  // namespace

const char* gmProgramName(int program) { return entryOf(ProgramNames, program); }

const char* gmPercussionName(int note) {
    // Key 128 has an entry but no note number reaches it.
    return note >= 1 && note <= 127 ? PercussionNames[note - 1] : "";
}

const char* controllerName(int controller) { return entryOf(ControllerNames, controller); }
const char* pitchClassName(int pitchClass) { return entryOf(PitchClassNames, pitchClass); }
const char* styleChordRootName(int lowNibble) { return entryOf(StyleChordRoots, lowNibble); }
const char* styleChordAccidental(int highNibble) { return entryOf(StyleChordAccidentals, highNibble); }
const char* styleChordTypeName(int type) { return entryOf(StyleChordTypes, type); }

}  // namespace seqlens
