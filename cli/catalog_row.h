// One row of a catalog: what the analysis tells about one file of a library
// (kind, counts, playing time, contents, programs), and the row written as
// CSV or as a JSON line.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "render/protocol.h"
#include "sysex/sysex_family.h"

namespace seqlens {

// The columns of a row, in order. Integer and Number columns are numbers in
// JSON lines (null when empty); Text columns are strings.
enum class ColumnType { Text, Integer, Number };
struct CatalogColumn {
    const char* name;
    ColumnType type;
};
inline constexpr CatalogColumn CatalogColumns[] = {
    {"path", ColumnType::Text},           {"result", ColumnType::Text},
    {"kind", ColumnType::Text},           {"format", ColumnType::Integer},
    {"tracks", ColumnType::Integer},      {"events", ColumnType::Integer},
    {"notes", ColumnType::Integer},       {"ppqn", ColumnType::Integer},
    {"tempo_bpm", ColumnType::Number},    {"seconds", ColumnType::Number},
    {"last_time", ColumnType::Text},      {"time_signature", ColumnType::Text},
    {"key", ColumnType::Text},            {"song_name", ColumnType::Text},
    {"copyright", ColumnType::Text},      {"contents", ColumnType::Text},
    {"sysex", ColumnType::Integer},       {"xg_sysex", ColumnType::Integer},
    {"gs_sysex", ColumnType::Integer},    {"universal_sysex", ColumnType::Integer},
    {"keyboard_sysex", ColumnType::Integer}, {"programs", ColumnType::Text},
    {"drum_kits", ColumnType::Text},
};
inline constexpr size_t CatalogColumnCount = std::size(CatalogColumns);

// The index of the column `name` in CatalogColumns.
constexpr size_t catalogColumn(std::string_view name) {
    for (size_t i = 0; i < CatalogColumnCount; ++i)
        if (name == CatalogColumns[i].name) return i;
    return CatalogColumnCount;
}

// The SysEx columns, in the order of CatalogSysExColumnNames.
enum class CatalogSysExColumn : uint8_t { Xg, Gs, Universal, Keyboard };
inline constexpr std::array<const char*, 4> CatalogSysExColumnNames = {"xg_sysex", "gs_sysex", "universal_sysex",
                                                                       "keyboard_sysex"};
// The column that counts a SysEx message of `family`; none for a family no column counts.
std::optional<CatalogSysExColumn> catalogSysExColumn(SysExFamily family);

// A file picked for the catalog: the path shown in its row and the path of
// its protocol below the protocols folder (without ".txt").
struct CatalogFile {
    std::string path;
    std::string protocolName;
};

// What every row of one catalog run shares.
struct CatalogSettings {
    // The folder the protocols go into; none when empty.
    std::string protocolsDir;
    // The filters of the protocols.
    AnalysisOptions protocolOptions = fullProtocolOptions();
    // True when the file at a path would be read as a source: a protocol is
    // never written over one. None: every path may be written.
    std::function<bool(const std::string& path)> isSource;
};

struct CatalogRow {
    // Column texts by CatalogColumns, bytes of the file as they are.
    std::vector<std::string> fields = std::vector<std::string>(CatalogColumnCount);
    // The file was read to its end without a fault.
    bool clean = false;
    // The run was stopped while this file was read: the row is not written.
    bool stopped = false;
    // Why the file's protocol could not be written; empty when it was (or none was asked for).
    std::string protocolFailure;
};

// Reads `file` and fills its row; a file that cannot be read gets a row that
// says why. A set `stop` ends the work early (the row comes back stopped).
CatalogRow catalogRow(const CatalogFile& file, const CatalogSettings& settings, const std::atomic<bool>& stop);

// Bytes above 7F read as the code points of the same number, in UTF-8.
std::string bytesToUtf8(std::string_view bytes);

// The header line and a row as CSV (lines end in CR LF; fields quoted where
// needed; file texts that a spreadsheet would take for a formula get a
// leading apostrophe).
std::string csvHeader();
std::string csvLine(const CatalogRow& row);
// A row as one JSON object and a line feed.
std::string jsonLine(const CatalogRow& row);

}  // namespace seqlens
