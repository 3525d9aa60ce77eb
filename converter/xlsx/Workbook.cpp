#include "xlsx/Workbook.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "xlsx/DateSerial.h"
#include "xlsx/FormulaShift.h"
#include "xlsx/NumberFormats.h"
#include "xlsx/Package.h"
#include "text/Text.h"

namespace xlsx {

namespace {

using detail::Package;

const char* const kDateFormatCode = "dd\\.mm\\.yyyy";

std::string_view localName(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::string prefixOf(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

bool named(const pugi::xml_node& node, std::string_view local) {
    return node.type() == pugi::node_element && localName(node.name()) == local;
}

pugi::xml_node child(const pugi::xml_node& parent, std::string_view local) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (named(n, local)) return n;
    }
    return {};
}

// The attribute whose local name is given, whatever namespace prefix it carries.
pugi::xml_attribute attributeByLocalName(const pugi::xml_node& node, std::string_view local) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (localName(a.name()) == local && std::string_view(a.name()).find(':') != std::string_view::npos) return a;
    }
    return {};
}

std::string directoryOf(const std::string& partName) {
    const std::size_t slash = partName.rfind('/');
    return slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
}

std::string relationshipsPartOf(const std::string& partName) {
    const std::size_t slash = partName.rfind('/');
    const std::string file = slash == std::string::npos ? partName : partName.substr(slash + 1);
    return directoryOf(partName) + "_rels/" + file + ".rels";
}

