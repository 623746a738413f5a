#pragma once
// The remembered fields of the three export dialogs (firm code and name, the
// request number that counts up, the date, the file name) under their keys of
// the config store, and the export file's name made from them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "engine/mat_list.h"

namespace kvf {

class TConfigStore;
class TkvfSetup;

enum class TExportFormat { TBM, Vorne, XML };

struct TExportParams {
  std::string firmId, firmName;
  int orderNo = 1;
  std::string orderName;  // the text exports: the document's number
  TDateTime date = 0;
  std::string orderList;  // the XML export: the order numbers
  std::string comment;    // the XML export
  bool upload = false;    // the XML export: upload after writing
  std::string fileName;
};

// Everything that differs between the formats, in one row each: a new
// distributor's format is a row here (and its bytes function).
struct TExportFormatDef {
  TExportFormat format;
  const char* key;          // "tbm": kvf's word for it and the export log's
  const char* name;         // "ТБМ Навигатор": in the questions and the messages
  const char* dialogTitle;  // "Экспорт \"ТБМ Навигатор\""
  const char* menuItem;     // the windows' menu item: its object name
  const char* menuCaption;  // and caption
  const char* storeKey;     // where the dialog's fields are remembered
  const char* extension;    // of the export file
  bool xmlFields;           // the dialog asks the order list, comment and upload, not the request's name
  // The file's content; an article the catalog lacks raises EKvfError.
  std::string (*bytes)(const TExportParams& params, const TkvfMatList& lines);
};
// The formats in the order of the menus.
const std::vector<TExportFormatDef>& ExportFormats();
const TExportFormatDef& ExportFormatOf(TExportFormat format);
// The format kvf calls `key` ("tbm", "vorne", "xml"); null for another word.
const TExportFormatDef* FindExportFormat(std::string_view key);

// The dialog's fields when it opens: the remembered ones (the number plus
// one), else the defaults; `documentNo` is the order's or selection's number.
// A store failure is shown and the defaults stand.
TExportParams LoadExportParams(TExportFormat format, const TConfigStore& store, const TkvfSetup& setup,
                               const std::string& documentNo, const std::string& exportDir, TDateTime now);
// Remembers the fields (a store failure is shown).
void SaveExportParams(TExportFormat format, TConfigStore& store, const TExportParams& params);
// The longest firm code (it becomes part of the export file's name).
inline constexpr int kFirmIdMaxLength = 20;
// What makes a firm code unfit for the file name it becomes part of: a
// character a file name cannot hold ("\\/:*?\"<>|" or a control character
// such as a line break), or more than kFirmIdMaxLength characters; nullopt
// for a good one.
std::optional<std::string> FirmIdProblem(const std::string& firmId);

// ExportDir + "/Z" + firm code + the number with at least four digits + ".txt" or ".xml".
std::string ExportFileName(TExportFormat format, const std::string& exportDir, const std::string& firmId, int orderNo);

}  // namespace kvf
