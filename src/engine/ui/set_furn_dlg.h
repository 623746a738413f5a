#pragma once
// TSetFurnDlg ("Фурнитура"): the fittings dialog of one position, a thin view
// over TSetFurnController. Three tabs: "Основной комплект" (system, profile,
// colour, parameters, the sash's complects, handle height, the properties
// panel and the live sketch), "Доп. комплектация" and "Спецификация" (the
// calculated lines with prices, edited by hand). Every list is filled from its
// catalog filter when it drops down.
#include <QComboBox>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/set_furn.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

namespace kvf {

class TSketchView;

// A combo box whose list is read from the catalog each time it drops down;
// `closedUp` follows every closing of the list, `cleared` the Delete key.
class TListCombo : public QComboBox {
  Q_OBJECT

 public:
  explicit TListCombo(std::function<std::vector<TListRow>()> rows, QWidget* parent = nullptr);
  // Shows the value without reading the list; an empty id clears it.
  void SetCurrent(const std::string& id, const std::string& name);
  std::string CurrentId() const;
  void showPopup() override;
  void hidePopup() override;

 signals:
  void closedUp();
  void cleared();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<std::vector<TListRow>()> rows_;
};

class TSetFurnDlg : public QDialog {
 public:
  // Asks for other sizes of the position ("Размеры..."): the size dialog of
  // the order window; nullopt when cancelled. Without it there is no button.
  using TSizesAsker = std::function<std::optional<TOutlineParams>(TkvfConstruction&)>;

  TSetFurnDlg(TkvfConstruction* construction, TkvfSetup& setup, QWidget* parent = nullptr, TSizesAsker sizes = {});
  ~TSetFurnDlg() override;
  // Runs the dialog on the position; true when OK applied the choice.
  static bool Execute(TkvfConstruction* construction, TkvfSetup& setup, QWidget* parent = nullptr,
                      TSizesAsker sizes = {});

  TSetFurnController& Controller() { return *controller_; }
  TListCombo* Combo(TFurnList list) const;
  QTabWidget* Pages() const { return pages_; }
  QTableWidget* SpecGrid() const { return spec_; }
  QTreeWidget* Properties() const { return properties_; }
  QLabel* CostPanel() const { return cost_; }
  QCheckBox* NoRecalcCheck() const { return noRecalc_; }
  QRadioButton* SashRadio(int sash) const;
  // Picks a list row as the user would (by its id) and closes the list.
  void Choose(TFurnList list, const std::string& id);
  void accept() override;
  // Esc and "Отмена": with changes made, "Отменить изменения фурнитуры?" first.
  void reject() override;
  void done(int result) override;
  // Tests look at the "Почему нет?" window instead of running it.
  std::function<void(QDialog&)> ShowRefusedHook;

 private:
  void BuildMainPage(QWidget* page);
  void BuildAddPage(QWidget* page);
  void BuildSpecPage(QWidget* page);
  void LoadSashControls();
  // "?" beside a complect list: the system's complects it leaves out, and why.
  void ShowRefused(TFurnList list, const char* caption);
  void FillProperties();
  void FillAddComplects();
  void FillSpecification(const std::vector<TSpecRow>& rows);
  void StoreConstructionControls();
  void RefreshPreview();
  void OnPageChanged(int page);
  void EditLine(int row);
  TSlot SlotOf(TFurnList list) const;

  std::unique_ptr<TSetFurnController> controller_;
  TSizesAsker sizes_;
  QTabWidget* pages_ = nullptr;
  QLineEdit* posNo_ = nullptr;
  QSpinBox* number_ = nullptr;
  QLineEdit* width_ = nullptr;
  QLineEdit* thickness_ = nullptr;
  std::vector<std::pair<TFurnList, TListCombo*>> combos_;
  QRadioButton* radios_[2] = {};
  QLabel* falzSize_ = nullptr;
  QCheckBox* heightCheck_ = nullptr;
  QSpinBox* heightEdit_ = nullptr;
  QTreeWidget* properties_ = nullptr;
  TSketchView* sketch_ = nullptr;
  QListWidget* addList_ = nullptr;
  QTableWidget* spec_ = nullptr;
  std::vector<TSpecRow> specRows_;
  QLabel* cost_ = nullptr;
  QLabel* dopCompExists_ = nullptr;
  QCheckBox* noRecalc_ = nullptr;
  int shownPage_ = 0;
};

}  // namespace kvf
