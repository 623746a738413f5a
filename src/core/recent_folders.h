#pragma once
// Where the file dialogs start: the folder last used for each kind of file,
// kept per user in the program's config store (under kRegRoot\LastFolders,
// saved with the settings when the program ends), and the names they propose.
#include <string>

namespace kvf {

class TConfigStore;

enum class TFileKind { Orders, Selections, Pdf, Templates, Documents, Catalogs };

// The store the folders are kept in; none (tests, kvf): nothing is remembered.
void SetRecentFoldersStore(TConfigStore* store);
// The folder last used for the kind when it still exists, else `fallback`.
std::string StartFolder(TFileKind kind, const std::string& fallback);
// The folder of the file the user chose becomes the kind's start folder.
void RememberFolder(TFileKind kind, const std::string& chosenFile);
// A report's printed title with the document's number, fit for a file name:
// "Бланк заказа ДЕМО-10" ("Бланк заказа" when there is no number yet).
std::string DocumentReportTitle(const std::string& title, const std::string& number);

}  // namespace kvf