// A relationship target resolved against the folder of its source part.
std::string resolveTarget(const std::string& baseDirectory, const std::string& target) {
    std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : baseDirectory + target;
    std::vector<std::string> segments;
    std::stringstream stream(joined);
    std::string segment;
    while (std::getline(stream, segment, '/')) {
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string resolved;
    for (const std::string& s : segments) {
        if (!resolved.empty()) resolved += '/';
        resolved += s;
    }
    return resolved;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

int hexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool isEscapeAt(std::string_view text, std::size_t i) {
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return false;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        if (hexValue(text[k]) < 0) return false;
    }
    return true;
}

// Spreadsheet text stores characters that XML cannot hold as _xHHHH_.
std::string decodeEscapes(std::string_view text) {
    if (text.find("_x") == std::string_view::npos) return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (isEscapeAt(text, i)) {
            unsigned code = 0;
            for (std::size_t k = i + 2; k < i + 6; ++k) code = code * 16 + static_cast<unsigned>(hexValue(text[k]));
            vetrano::text::appendUtf8(out, code);
            i += 7;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string encodeEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        if (isEscapeAt(text, i)) {
            out += "_x005F";  // a literal "_xHHHH_" must not read back as an escape
            out += text[i];
        } else if ((ch < 0x20 && ch != '\t' && ch != '\n') || ch == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "_x%04X_", ch);
            out += buffer;
        } else if (ch == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            // U+FFFE and U+FFFF are valid UTF-8 but no XML character; unescaped,
            // office applications drop the whole cell.
            out += static_cast<unsigned char>(text[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The visible text of a string item: its runs, without phonetic hints.
std::string stringItemText(const pugi::xml_node& item) {
    std::string text;
    for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
        if (named(n, "t")) {
            text += n.child_value();
        } else if (named(n, "r")) {
            if (pugi::xml_node t = child(n, "t")) text += t.child_value();
        }
    }
    return decodeEscapes(text);
}

std::unique_ptr<pugi::xml_document> parseXml(const std::string& data, const std::string& partName,
                                             const std::string& file) {
    auto doc = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result = doc->load_buffer(
        data.data(), data.size(), pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata,
        pugi::encoding_auto);
    if (!result) {
        throw FormatError("part " + partName + " is not well-formed XML (" + result.description() + " at offset " +
                              std::to_string(result.offset) + ")",
                          {file});
    }
    return doc;
}

std::string serializeXml(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

bool parseInteger(std::string_view text, std::int64_t& value) {
    if (text.empty()) return false;
    std::size_t start = text[0] == '-' ? 1 : 0;
    if (start == text.size() || text.size() - start > 18) return false;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool parseReal(std::string_view text, double& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    if (*first == '+') ++first;
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

bool parseIsoDate(std::string_view text, DateTime& date) {
    int fields[6] = {0, 0, 0, 0, 0, 0};
    const char separators[] = {'-', '-', 'T', ':', ':'};
    std::size_t pos = 0;
    for (int f = 0; f < 6; ++f) {
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fields[f] = fields[f] * 10 + (text[pos] - '0');
            if (pos - start > 4) return false;
            ++pos;
        }
        if (pos == start) return false;
        if (pos == text.size()) break;
        if (f == 5 || text[pos] != separators[f]) break;
        ++pos;
    }
    date = DateTime{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
    return date.isValid();
}

// Extends an A1 range so that it covers the cell.
std::string extendRange(const std::string& range, const CellRef& cell) {
    const std::size_t colon = range.find(':');
    try {
        CellRef first = CellRef::parse(range.substr(0, colon));
        CellRef last = colon == std::string::npos ? first : CellRef::parse(range.substr(colon + 1));
        first.row = std::min(first.row, cell.row);
        first.column = std::min(first.column, cell.column);
        last.row = std::max(last.row, cell.row);
        last.column = std::max(last.column, cell.column);
        return first == last ? first.toA1() : first.toA1() + ":" + last.toA1();
    } catch (const BadReference&) {
        return cell.toA1();
    }
}

struct Styles {
    pugi::xml_document* doc = nullptr;
    std::vector<int> xfFormat;  // number format id of each cellXfs entry
    std::map<int, std::string> customFormats;
    std::map<int, bool> dateByXf;
    std::map<int, int> dateVariantOfXf;

    bool isDate(int xf) {
        if (xf < 0 || static_cast<std::size_t>(xf) >= xfFormat.size()) return false;
        const auto cached = dateByXf.find(xf);
        if (cached != dateByXf.end()) return cached->second;
        const int id = xfFormat[static_cast<std::size_t>(xf)];
        const auto custom = customFormats.find(id);
        const std::string code = custom != customFormats.end() ? custom->second : detail::builtinFormatCode(id);
        const bool date = detail::isDateFormatCode(code);
        dateByXf[xf] = date;
        return date;
    }
};

}  // namespace

namespace detail {

struct BookData;

struct SheetData {
    BookData* book = nullptr;
    std::string name;
    std::string partName;
    pugi::xml_document* doc = nullptr;
    pugi::xml_node sheetData;
    std::string prefix;
    std::map<int, pugi::xml_node> rows;
    std::map<std::string, pugi::xml_node> sharedMasters;
};

struct BookData {
    std::string path;
    Package package;
    std::map<std::string, std::unique_ptr<pugi::xml_document>> docs;
    std::map<std::string, bool> modified;
    std::string workbookPart;
    bool date1904 = false;
    std::vector<std::string> sharedStrings;
    Styles styles;
    std::string stylesPart;
    struct SheetEntry {
        std::string name;
        std::string partName;
    };
    std::vector<SheetEntry> sheetEntries;
    std::map<std::string, std::unique_ptr<Worksheet>, std::less<>> openSheets;
    bool anyCellWritten = false;

    Location where(const std::string& sheet = {}, const std::string& cell = {}) const {
        return Location{path, sheet, cell};
    }

    pugi::xml_document& document(const std::string& partName) {
        auto found = docs.find(partName);
        if (found != docs.end()) return *found->second;
        const Package::Part* part = package.find(partName);
        if (!part) throw FormatError("the package has no part " + partName, where());
        auto& slot = docs[partName];
        slot = parseXml(part->data, partName, path);
        return *slot;
    }

    pugi::xml_document* optionalDocument(const std::string& partName) {
        if (!docs.count(partName) && !package.find(partName)) return nullptr;
        return &document(partName);
    }

    // Relationship id to target part, and relationship type to target part.
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> relationships(const std::string& source) {
        std::vector<std::pair<std::string, std::pair<std::string, std::string>>> out;
        pugi::xml_document* rels = optionalDocument(relationshipsPartOf(source));
        if (!rels) return out;
        for (pugi::xml_node r : rels->document_element().children()) {
            if (!named(r, "Relationship")) continue;
            if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
            out.push_back({r.attribute("Id").value(),
                           {r.attribute("Type").value(), resolveTarget(directoryOf(source), r.attribute("Target").value())}});
        }
        return out;
    }
};

}  // namespace detail

// ---------------------------------------------------------------- Worksheet

struct Worksheet::Impl : detail::SheetData {
    Location where(const CellRef* cell = nullptr) const {
        return book->where(name, cell ? cell->toA1() : std::string());
    }

    static CellRef cellRefOf(const pugi::xml_node& c, const Impl& sheet) {
        try {
            return CellRef::parse(c.attribute("r").value());
        } catch (const BadReference&) {
            throw FormatError(std::string("a cell has the bad reference '") + c.attribute("r").value() + "'",
                              sheet.where());
        }
    }

    void index() {
        pugi::xml_node worksheet = doc->document_element();
        prefix = prefixOf(worksheet);
        sheetData = child(worksheet, "sheetData");
        if (!sheetData) throw FormatError("the worksheet has no cell data", where());
        int lastRow = 0;
        for (pugi::xml_node row = sheetData.first_child(); row; row = row.next_sibling()) {
            if (!named(row, "row")) continue;
            pugi::xml_attribute r = row.attribute("r");
            int number = lastRow + 1;
            if (r) {
                number = r.as_int();
                if (number < 1 || number > kMaxRow || number <= lastRow) {
                    throw FormatError(std::string("a row has the bad number '") + r.value() + "'", where());
                }
            } else {
                row.append_attribute("r") = number;
            }
            lastRow = number;
            rows[number] = row;
            int lastColumn = 0;
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (!named(c, "c")) continue;
                if (!c.attribute("r")) {
                    c.append_attribute("r") = CellRef{number, lastColumn + 1}.toA1().c_str();
                }
                const CellRef ref = cellRefOf(c, *this);
                lastColumn = ref.column;
                pugi::xml_node f = child(c, "f");
                if (f && std::string_view(f.attribute("t").value()) == "shared" && f.attribute("ref")) {
                    sharedMasters[f.attribute("si").value()] = c;
                }
            }
        }
    }

    pugi::xml_node findCell(const CellRef& ref) const {
        const auto row = rows.find(ref.row);
        if (row == rows.end()) return {};
        for (pugi::xml_node c = row->second.first_child(); c; c = c.next_sibling()) {
            if (!named(c, "c")) continue;
            const CellRef here = cellRefOf(c, *this);
            if (here.column == ref.column) return c;
            if (here.column > ref.column) break;
        }
        return {};
    }

    std::string formulaOf(const pugi::xml_node& c, const CellRef& ref) const {
        pugi::xml_node f = child(c, "f");
        std::string expression = f.child_value();
        if (std::string_view(f.attribute("t").value()) == "shared" && !f.attribute("ref")) {
            const auto master = sharedMasters.find(f.attribute("si").value());
            if (master == sharedMasters.end()) {
                throw FormatError("the cell belongs to a shared formula that does not exist", where(&ref));
            }
            const CellRef origin = cellRefOf(master->second, *this);
            expression = detail::shiftFormula(child(master->second, "f").child_value(), ref.row - origin.row,
                                              ref.column - origin.column);
        }
        return expression;
    }

    CellValue plainValue(const pugi::xml_node& c, const CellRef& ref) const {
        const std::string_view type = c.attribute("t").value();
        pugi::xml_node v = child(c, "v");
        const std::string_view text = v.child_value();
        if (type == "inlineStr") return CellValue::text(stringItemText(child(c, "is")));
        if (!v) return CellValue();
        if (type == "s") {
            std::int64_t index = -1;
            if (!parseInteger(text, index) || index < 0 ||
                static_cast<std::size_t>(index) >= book->sharedStrings.size()) {
                throw FormatError("the cell points at a shared string that does not exist", where(&ref));
            }
            return CellValue::text(book->sharedStrings[static_cast<std::size_t>(index)]);
        }
        if (type == "str" || type == "e") return CellValue::text(decodeEscapes(text));
        if (type == "b") return CellValue::boolean(text == "1" || text == "true");
        if (type == "d") {
            DateTime date;
            if (!parseIsoDate(text, date)) throw FormatError("the cell holds a bad date", where(&ref));
            return CellValue::date(date);
        }
        if (text.empty()) return CellValue();
        const int style = c.attribute("s").as_int(0);
        std::int64_t integer = 0;
        double real = 0;
        const bool isInteger = parseInteger(text, integer);
        if (!isInteger && !parseReal(text, real)) throw FormatError("the cell holds a bad number", where(&ref));
        if (book->styles.isDate(style)) {
            try {
                return CellValue::date(detail::fromSerial(isInteger ? static_cast<double>(integer) : real, book->date1904));
            } catch (const WrongType&) {
                // A number outside the date range stays the number it is.
            }
        }
        return isInteger ? CellValue::integer(integer) : CellValue::real(real);
    }

    CellValue read(const CellRef& ref) const {
        pugi::xml_node c = findCell(ref);
        if (!c) return CellValue();
        if (child(c, "f")) return CellValue::formula(formulaOf(c, ref), plainValue(c, ref));
        return plainValue(c, ref);
    }

    pugi::xml_node rowFor(int number) {
        const auto next = rows.lower_bound(number);
        if (next != rows.end() && next->first == number) return next->second;
        pugi::xml_node row = next == rows.end() ? sheetData.append_child((prefix + "row").c_str())
                                                : sheetData.insert_child_before((prefix + "row").c_str(), next->second);
        row.append_attribute("r") = number;
        rows[number] = row;
        return row;
    }

    int defaultStyleFor(const pugi::xml_node& row, int column) const {
        if (row.attribute("customFormat").as_bool() && row.attribute("s")) return row.attribute("s").as_int();
        pugi::xml_node cols = child(doc->document_element(), "cols");
        for (pugi::xml_node col : cols.children()) {
            if (!named(col, "col")) continue;
            if (column >= col.attribute("min").as_int() && column <= col.attribute("max").as_int()) {
                return col.attribute("style").as_int(0);
            }
        }
        return 0;
    }

    pugi::xml_node cellFor(const CellRef& ref) {
        pugi::xml_node row = rowFor(ref.row);
        pugi::xml_node before;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (!named(c, "c")) continue;
            const CellRef here = cellRefOf(c, *this);
            if (here.column == ref.column) return c;
            if (here.column > ref.column) {
                before = c;
                break;
            }
        }
        pugi::xml_node c = before ? row.insert_child_before((prefix + "c").c_str(), before)
                                  : row.append_child((prefix + "c").c_str());
        c.append_attribute("r") = ref.toA1().c_str();
        if (const int style = defaultStyleFor(row, ref.column)) c.append_attribute("s") = style;
        widenRowSpans(row, ref.column);
        widenDimension(ref);
        return c;
    }

    void widenRowSpans(pugi::xml_node row, int column) {
        pugi::xml_attribute spans = row.attribute("spans");
        if (!spans) return;
        const std::string value = spans.value();
        const std::size_t colon = value.find(':');
        if (colon == std::string::npos) return;
        const int first = std::atoi(value.substr(0, colon).c_str());
        const int last = std::atoi(value.substr(colon + 1).c_str());
        if (column >= first && column <= last) return;
        spans = (std::to_string(std::min(first, column)) + ":" + std::to_string(std::max(last, column))).c_str();
    }

    void widenDimension(const CellRef& ref) {
        pugi::xml_node dimension = child(doc->document_element(), "dimension");
        if (!dimension) return;
        dimension.attribute("ref") = extendRange(dimension.attribute("ref").value(), ref).c_str();
    }

    // A shared formula lives in its first cell; before that cell changes, every
    // cell of the group gets the formula text of its own.
    void detachSharedGroup(const pugi::xml_node& master) {
        pugi::xml_node f = child(master, "f");
        const std::string si = f.attribute("si").value();
        const CellRef origin = cellRefOf(master, *this);
        const std::string expression = f.child_value();
        for (auto& [number, row] : rows) {
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (!named(c, "c") || c == master) continue;
                pugi::xml_node member = child(c, "f");
                if (!member || std::string_view(member.attribute("t").value()) != "shared" ||
                    si != member.attribute("si").value()) {
                    continue;
                }
                const CellRef here = cellRefOf(c, *this);
                member.remove_attribute("t");
                member.remove_attribute("si");
                member.remove_attribute("ref");
                member.text().set(
                    detail::shiftFormula(expression, here.row - origin.row, here.column - origin.column).c_str());
            }
        }
        sharedMasters.erase(si);
    }

    void write(const CellRef& ref, const CellValue& value) {
        if (value.kind() == CellValue::Kind::Text && !vetrano::text::isValidUtf8(value.asText())) {
            throw WrongType("text to write is not valid UTF-8", where(&ref));
        }
        if (value.kind() == CellValue::Kind::Real && !std::isfinite(value.asReal())) {
            throw WrongType("a cell cannot hold an infinite or undefined number", where(&ref));
        }
        double serial = 0;
        if (value.kind() == CellValue::Kind::Date) {
            try {
                serial = detail::toSerial(value.asDate(), book->date1904);
            } catch (const WrongType& e) {
                throw WrongType(e.message(), where(&ref));
            }
        }

        pugi::xml_node c = cellFor(ref);
        if (pugi::xml_node f = child(c, "f");
            f && std::string_view(f.attribute("t").value()) == "shared" && f.attribute("ref")) {
            detachSharedGroup(c);
        }
        while (pugi::xml_node old = child(c, "f")) c.remove_child(old);
        while (pugi::xml_node old = child(c, "v")) c.remove_child(old);
        while (pugi::xml_node old = child(c, "is")) c.remove_child(old);
        c.remove_attribute("t");
        c.remove_attribute("vm");
        c.remove_attribute("cm");

        switch (value.kind()) {
            case CellValue::Kind::Empty:
                break;
            case CellValue::Kind::Integer:
                c.append_child((prefix + "v").c_str()).text().set(std::to_string(value.asInteger()).c_str());
                break;
            case CellValue::Kind::Real:
                c.append_child((prefix + "v").c_str()).text().set(formatReal(value.asReal()).c_str());
                break;
            case CellValue::Kind::Text: {
                c.append_attribute("t") = "inlineStr";
                pugi::xml_node t = c.append_child((prefix + "is").c_str()).append_child((prefix + "t").c_str());
                const std::string& text = value.asText();
                if (!text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) ||
                                      std::isspace(static_cast<unsigned char>(text.back())) ||
                                      text.find_first_of("\n\t") != std::string::npos)) {
                    t.append_attribute("xml:space") = "preserve";
                }
                t.text().set(encodeEscapes(text).c_str());
                break;
            }
            case CellValue::Kind::Boolean:
                c.append_attribute("t") = "b";
                c.append_child((prefix + "v").c_str()).text().set(value.asBoolean() ? "1" : "0");
                break;
            case CellValue::Kind::Date: {
                const int style = c.attribute("s").as_int(0);
                if (!book->styles.isDate(style)) {
                    const int dateStyle = dateVariantOf(style);
                    if (!c.attribute("s")) c.append_attribute("s");
                    c.attribute("s") = dateStyle;
                }
                c.append_child((prefix + "v").c_str()).text().set(formatReal(serial).c_str());
                break;
            }
            case CellValue::Kind::Formula: {
                std::string expression = value.formulaText();
                if (!expression.empty() && expression[0] == '=') expression.erase(0, 1);
                c.append_child((prefix + "f").c_str()).text().set(expression.c_str());
                break;
            }
        }
        book->modified[partName] = true;
        book->anyCellWritten = true;
    }

    int dateVariantOf(int style);
};

Worksheet::Worksheet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Worksheet::~Worksheet() = default;

const std::string& Worksheet::name() const { return impl_->name; }

CellValue Worksheet::cell(int row, int column) const {
    try {
        return impl_->read(CellRef::at(row, column));
    } catch (const BadReference& e) {
        throw BadReference(e.message(), impl_->where());
    }
}

CellValue Worksheet::cell(std::string_view a1) const {
    CellRef ref;
    try {
        ref = CellRef::parse(a1);
    } catch (const BadReference& e) {
        throw BadReference(e.message(), impl_->book->where(impl_->name, std::string(a1)));
    }
    return impl_->read(ref);
}

void Worksheet::set(int row, int column, const CellValue& value) {
    CellRef ref;
    try {
        ref = CellRef::at(row, column);
    } catch (const BadReference& e) {
        throw BadReference(e.message(), impl_->where());
    }
    impl_->write(ref, value);
}

void Worksheet::set(std::string_view a1, const CellValue& value) {
    CellRef ref;
    try {
        ref = CellRef::parse(a1);
    } catch (const BadReference& e) {
        throw BadReference(e.message(), impl_->book->where(impl_->name, std::string(a1)));
    }
    impl_->write(ref, value);
}

// ----------------------------------------------------------------- Workbook

struct Workbook::Impl : detail::BookData {
    void load() {
        if (!package.find("[Content_Types].xml")) throw FormatError("the package has no content types", where());
        workbookPart.clear();
        for (const auto& [id, rel] : relationships("")) {
            if (endsWith(rel.first, "/officeDocument")) workbookPart = rel.second;
        }
        if (workbookPart.empty() || !package.find(workbookPart)) {
            throw FormatError("the package holds no workbook", where());
        }
        pugi::xml_node workbook = document(workbookPart).document_element();
        if (!named(workbook, "workbook")) throw FormatError("the workbook part is not a workbook", where());
        if (pugi::xml_node pr = child(workbook, "workbookPr")) {
            date1904 = pr.attribute("date1904").as_bool();
        }

        std::map<std::string, std::string> targetById;
        for (const auto& [id, rel] : relationships(workbookPart)) {
            targetById[id] = rel.second;
            if (endsWith(rel.first, "/sharedStrings")) loadSharedStrings(rel.second);
            if (endsWith(rel.first, "/styles")) loadStyles(rel.second);
        }
        for (pugi::xml_node sheet : child(workbook, "sheets").children()) {
            if (!named(sheet, "sheet")) continue;
            const auto target = targetById.find(attributeByLocalName(sheet, "id").value());
            if (target == targetById.end()) {
                throw FormatError(std::string("sheet '") + sheet.attribute("name").value() + "' has no part", where());
            }
            sheetEntries.push_back({sheet.attribute("name").value(), target->second});
        }
    }

    void loadSharedStrings(const std::string& partName) {
        pugi::xml_document* doc = optionalDocument(partName);
        if (!doc) return;
        for (pugi::xml_node si : doc->document_element().children()) {
            if (named(si, "si")) sharedStrings.push_back(stringItemText(si));
        }
        // Read once; never written, since written text goes inline.
        docs.erase(partName);
    }

    void loadStyles(const std::string& partName) {
        pugi::xml_document* doc = optionalDocument(partName);
        if (!doc) return;
        stylesPart = partName;
        styles.doc = doc;
        pugi::xml_node sheet = doc->document_element();
        for (pugi::xml_node fmt : child(sheet, "numFmts").children()) {
            if (named(fmt, "numFmt")) {
                styles.customFormats[fmt.attribute("numFmtId").as_int()] = fmt.attribute("formatCode").value();
            }
        }
        for (pugi::xml_node xf : child(sheet, "cellXfs").children()) {
            if (named(xf, "xf")) styles.xfFormat.push_back(xf.attribute("numFmtId").as_int(0));
        }
    }

    Worksheet& open(std::string_view name) {
        const auto found = openSheets.find(name);
        if (found != openSheets.end()) return *found->second;
        for (const SheetEntry& entry : sheetEntries) {
            if (entry.name != name) continue;
            auto impl = std::make_unique<Worksheet::Impl>();
            impl->book = this;
            impl->name = entry.name;
            impl->partName = entry.partName;
            impl->doc = &document(entry.partName);
            impl->index();
            auto sheet = std::unique_ptr<Worksheet>(new Worksheet(std::move(impl)));
            Worksheet& ref = *sheet;
            openSheets.emplace(entry.name, std::move(sheet));
            return ref;
        }
        throw SheetNotFound("the workbook has no sheet '" + std::string(name) + "'", where(std::string(name)));
    }

    static void dropCachedResults(detail::SheetData& sheet) {
        for (auto& [number, row] : sheet.rows) {
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (!named(c, "c") || !child(c, "f")) continue;
                while (pugi::xml_node v = child(c, "v")) c.remove_child(v);
                c.remove_attribute("t");
            }
        }
    }

    void dropCalculationChain() {
        pugi::xml_document* rels = optionalDocument(relationshipsPartOf(workbookPart));
        if (!rels) return;
        for (pugi::xml_node r = rels->document_element().first_child(); r;) {
            pugi::xml_node next = r.next_sibling();
            if (named(r, "Relationship") && endsWith(r.attribute("Type").value(), "/calcChain")) {
                const std::string target = resolveTarget(directoryOf(workbookPart), r.attribute("Target").value());
                rels->document_element().remove_child(r);
                modified[relationshipsPartOf(workbookPart)] = true;
                package.remove(target);
                docs.erase(target);
                pugi::xml_document& types = document("[Content_Types].xml");
                for (pugi::xml_node o = types.document_element().first_child(); o;) {
                    pugi::xml_node after = o.next_sibling();
                    if (named(o, "Override") && std::string_view(o.attribute("PartName").value()) == "/" + target) {
                        types.document_element().remove_child(o);
                        modified["[Content_Types].xml"] = true;
                    }
                    o = after;
                }
            }
            r = next;
        }
    }

    void requestFullCalculation() {
        pugi::xml_node workbook = document(workbookPart).document_element();
        pugi::xml_node calcPr = child(workbook, "calcPr");
        if (!calcPr) {
            // calcPr follows these elements in the workbook's schema order.
            pugi::xml_node after;
            for (const char* name : {"sheets", "functionGroups", "externalReferences", "definedNames"}) {
                if (pugi::xml_node n = child(workbook, name)) after = n;
            }
            const std::string tag = prefixOf(workbook) + "calcPr";
            calcPr = after ? workbook.insert_child_after(tag.c_str(), after) : workbook.append_child(tag.c_str());
        }
        if (!calcPr.attribute("fullCalcOnLoad")) calcPr.append_attribute("fullCalcOnLoad");
        calcPr.attribute("fullCalcOnLoad") = "1";
        modified[workbookPart] = true;
    }

    void save(const std::string& destination) {
        if (anyCellWritten) {
            for (const SheetEntry& entry : sheetEntries) {
                Worksheet& sheet = open(entry.name);
                dropCachedResults(*sheet.impl_);
                modified[entry.partName] = true;
            }
            dropCalculationChain();
            requestFullCalculation();
        }
        for (const auto& [partName, changed] : modified) {
            if (!changed) continue;
            Package::Part* part = package.find(partName);
            if (!part) continue;
            part->data = serializeXml(*docs.at(partName));
        }
        try {
            package.write(destination);
        } catch (const Error& e) {
            throw IoError(e.message(), Location{destination, "", ""});
        }
    }
};

