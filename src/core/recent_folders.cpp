/*
 * Keeps, for each kind of file, the folder of the file last chosen as a string value under
 * kRegRoot\LastFolders of the installed config store, and builds report titles fit for file names.
 * With no store installed, nothing is read or written.
 */
#include "core/recent_folders.h"

#include <filesystem>

#include "core/config_store.h"
#include "core/configuration.h"
#include "core/text_utils.h"

namespace kvf {
namespace {

TConfigStore* g_store = nullptr;

const char* ValueName(TFileKind kind) {
  switch (kind) {
    case TFileKind::Orders: return "Orders";
    case TFileKind::Selections: return "Selections";
    case TFileKind::Pdf: return "Pdf";
    case TFileKind::Templates: return "Templates";
    case TFileKind::Documents: return "Documents";
    case TFileKind::Catalogs: return "Catalogs";
  }
  return "Other";
}

std::string Key() { return std::string(kRegRoot) + "\\LastFolders"; }

}  // namespace

void SetRecentFoldersStore(TConfigStore* store) { g_store = store; }

std::string StartFolder(TFileKind kind, const std::string& fallback) {
  if (!g_store) return fallback;
  const auto folder = g_store->ReadString(Key(), ValueName(kind));
  std::error_code ec;
  // The error_code overload makes an unreadable path count as no directory instead of throwing.
  return folder && !folder->empty() && std::filesystem::is_directory(*folder, ec) ? *folder : fallback;
}

void RememberFolder(TFileKind kind, const std::string& chosenFile) {
  if (!g_store || chosenFile.empty()) return;
  const std::string folder = std::filesystem::path(chosenFile).parent_path().string();
  // A bare file name such as "a.pdf" has no parent folder, so nothing is written.
  if (!folder.empty()) g_store->WriteString(Key(), ValueName(kind), folder);
}

std::string DocumentReportTitle(const std::string& title, const std::string& number) {
  // The number is trimmed; a blank number gives the title alone.
  std::string text = Trim(number).empty() ? title : title + " " + Trim(number);
  SafeFileName(text);
  return text;
}

}  // namespace kvf
