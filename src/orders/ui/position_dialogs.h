#pragma once
// The two dialogs of the order window: the new position ("Новая позиция":
// kind, figure with its picture, sizes with their couplings) and the order's
// properties ("Заказ": particulars, technical defaults, currency and rates,
// notes), thin views over TNewPosition and TOrderProps.
#include <QDialog>
#include <QPixmap>
#include <functional>
#include <memory>

#include "orders/new_position.h"
#include "orders/order_properties.h"

class QComboBox;
class QCheckBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollBar;
class QSpinBox;
class QTableWidget;

namespace kvf {

class TkvfOrder;
class TkvfConstruction;

// A document's currency and its rate list, edited in place: the rates inline
// (four decimals), "Установить текущий курс" reloads the catalog's.
class TRatesEditor : public QWidget {
 public:
  TRatesEditor(TkvfCurrencyRates& rates, int& currencyID, QWidget* parent = nullptr);
  QTableWidget* List() const { return list_; }
  void Fill();

 private:
  TkvfCurrencyRates& rates_;
  int& currencyID_;
  int opened_;
  QComboBox* currency_;
  QTableWidget* list_;
};

// The picture of a figure, drawn by the sketch code (no bitmaps).
QPixmap FigurePicture(int figure, const QSize& size);

// The "Примечания" page of the order's and the selection's properties: the
// lines in an editor ("Memo", set into `memo`) and a "Очистить" button.
QWidget* NotesPage(QWidget* parent, const std::vector<std::string>& lines, QPlainTextEdit*& memo);

class TSimplePosPropDlg : public QDialog {
 public:
  TSimplePosPropDlg(TkvfOrder& order, TkvfConstruction& position, int objectType, QWidget* parent = nullptr);
  // "Размеры позиции": opened on a position's figure and sizes; with
  // `sizesOnly` its number, name, quantity and kind are not offered.
  TSimplePosPropDlg(TkvfOrder& order, TkvfConstruction& position, const TOutlineParams& sizes, bool sizesOnly,
                    QWidget* parent = nullptr);
  static bool Execute(TkvfOrder& order, TkvfConstruction& position, int objectType, QWidget* parent = nullptr);
  // The order window's "Размеры...": OK resized and recalculated the position
  // (`needsFittings` when the number of sashes changed and the fittings dialog must follow).
  static bool ExecuteResize(TkvfOrder& order, TkvfConstruction& position, const TOutlineParams& sizes,
                            bool& needsFittings, QWidget* parent = nullptr);
  // The fittings dialog's "Размеры...": the sizes chosen, nullopt on Cancel.
  static std::optional<TOutlineParams> AskSizes(TkvfOrder& order, TkvfConstruction& position, QWidget* parent = nullptr);
  TNewPosition& Logic() { return logic_; }
  QScrollBar* FigScroll() const { return figScroll_; }
  QSpinBox* Edit(const char* name) const;  // "WidthEdit", "HeightEdit", "HXEdit", "HYEdit", "NumEdit"
  void accept() override;

 private:
  void Build();
  void ShowLogic();  // the edits from the logic, without their couplings firing
  TkvfOrder& order_;
  TkvfConstruction& position_;
  TNewPosition logic_;
  QLineEdit* posNo_;
  QLineEdit* name_;
  QComboBox* objType_;
  QScrollBar* figScroll_;
  QLabel* figImage_;
  QDoubleSpinBox* radius_;
  bool updating_ = false;
};

class TOrderPropDlg : public QDialog {
 public:
  TOrderPropDlg(TkvfOrder& order, QWidget* parent = nullptr);
  // True on OK; `priceSettingsChanged` tells whether tax or currency changed.
  static bool Execute(TkvfOrder& order, bool& priceSettingsChanged, QWidget* parent = nullptr);
  TOrderProps& Props() { return props_; }
  QLineEdit* Text(const char* name) const;  // "OrderNoEdit", "CustomerEdit", ...
  QComboBox* Combo(const char* name) const;  // "FurnSysEdit", "CurrencyCombo", ...
  QTableWidget* Rates() const { return rates_->List(); }
  void accept() override;
  bool PriceSettingsChanged() const { return priceChanged_; }

 private:
  void StoreControls();
  TkvfOrder& order_;
  TOrderProps props_;
  std::string originalNo_;
  QDateEdit* regDate_;
  QCheckBox* regDateCheck_;
  TRatesEditor* rates_;
  QDoubleSpinBox* nds_;
  QPlainTextEdit* memo_;
  bool priceChanged_ = false;
};

}  // namespace kvf
