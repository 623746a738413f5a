/*
 * Builds the distributor's XML order document in memory with pugixml and returns it as text. The
 * document holds a declaration, an Order root carrying the file's bare name, a Property node with
 * the header fields, and one Item per material line under ItemList. Each article attribute falls
 * back to the line's own article when the production lookup returns an empty string.
 */
#include "exports/xml_export.h"

#include <filesystem>
#include <fmt/format.h>
#include <pugixml.hpp>
#include <sstream>

#include "catalog/lookups.h"
#include "core/datetime.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/geometry.h"
#include "core/prompts.h"

namespace kvf {
namespace {

// An empty lookup result gives way to the line's own value: "" with own "A1" yields "A1", while a
// non-empty result passes through unchanged.
std::string OrOwn(const std::string& value, const std::string& own) { return value.empty() ? own : value; }

}  // namespace

std::string XmlExportText(const TExportParams& p, const TkvfMatList& lines) {
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  pugi::xml_node order = doc.append_child("Order");
  order.append_attribute("Type") = "XML Order File";
  // Only the last path component is written, so "/out/order.xml" becomes "order.xml".
  order.append_attribute("FileName") = std::filesystem::path(p.fileName).filename().string().c_str();
  pugi::xml_node property = order.append_child("Property");
  property.append_attribute("CustomerID") = p.firmId.c_str();
  property.append_attribute("Customer") = p.firmName.c_str();
  property.append_attribute("No") = std::to_string(p.orderNo).c_str();
  property.append_attribute("OrderList") = p.orderList.c_str();
  property.append_attribute("Comment") = p.comment.c_str();
  property.append_attribute("Date") = FormatDate(p.date).c_str();
  pugi::xml_node list = order.append_child("ItemList");
  for (const TkvfMatListItem& m : lines) {
    pugi::xml_node item = list.append_child("Item");
    item.append_attribute("Article") = OrOwn(GetProdArticle(m.FArticle, 1, true), m.FArticle).c_str();
    item.append_attribute("Article2") = OrOwn(GetProdArticle(m.FArticle, 2, true), m.FArticle).c_str();
    // The lookup has no third production article: the identifier itself.
    item.append_attribute("Article3") = OrOwn(GetProdArticle(m.FArticle, 3, true), m.FArticle).c_str();
    item.append_attribute("Name") = GetArticleName(m.FArticle, false).c_str();
    item.append_attribute("Number") = std::to_string(CascadeRound(m.FNumber)).c_str();
  }
  std::ostringstream out;
  // Output is indented by two spaces and encoded as UTF-8. The declaration node appended above is
  // already present, so save writes that node instead of adding its own.
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace kvf
