/*
 * Describes the three export formats in one static table and builds the dialog state from it.
 * ExportFormatOf and FindExportFormat look up rows by enum or by key. A row's storeKey selects
 * where LoadExportParams reads and SaveExportParams writes the remembered fields, and its bytes
 * function produces the file. LoadExportParams overlays stored values on defaults, advances the
 * request number by one and derives fileName through ExportFileName. Saving after an export
 * therefore makes the next dialog offer the following number, and FirmIdProblem guards the firm
 * code that becomes part of the name.
 */
#include "exports/export_params.h"

#include <fmt/format.h>

#include <string_view>

#include "core/config_store.h"
#include "core/cp1251.h"
#include "core/configuration.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "exports/text_export.h"
#include "exports/xml_export.h"

namespace kvf {

const std::vector<TExportFormatDef>& ExportFormats() {
  // Built once on the first call and returned by reference, so the row pointers that
  // FindExportFormat returns stay valid for the rest of the program.
  static const std::vector<TExportFormatDef> formats = {
      {TExportFormat::TBM, "tbm", "ТБМ Навигатор", "Экспорт \"ТБМ Навигатор\"", "ExportTBMItem",
       "Экспорт в \"ТБМ Навигатор\"...", "SoftWare\\Dalnor\\Korvane\\Redavezur380\\TBM", ".txt", false,
       [](const TExportParams& p, const TkvfMatList& lines) { return TextExportBytes(TExportFormat::TBM, p, lines); }},
      {TExportFormat::Vorne, "vorne", "Ворне Бела", "Экспорт \"Ворне Бела\"", "ExportVorneItem",
       "Экспорт в \"Ворне Бела\"...", "SoftWare\\Dalnor\\Korvane\\Redavezur380\\VORNE", ".txt", false,
       [](const TExportParams& p, const TkvfMatList& lines) { return TextExportBytes(TExportFormat::Vorne, p, lines); }},
      {TExportFormat::XML, "xml", "XML", "Экспорт XML", "ExportXMLItem", "Экспорт в XML...", kConfigListKey, ".xml",
       true, XmlExportText},
  };
  return formats;
}

const TExportFormatDef& ExportFormatOf(TExportFormat format) {
  for (const TExportFormatDef& f : ExportFormats())
    if (f.format == format) return f;
  // Reached only for a TExportFormat value missing from the table, such as one cast from an
  // out-of-range integer.
  throw EKvfError("Неизвестный формат экспорта");
}

const TExportFormatDef* FindExportFormat(std::string_view key) {
  for (const TExportFormatDef& f : ExportFormats())
    if (key == f.key) return &f;
  return nullptr;
}

std::optional<std::string> FirmIdProblem(const std::string& firmId) {
  for (const char c : firmId) {
    // Bytes are read as unsigned so that UTF-8 bytes of 0x80 and above are not taken for control
    // characters. Only bytes below 0x20 and 0x7f are rejected.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f)
      return fmt::format("Шифр фирмы содержит непечатаемый символ (код {}): он не может быть частью имени файла", int{u});
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
      return fmt::format("Шифр фирмы \"{}\" не может быть частью имени файла (символ {})", firmId, c);
  }
  // Counts UTF-8 characters, not bytes, so a 20-letter Cyrillic code of 40 bytes still fits the
  // limit.
  const size_t length = Utf8Length(firmId);
  if (length > static_cast<size_t>(kFirmIdMaxLength))
    return fmt::format("Шифр фирмы: не более {} символов (введено {})", kFirmIdMaxLength, length);
  return std::nullopt;
}

std::string ExportFileName(TExportFormat format, const std::string& exportDir, const std::string& firmId, int orderNo) {
  return fmt::format("{}/Z{}{:04}{}", exportDir, firmId, orderNo, ExportFormatOf(format).extension);
}

TExportParams LoadExportParams(TExportFormat format, const TConfigStore& store, const TkvfSetup& setup,
                               const std::string& documentNo, const std::string& exportDir, TDateTime now) {
  TExportParams p;
  // Text formats default the code to 0000. XML starts empty so that the INN fallback below can
  // apply.
  p.firmId = format == TExportFormat::XML ? "" : "0000";
  p.firmName = setup.Firm.Name;
  p.orderNo = 1;
  p.date = now;
  p.upload = setup.ftpUpload;
  if (format == TExportFormat::XML)
    p.orderList = documentNo;
  else
    p.orderName = documentNo;
  const char* key = ExportFormatOf(format).storeKey;
  try {
    // Each stored value replaces its default only when present. A stored empty firm name is
    // ignored, but a stored empty firm code is kept.
    if (auto v = store.ReadString(key, "FirmID")) p.firmId = *v;
    if (auto v = store.ReadString(key, "FirmName"); v && !v->empty()) p.firmName = *v;
    // The store holds the last exported number, so the dialog offers the next one: stored 41 opens
    // as 42.
    if (auto v = store.ReadInt32(key, "OrderNo")) p.orderNo = *v + 1;
    if (auto v = store.ReadDateTime(key, "OrderDate")) p.date = *v;
  } catch (const EKvfError& e) {
    ShowError(fmt::format("Ошибка загрузки параметров из системного реестра!\r\n({})", e.what()));
  }
  // For XML, an empty code, whether default or stored, falls back to the firm INN from the setup.
  if (format == TExportFormat::XML && p.firmId.empty()) p.firmId = setup.Firm.INN;
  // The stored FileName is not read back; the name is always rebuilt from the current code and
  // number.
  p.fileName = ExportFileName(format, exportDir, p.firmId, p.orderNo);
  return p;
}

void SaveExportParams(TExportFormat format, TConfigStore& store, const TExportParams& p) {
  const char* key = ExportFormatOf(format).storeKey;
  try {
    store.WriteString(key, "FirmID", p.firmId);
    store.WriteString(key, "FirmName", p.firmName);
    store.WriteInteger(key, "OrderNo", p.orderNo);
    store.WriteDateTime(key, "OrderDate", p.date);
    store.WriteString(key, "FileName", p.fileName);
    // Save runs once after all five writes. An EKvfError from any write skips the remaining writes
    // and the Save.
    store.Save();
  } catch (const EKvfError& e) {
    ShowError(fmt::format("Ошибка записи параметров в системный реестр!\r\n({})", e.what()));
  }
}

}  // namespace kvf