int Worksheet::Impl::dateVariantOf(int style) {
    Styles& styles = book->styles;
    const auto known = styles.dateVariantOfXf.find(style);
    if (known != styles.dateVariantOfXf.end()) return known->second;
    if (!styles.doc) throw FormatError("the workbook has no styles to give a date its format", where());

    pugi::xml_node sheet = styles.doc->document_element();
    const std::string prefix = prefixOf(sheet);
    int formatId = -1;
    for (const auto& [id, code] : styles.customFormats) {
        if (code == kDateFormatCode) formatId = id;
    }
    if (formatId < 0) {
        formatId = 164;
        for (const auto& [id, code] : styles.customFormats) formatId = std::max(formatId, id + 1);
        pugi::xml_node numFmts = child(sheet, "numFmts");
        if (!numFmts) numFmts = sheet.prepend_child((prefix + "numFmts").c_str());
        pugi::xml_node fmt = numFmts.append_child((prefix + "numFmt").c_str());
        fmt.append_attribute("numFmtId") = formatId;
        fmt.append_attribute("formatCode") = kDateFormatCode;
        if (!numFmts.attribute("count")) numFmts.append_attribute("count");
        numFmts.attribute("count") = static_cast<int>(styles.customFormats.size() + 1);
        styles.customFormats[formatId] = kDateFormatCode;
    }

    pugi::xml_node cellXfs = child(sheet, "cellXfs");
    if (!cellXfs) throw FormatError("the workbook's styles have no cell formats", where());
    pugi::xml_node source;
    int index = 0;
    for (pugi::xml_node xf : cellXfs.children()) {
        if (!named(xf, "xf")) continue;
        if (index++ == style) source = xf;
    }
    pugi::xml_node variant = source ? cellXfs.append_copy(source) : cellXfs.append_child((prefix + "xf").c_str());
    if (!variant.attribute("numFmtId")) variant.append_attribute("numFmtId");
    variant.attribute("numFmtId") = formatId;
    if (!variant.attribute("applyNumberFormat")) variant.append_attribute("applyNumberFormat");
    variant.attribute("applyNumberFormat") = "1";
    const int variantIndex = static_cast<int>(styles.xfFormat.size());
    styles.xfFormat.push_back(formatId);
    if (!cellXfs.attribute("count")) cellXfs.append_attribute("count");
    cellXfs.attribute("count") = static_cast<int>(styles.xfFormat.size());
    styles.dateVariantOfXf[style] = variantIndex;
    book->modified[book->stylesPart] = true;
    return variantIndex;
}

