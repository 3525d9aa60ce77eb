#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace xlsx::detail {

// Element and attribute lookups by local name, whatever namespace prefix a
// producer gave them.
std::string_view localName(std::string_view qualified);
std::string prefixOf(const pugi::xml_node& node);
bool named(const pugi::xml_node& node, std::string_view local);
pugi::xml_node child(const pugi::xml_node& parent, std::string_view local);
// The attribute whose local name is given, whatever namespace prefix it carries.
pugi::xml_attribute attributeByLocalName(const pugi::xml_node& node, std::string_view local);

// Part names of a package.
std::string directoryOf(const std::string& partName);
std::string relationshipsPartOf(const std::string& partName);
// A relationship target resolved against the folder of its source part.
std::string resolveTarget(const std::string& baseDirectory, const std::string& target);
bool endsWith(std::string_view text, std::string_view tail);

// Throws FormatError naming the part and the file.
std::unique_ptr<pugi::xml_document> parseXml(const std::string& data, const std::string& partName,
                                             const std::string& file);
std::string serializeXml(const pugi::xml_document& doc);

// Spreadsheet text stores characters that XML cannot hold as _xHHHH_.
std::string decodeEscapes(std::string_view text);
std::string encodeEscapes(std::string_view text);
// The visible text of a string item: its runs, without phonetic hints.
std::string stringItemText(const pugi::xml_node& item);

}  // namespace xlsx::detail
