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

// Writes the document into params.fileName as the text exports do (folder,
// overwrite question, whole or not at all). Errors are shown ("Ошибка записи
// данных в файл экспорта XML ..."); true when the file was written — a file
// that was not is never uploaded.
bool WriteXmlExport(const TExportParams& params, const TkvfMatList& lines);

}  // namespace kvf
