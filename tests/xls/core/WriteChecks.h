/*
 * Compares two parsed workbooks to prove that a write touched nothing but the cells it was asked
 * to. expectOnlyCellsChanged drives the check: globals and sheetRecords reduce each book to
 * ordered lists of type and body, without what a writer has to rebuild, and the lists are matched
 * whole. It then walks the cells in both directions, with the caller's set of keys as the allowed
 * differences, and ends with the compound file's directory entries and streams.
 */
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "xls/core/Book.h"

namespace xlstest {

using CellKey = std::tuple<std::string, int, int>;  // sheet, row, column

inline std::string describe(const CellKey& key) {
    return std::get<0>(key) + " r" + std::to_string(std::get<1>(key)) + " c" + std::to_string(std::get<2>(key));
}

// STRING is absent here, as it belongs to the formula before it and may run on into CONTINUE
// records; sheetRecords tracks it by position instead.
inline bool isCellOrRowTable(std::uint16_t type) {
    switch (type) {
        case xls::record::Number: case xls::record::Rk: case xls::record::MulRk: case xls::record::LabelSst:
        case xls::record::Label: case xls::record::RString: case xls::record::BoolErr: case xls::record::Blank:
        case xls::record::MulBlank: case xls::record::Formula: case xls::record::Row: case xls::record::DbCell:
        case xls::record::Index: case xls::record::Dimensions:
            return true;
        default:
            return false;
    }
}

struct Rec {
    std::uint16_t type;
    std::string body;
    bool operator==(const Rec&) const = default;
};

// The globals' records without the shared string table, with BOUNDSHEET
// without its position, and without the types given.
inline std::vector<Rec> globals(const xls::Book& book, const std::set<std::uint16_t>& skip = {}) {
    std::vector<Rec> out;
    const auto& records = book.records();
    bool inSst = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const xls::Record& r = records[i];
        // A CONTINUE belongs to the record before it, so it leaves the flag as it was: those after
        // SST are dropped with it, those after another record are kept.
        if (r.type == xls::record::Sst) inSst = true;
        else if (r.type != xls::record::Continue) inSst = false;
        if (inSst || r.type == xls::record::ExtSst || skip.count(r.type)) continue;
        std::string body(book.body(r));
        // The first four bytes are the sheet's stream position, which moves when records before it
        // grow; the rest, with visibility and name, stays in the comparison.
        if (r.type == xls::record::BoundSheet) body = body.substr(4);
        out.push_back({r.type, body});
        // The first EOF closes the globals and is itself kept; the sheets' records follow it in
        // the same list.
        if (r.type == xls::record::Eof) break;
    }
    return out;
}

// A sheet's records but the cells (with a formula's text result) and the row table.
inline std::vector<Rec> sheetRecords(const xls::Book& book, const xls::Sheet& sheet) {
    std::vector<Rec> out;
    bool inString = false;
    for (std::size_t i = sheet.firstRecord; i <= sheet.lastRecord; ++i) {
        const xls::Record& r = book.records()[i];
        inString = r.type == xls::record::String || (inString && r.type == xls::record::Continue);
        if (!isCellOrRowTable(r.type) && !inString) out.push_back({r.type, std::string(book.body(r))});
    }
    return out;
}

// `written` differs from `source` only in the cells named: every globals
// record but the string table and the sheets' positions, every sheet record
// but cells, rows and their index, every cell's format and every other cell's
// content, and every other stream of the compound file are as they were.
inline void expectOnlyCellsChanged(const xls::Book& source, const xls::Book& written, const std::set<CellKey>& changed,
                                   const std::set<std::uint16_t>& skipGlobals = {}) {
    EXPECT_EQ(globals(source, skipGlobals), globals(written, skipGlobals));
    // The loop below indexes both lists with one counter, so a differing count has to stop here.
    ASSERT_EQ(source.sheets().size(), written.sheets().size());
    for (std::size_t s = 0; s < source.sheets().size(); ++s) {
        const xls::Sheet& a = source.sheets()[s];
        const xls::Sheet& b = written.sheets()[s];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.visibility, b.visibility);
        EXPECT_TRUE(sheetRecords(source, a) == sheetRecords(written, b)) << a.name << ": a record other than cells changed";
        for (const xls::Cell& cell : a.cells) {
            const CellKey key{a.name, cell.row, cell.column};
            const xls::Cell* now = b.cell(cell.row, cell.column);
            if (!now) {
                ADD_FAILURE() << describe(key) << " lost its record";
                continue;
            }
            // Checked before the skip below, since a written cell too must keep its XF.
            EXPECT_EQ(now->xf, cell.xf) << describe(key);
            if (changed.count(key)) continue;
            EXPECT_EQ(xls::officeValue(*now, written.date1904()), xls::officeValue(cell, source.date1904())) << describe(key);
            EXPECT_EQ(now->formula.has_value(), cell.formula.has_value()) << describe(key);
            if (now->formula && cell.formula) {
                EXPECT_EQ(now->formula->tokens, cell.formula->tokens) << describe(key);
            }
        }
        // The pass above starts from the source's cells and can't see additions; this one looks
        // for cells that only the result has.
        for (const xls::Cell& cell : b.cells) {
            const CellKey key{b.name, cell.row, cell.column};
            if (!a.cell(cell.row, cell.column)) {
                EXPECT_TRUE(changed.count(key)) << describe(key) << " appeared unasked";
            }
        }
    }
    const auto& before = source.file().entries();
    const auto& after = written.file().entries();
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t e = 0; e < before.size(); ++e) {
        // Entry 0 is the root, whose start and size describe the mini stream. For it and the
        // workbook the start sector and size, from byte 0x74 on, may change; every other entry
        // must match in all 128 bytes, so its stream may not even move.
        const bool moved = e == source.workbookEntry() || e == 0;
        const std::size_t compared = moved ? 0x74 : 128;
        EXPECT_TRUE(std::equal(before[e].raw.begin(), before[e].raw.begin() + compared, after[e].raw.begin())) << "directory entry " << e;
    }
    for (const xls::StreamListing& entry : source.file().list()) {
        if (entry.entry == source.workbookEntry() || entry.type != xls::DirectoryEntry::Type::Stream) continue;
        EXPECT_EQ(written.file().streamBytes(entry.entry), source.file().streamBytes(entry.entry)) << entry.path;
    }
}

}  // namespace xlstest
