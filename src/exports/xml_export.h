#pragma once
// The XML order file of the third distributor: root "Order" (Type, FileName),
// "Property" (CustomerID, Customer, No, OrderList, Comment, Date) and
// "ItemList" with one "Item" (Article, Article2, Article3, Name, Number) per
// material line, attributes in that order; XML 1.0, UTF-8.
#include <string>

#include "engine/mat_list.h"
#include "exports/export_params.h"

namespace kvf {

// The document's text. An article the catalog lacks raises EKvfError.
std::string XmlExportText(const TExportParams& params, const TkvfMatList& lines);


}  // namespace kvf