Workbook::Workbook(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

Workbook Workbook::open(const std::string& path, const OpenOptions& options) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    detail::PackageLimits limits;
    limits.maxPartSize = options.maxPartSize;
    limits.maxTotalSize = options.maxTotalSize;
    impl->package = Package::read(path, limits);
    impl->load();
    return Workbook(std::move(impl));
}

namespace {
std::string escapeAttribute(const std::string& text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += ch;
        }
    }
    return out;
}
}  // namespace

Workbook Workbook::create(const std::vector<std::string>& sheetNames) {
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const std::string mainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pkgRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

    std::string types = header + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                 "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                                 "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    std::string sheets;
    std::string rels = header + "<Relationships xmlns=\"" + pkgRelNs + "\">";
    for (std::size_t i = 0; i < sheetNames.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        sheets += "<sheet name=\"" + escapeAttribute(sheetNames[i]) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet" +
                n + ".xml\"/>";
    }
    types += "</Types>";
    rels += "<Relationship Id=\"rIdStyles\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
            "Target=\"styles.xml\"/></Relationships>";

    auto impl = std::make_unique<Impl>();
    Package& package = impl->package;
    package.add("[Content_Types].xml", types);
    package.add("_rels/.rels", header + "<Relationships xmlns=\"" + pkgRelNs +
                                   "\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                   "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    package.add("xl/workbook.xml", header + "<workbook xmlns=\"" + mainNs + "\" xmlns:r=\"" + relNs + "\"><sheets>" + sheets +
                                       "</sheets></workbook>");
    package.add("xl/_rels/workbook.xml.rels", rels);
    package.add("xl/styles.xml",
                header + "<styleSheet xmlns=\"" + mainNs +
                    "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                    "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
                    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
                    "</styleSheet>");
    for (std::size_t i = 0; i < sheetNames.size(); ++i) {
        package.add("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml",
                    header + "<worksheet xmlns=\"" + mainNs + "\"><sheetData/></worksheet>");
    }
    impl->load();
    return Workbook(std::move(impl));
}

const std::string& Workbook::path() const { return impl_->path; }

std::vector<std::string> Workbook::sheetNames() const {
    std::vector<std::string> names;
    for (const auto& entry : impl_->sheetEntries) names.push_back(entry.name);
    return names;
}

bool Workbook::hasSheet(std::string_view name) const {
    for (const auto& entry : impl_->sheetEntries) {
        if (entry.name == name) return true;
    }
    return false;
}

Worksheet& Workbook::sheet(std::string_view name) { return impl_->open(name); }

bool Workbook::usesDate1904() const { return impl_->date1904; }

void Workbook::save(const std::string& path) { impl_->save(path); }

}  // namespace xlsx
