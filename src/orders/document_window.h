#pragma once
// TDocumentWindow: what the main window asks of its document windows. The
// order window, the selection window and the registry window implement it; the
// frame routes every document command to the active one by its kind, and a
// command a kind does not have is never routed to it.
#include <optional>
#include <string>
#include <vector>

namespace kvf {

enum class TDocKind { Order, Selection, Registry };

// An open or save dialog. Filters are written "Caption|pattern|Caption|pattern";
// FilterIndex counts from 1.
struct TFileDialogSpec {
  std::string Title;
  std::string Filter;
  int FilterIndex = 1;
  std::string DefaultExt;  // "*.kfo370"
  std::string InitialDir;
  std::string FileName;
  bool Save = false;      // a save dialog asks before creating a file
  bool MultiSelect = false;
};
struct TFileChoice {
  std::vector<std::string> Files;
  int FilterIndex = 1;  // the entry chosen when the dialog closed
};


// The enabled state of the frame's document commands while a window is active.
struct TDocCommandStates {
  bool save = false;    // "Сохранить" and its tool button
  bool saveAs = false;  // "Сохранить как..."
  bool print = false;  // "Печать"
  // the order tool bar
  bool properties = false, add = false, edit = false, remove = false;
  // the registry tool bar
  bool registrate = false, openRegistered = false, deleteRegistered = false, archive = false;
  bool operator==(const TDocCommandStates&) const = default;
};

class TDocumentWindow {
 public:
  virtual ~TDocumentWindow() = default;

  virtual TDocKind Kind() const = 0;
  virtual TDocCommandStates CommandStates() const = 0;
  // The window became the active one: it publishes its currency, tax rate and
  // rate list as the pricing context of the settings.
  virtual void Activated() {}
  // UM_INITDOCUMENT: the properties dialog of a new, empty document.
  virtual void InitDocument() {}

  // Order and selection windows.
  virtual bool IsNew() const { return false; }  // no file yet
  virtual std::string FileName() const { return {}; }
  virtual std::string ProposedFileName() const { return {}; }
  // OpenOrder / OpenSelection; false after the window showed why.
  virtual bool OpenFile(const std::string& file) { return false; }
  // SaveOrder / SaveSelection under `file`, or under its own name when empty.
  virtual bool SaveFile(const std::string& file) { return false; }
  virtual void Properties() {}
  virtual void Add() {}  // a position, or an order of a selection
  virtual void Edit() {}
  virtual void Delete() {}
  virtual void Print() {}
  // A new selection takes the orders selected in this registry window.
  virtual void SetSourceRegistry(TDocumentWindow* registry) {}

  // The registry window.
  virtual bool HasSelectedRows() const { return false; }
  // The number and expanded order file of every marked row, in marking order;
  // the marks are cleared.
  virtual std::vector<std::pair<std::string, std::string>> TakeSelectedOrders() { return {}; }
  virtual void RegisterOrder() {}
  virtual void OpenRegistered() {}  // posts UM_OPENREGORDER to itself
  virtual void DeleteRegistered() {}
  virtual void Archive() {}
};

// What a document window asks of the frame it lives in.
class TDocumentFrame {
 public:
  virtual ~TDocumentFrame() = default;
  // "Сохранить" and "Сохранить как..." of the frame for this window.
  virtual bool SaveDocument(TDocumentWindow& window) = 0;
  virtual bool SaveDocumentAs(TDocumentWindow& window) = 0;
  // The frame's save dialog for this window with a proposed name; nullopt when cancelled.
  virtual std::optional<std::string> ChooseSaveName(TDocumentWindow& window, const std::string& proposed) = 0;
  // The frame's open dialog for an order file ("Заказ 370" preselected); nullopt when cancelled.
  virtual std::optional<std::string> ChooseOrderFile() = 0;
  // The frame's file dialog as described; nullopt when cancelled.
  virtual std::optional<TFileChoice> ChooseFiles(const TFileDialogSpec& spec) = 0;
  // A new document window of the kind on the file (the registry opening an order).
  virtual bool OpenDocument(TDocKind kind, const std::string& file) = 0;
  // The frame's status bar panels (0 the hints, 2 and 3 the order window's).
  virtual void SetStatusText(int panel, const std::string& text) = 0;
  // The window's own command states changed.
  virtual void DocumentStateChanged() = 0;
};

}  // namespace kvf
