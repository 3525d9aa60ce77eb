#include "xlsx/Xml.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "text/Text.h"
#include "xlsx/Errors.h"

namespace xlsx::detail {

namespace {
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
}  // namespace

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

}  // namespace xlsx::detail
