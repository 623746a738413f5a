#pragma once
// TSelectionWindow: the logic of the selection window without a window. It
// owns one order selection: adds whole orders from their files (or from the
// rows marked in the registry window), includes, sorts, moves and deletes
// items, refreshes them from their files, runs the properties, saves under
// the selection number (the rename question) and asks before closing. The Qt
// window is a thin view over it; kvf selection add uses it too.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orders/selection.h"

namespace kvf {

class TkvfSetup;
struct TkvfConfig;

class TSelectionWindowHost {
 public:
  virtual ~TSelectionWindowHost() = default;
  // "Выборка": the properties dialog; false on Cancel.
  virtual bool RunPropertiesDialog(TkvfOrderSelection& selection, bool& priceSettingsChanged) = 0;
  virtual std::optional<std::string> ChooseSaveName(const std::string& proposed) = 0;
  virtual bool SaveThroughFrame(bool saveAs) = 0;
  // UM_INITDOCUMENT or UM_ADDREGORDERS to this window, run after the current handler.
  virtual void Post(int message) = 0;
};

struct TSelectionRow {
  bool included = true;
  std::string orderNo, posNo, width, height, number, name, file;
};

class TSelectionWindow {
 public:
  static constexpr const char* kNewFileName = "NewSel.kfs370";

  // A new selection with the currency, tax rate and rates of the settings and the catalog.
  TSelectionWindow(TSelectionWindowHost& host, const TkvfConfig& config, TkvfSetup& setup);

  TkvfOrderSelection& Selection() { return *selection_; }
  const std::string& FileName() const { return fileName_; }
  bool IsNew() const { return isNew_; }
  bool IsSaved() const { return saved_; }
  int SelIndex() const { return selIndex_; }
  void Select(int index);
  std::string ProposedFileName() const;

  bool OpenSelection(const std::string& file);
  bool SaveSelection(const std::string& file = {});
  bool CanClose();
  void Activate();

  // The items of the order file: new ones appended, those already there
  // overwritten (their inclusion kept). The number of items touched; -1 when
  // the file did not load.
  int AddOrder(const std::string& file);
  // The orders of the registry's marked rows (number, file); a missing file is named.
  void AddFromRegistry(const std::vector<std::pair<std::string, std::string>>& rows);
  // The registry window whose marked rows are added after the properties dialog.
  void SetSourceRegistry(bool pending) { sourcePending_ = pending; }
  bool SourcePending() const { return sourcePending_; }

  void Properties();
  bool RefreshItems(bool ask);
  bool DeleteItem();
  void ToggleAllIncluded();
  void SetIncluded(int index, bool included);
  void SortByOrder();
  void SortByPos();
  void SortByName();
  void SortByFile();
  void MoveItem(int from, int to);

  // Rows as the list shows them: sizes without decimals in a row just filled
  // or added, with one decimal in a row refreshed after a change.
  TSelectionRow Row(int index, bool refreshed = false) const;
  std::vector<std::string> StatusTexts() const;  // number, name

  bool CanPrint() const { return selection_->HasIncluded(); }

 private:
  void Changed() { saved_ = false; }

  TSelectionWindowHost& host_;
  const TkvfConfig& config_;
  TkvfSetup& setup_;
  std::unique_ptr<TkvfOrderSelection> selection_;
  std::string fileName_ = kNewFileName;
  bool isNew_ = true, saved_ = true;
  std::string lastSelectionNo_;
  int selIndex_ = 0;
  bool sourcePending_ = false;
};

}  // namespace kvf
