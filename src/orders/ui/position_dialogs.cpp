/*
 * Builds the dialogs that edit a position's properties and sizes and the order's properties.
 * TSimplePosPropDlg keeps its values in a logic object. Each control change calls a setter and
 * then ShowLogic, which rewrites every control while updating_ is set, so those rewrites do not
 * call the setters again. TOrderPropDlg copies the order's properties into props_. Its lookup
 * combos and TRatesEditor write into props_ directly, while StoreControls collects the plain edits
 * on OK; the number and the field lengths are then checked, and ApplyOrderProps writes everything
 * to the order. NotesPage and FigurePicture are shared helpers for a note page and a figure
 * preview.
 */
#include "orders/ui/position_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <fmt/format.h>

#include "core/ui/qt_text.h"
#include "core/ui/help_window.h"
#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "storage/table.h"
#include "core/configuration.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/text_utils.h"
#include "core/ui/dialog_buttons.h"
#include "engine/fittings_lists.h"
#include "engine/order.h"
#include "engine/ui/set_furn_dlg.h"
#include "orders/last_number.h"
#include "orders/registry_store.h"
#include "sizing/sketch.h"
#include "sizing/ui/qt_canvas.h"

namespace kvf {
namespace {


// The object name lets TSimplePosPropDlg::Edit find the spin box later. The range is 0 to 99999.
QSpinBox* SizeEdit(QWidget* parent, const char* name) {
  auto* e = new QSpinBox(parent);
  e->setObjectName(name);
  e->setRange(0, 99999);
  return e;
}

// The rows of a table under a filter (removed again), key and shown field.
std::vector<TListRow> TableRows(TTable& table, const std::string& filter, const char* key, const char* name) {
  // The table's cursor is moved to each row in turn and is left at the end.
  std::vector<TListRow> rows;
  auto read = [&] {
    for (table.First(); !table.Eof(); table.Next()) rows.push_back({table.AsString(key), table.AsString(name)});
  };
  if (filter.empty()) {
    read();
  } else {
    TFilterScope scope(table, filter);
    read();
  }
  return rows;
}

// The first row with a matching id gives the name. An id not in the list is shown as the raw id.
std::string NameOfRow(const std::vector<TListRow>& rows, const std::string& id) {
  for (const TListRow& r : rows)
    if (r.id == id) return r.name;
  return id;
}

QDate ToQDate(TDateTime d) {
  const TCalendarDate c = DecodeDate(d);
  return QDate(c.year, c.month, c.day);
}

TDateTime FromQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

}  // namespace

// The lines are joined with newlines and no trailing newline. memo is an output parameter, so the
// caller can read the edited text later. The clear button empties only the memo.
QWidget* NotesPage(QWidget* parent, const std::vector<std::string>& lines, QPlainTextEdit*& memo) {
  auto* notes = new QWidget(parent);
  memo = new QPlainTextEdit(notes);
  memo->setObjectName("Memo");
  std::string note;
  for (const std::string& line : lines) note += (note.empty() ? "" : "\n") + line;
  memo->setPlainText(Q(note));
  auto* clear = new QPushButton(Q("Очистить"), notes);
  clear->setObjectName("ClearBut");
  QObject::connect(clear, &QPushButton::clicked, memo, &QPlainTextEdit::clear);
  auto* notesLayout = new QVBoxLayout(notes);
  notesLayout->addWidget(memo);
  notesLayout->addWidget(clear, 0, Qt::AlignRight);
  return notes;
}

// Draws a preview of figure number `figure` on a white pixmap, using a sample construction with
// fixed sizes. For example, figure 1 uses sash layout 1 with B 1400, H 1400, X 700 and Y 700, and
// figure 3 uses B 1000, H 1400 and X 1000. If building or drawing throws, the pixmap stays white.
QPixmap FigurePicture(int figure, const QSize& size) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::white);
  TkvfConstruction sample(nullptr);
  sample.FSashLayout = figure == 1 ? 1 : figure == 2 ? 0 : 2;
  TOutlineParams p;
  p.Figure = figure;
  p.B = figure == 1 || figure == 2 ? 1400 : 1000;
  p.H = 1400;
  p.X = figure == 1 || figure == 2 ? 700 : figure == 3 || figure == 4 ? 1000 : 0;
  p.Y = figure == 1 || figure == 2 ? 700 : 0;
  // Figure 7 is the only figure drawn with radii, both set to 500.
  if (figure == 7) p.R1 = p.R2 = 500;
  try {
    sample.BuildOutlines(p, 0);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    TQtCanvas canvas(painter);
    // The sketch is drawn inside a 6-pixel margin.
    DrawSketch(sample, canvas, 6, 6, size.width() - 6, size.height() - 6, 1, {});
  } catch (const std::exception&) {  // a picture only
  }
  return pixmap;
}

// Constructor for a position whose object type is given, as opposed to the sizing constructor
// below.
TSimplePosPropDlg::TSimplePosPropDlg(TkvfOrder& order, TkvfConstruction& position, int objectType, QWidget* parent)
    : QDialog(parent), order_(order), position_(position), logic_(order, objectType) {
  Build();
}

TSimplePosPropDlg::TSimplePosPropDlg(TkvfOrder& order, TkvfConstruction& position, const TOutlineParams& sizes,
                                     bool sizesOnly, QWidget* parent)
    : QDialog(parent), order_(order), position_(position), logic_(position, sizes) {
  // The flag is set on logic_ before Build reads logic_'s values into the controls.
  logic_.sizesOnly = sizesOnly;
  Build();
  // With sizesOnly set, only the sizes and the figure stay editable.
  for (QWidget* w : std::initializer_list<QWidget*>{posNo_, name_, objType_, Edit("NumEdit")}) w->setEnabled(!sizesOnly);
  Edit("WidthEdit")->setFocus();  // the sizes are what this dialog is opened for
  Edit("WidthEdit")->selectAll();
}

void TSimplePosPropDlg::Build() {
  SetHelpTopic(this, "order");
  setWindowTitle(Q(logic_.Title()));
  posNo_ = new QLineEdit(this);
  posNo_->setObjectName("PosNoEdit");
  name_ = new QLineEdit(this);
  name_->setObjectName("NameEdit");
  // The minimum width is about 34 digit widths in the current font.
  name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 34);
  auto* number = SizeEdit(this, "NumEdit");
  // The count starts at 1, unlike the 0 minimum that SizeEdit sets.
  number->setRange(1, 99999);
  objType_ = new QComboBox(this);
  objType_->setObjectName("ObjTypeCombo");
  objType_->addItems({Q("Окно"), Q("Дверь с порогом")});
  figScroll_ = new QScrollBar(Qt::Horizontal, this);
  figScroll_->setObjectName("FigScroll");
  // The scroll bar selects figure numbers 0 to 7, the same numbers FigurePicture draws.
  figScroll_->setRange(0, 7);
  figImage_ = new QLabel(this);
  figImage_->setObjectName("FigImage");
  figImage_->setFixedSize(180, 180);
  figImage_->setFrameShape(QFrame::StyledPanel);
  radius_ = new QDoubleSpinBox(this);
  radius_->setObjectName("RadiusEdit");
  radius_->setRange(0, 99999);
  radius_->setDecimals(1);

  auto* form = new QFormLayout;
  form->addRow(Q("Позиция"), posNo_);
  form->addRow(Q("Наименование"), name_);
  form->addRow(Q("Количество"), number);
  form->addRow(Q("Тип"), objType_);
  form->addRow(Q("B, мм"), SizeEdit(this, "WidthEdit"));
  form->addRow(Q("H, мм"), SizeEdit(this, "HeightEdit"));
  form->addRow(Q("X, мм"), SizeEdit(this, "HXEdit"));
  form->addRow(Q("Y, мм"), SizeEdit(this, "HYEdit"));
  form->addRow(Q("R, мм"), radius_);
  auto* figure = new QVBoxLayout;
  figure->addWidget(figImage_);
  figure->addWidget(figScroll_);
  auto* top = new QHBoxLayout;
  top->addLayout(form, 1);
  top->addLayout(figure);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(DialogButtons(this));

  // coupled wraps a setter. Signals raised while ShowLogic is writing are dropped. Any other
  // change is passed to logic_, and then every control is redrawn, so values a setter changes
  // elsewhere in logic_ also show.
  auto coupled = [this](auto fn) {
    return [this, fn](auto value) {
      if (updating_) return;
      fn(value);
      ShowLogic();
    };
  };
  connect(figScroll_, &QScrollBar::valueChanged, this, coupled([this](int f) { logic_.SetFigure(f); }));
  connect(objType_, &QComboBox::currentIndexChanged, this, coupled([this](int t) { logic_.SetObjectType(t); }));
  connect(Edit("WidthEdit"), &QSpinBox::valueChanged, this, coupled([this](int v) { logic_.SetB(v); }));
  // The height is assigned to logic_ directly instead of through a setter.
  connect(Edit("HeightEdit"), &QSpinBox::valueChanged, this, coupled([this](int v) { logic_.H = v; }));
  connect(Edit("HXEdit"), &QSpinBox::valueChanged, this, coupled([this](int v) { logic_.SetX(v); }));
  connect(Edit("HYEdit"), &QSpinBox::valueChanged, this, coupled([this](int v) { logic_.SetY(v); }));
  connect(radius_, &QDoubleSpinBox::valueChanged, this, coupled([this](double v) { logic_.SetR(static_cast<float>(v)); }));
  // Leaving the radius edit calls LeaveR and then redraws the controls.
  connect(radius_, &QDoubleSpinBox::editingFinished, this, [this] {
    logic_.LeaveR();
    ShowLogic();
  });
  // Text edits are not coupled, because ShowLogic would rewrite the edit that is being typed in.
  connect(posNo_, &QLineEdit::textEdited, this, [this](const QString& t) { logic_.posNo = t.toStdString(); });
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { logic_.name = t.toStdString(); });
  connect(number, &QSpinBox::valueChanged, this, [this](int v) { logic_.number = v; });
  ShowLogic();
}

// Finds a spin box by its object name, or returns nullptr if none has that name.
QSpinBox* TSimplePosPropDlg::Edit(const char* name) const { return findChild<QSpinBox*>(QLatin1String(name)); }

void TSimplePosPropDlg::ShowLogic() {
  updating_ = true;
  posNo_->setText(Q(logic_.posNo));
  name_->setText(Q(logic_.name));
  Edit("NumEdit")->setValue(logic_.number);
  objType_->setCurrentIndex(logic_.ObjectType());
  figScroll_->setValue(logic_.Figure());
  Edit("WidthEdit")->setValue(logic_.B);
  Edit("HeightEdit")->setValue(logic_.H);
  Edit("HXEdit")->setValue(logic_.X);
  Edit("HYEdit")->setValue(logic_.Y);
  radius_->setValue(logic_.R);
  Edit("HXEdit")->setEnabled(logic_.XEnabled());
  Edit("HYEdit")->setEnabled(logic_.YEnabled());
  radius_->setEnabled(logic_.REnabled());
  // The figure preview is rebuilt on every redraw.
  figImage_->setPixmap(FigurePicture(logic_.Figure(), figImage_->size()));
  updating_ = false;
}

void TSimplePosPropDlg::accept() {
  // If Apply fails, the dialog stays open.
  if (logic_.Apply(order_, position_)) QDialog::accept();
}

bool TSimplePosPropDlg::Execute(TkvfOrder& order, TkvfConstruction& position, int objectType, QWidget* parent) {
  TSimplePosPropDlg dialog(order, position, objectType, parent);
  return dialog.exec() == QDialog::Accepted;
}

bool TSimplePosPropDlg::ExecuteResize(TkvfOrder& order, TkvfConstruction& position, const TOutlineParams& sizes,
                                      bool& needsFittings, QWidget* parent) {
  TSimplePosPropDlg dialog(order, position, sizes, false, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // needsFittings is written only when the dialog is accepted.
  needsFittings = dialog.Logic().NeedsFittings();
  return true;
}

std::optional<TOutlineParams> TSimplePosPropDlg::AskSizes(TkvfOrder& order, TkvfConstruction& position, QWidget* parent) {
  // Positions whose outline parameters cannot be read are refused with a message, before any
  // dialog opens.
  const auto sizes = OutlineParamsOf(position);
  if (!sizes) {
    ShowError("Фигуру этой позиции диалог размеров не строит: ее размеры здесь не меняются.");
    return std::nullopt;
  }
  // Opens in sizes-only mode. The result is logic_'s parameters after OK, and nullopt when the
  // dialog is cancelled.
  TSimplePosPropDlg dialog(order, position, *sizes, true, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Logic().Params();
}

TOrderPropDlg::TOrderPropDlg(TkvfOrder& order, QWidget* parent)
    : QDialog(parent), order_(order), props_(PropsOf(order)), originalNo_(order.FOrderNo) {
  setWindowTitle(Q("Заказ"));
  auto* pages = new QTabWidget(this);

  // "Реквизиты"
  auto* requisites = new QWidget(pages);
  auto* reqForm = new QFormLayout(requisites);
  auto text = [this, requisites](const char* name, const std::string& value) {
    auto* e = new QLineEdit(Q(value), requisites);
    e->setObjectName(name);
    return e;
  };
  auto* orderNoRow = new QHBoxLayout;
  orderNoRow->addWidget(text("OrderNoEdit", props_.orderNo));
  auto* hint = new QToolButton(requisites);
  hint->setText("...");
  hint->setToolTip(Q("Номер последнего заказа"));
  connect(hint, &QToolButton::clicked, this, [] {
    const auto last = ReadLastOrderNumber(Config().OrdersDir, ProgramDir());
    ShowInfo("Номер последнего заказа: " + last.value_or("???"));
  });
  orderNoRow->addWidget(hint);
  reqForm->addRow(Q("Номер заказа"), orderNoRow);
  regDate_ = new QDateEdit(ToQDate(props_.regDate), requisites);
  regDate_->setObjectName("RegDateEdit");
  regDate_->setCalendarPopup(true);
  regDate_->setDisplayFormat("dd.MM.yyyy");
  regDateCheck_ = new QCheckBox(requisites);
  regDateCheck_->setChecked(props_.regDateChecked);
  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(regDateCheck_);
  dateRow->addWidget(regDate_, 1);
  reqForm->addRow(Q("Дата"), dateRow);
  reqForm->addRow(Q("Дополнительный номер"), text("AltOrderNoEdit", props_.altOrderNo));
  reqForm->addRow(Q("Заказчик"), text("CustomerEdit", props_.customer));
  reqForm->addRow(Q("Объект"), text("ObjectNameEdit", props_.objectName));
  reqForm->addRow(Q("Адрес"), text("AddressEdit", props_.address));
  reqForm->addRow(Q("Телефоны"), text("PhonesEdit", props_.phones));
  // What the registry cannot keep cannot be typed (a longer value of an older
  // file stays as it is and is named when OK is pressed).
  for (const auto& [name, column] : {std::pair<const char*, const char*>{"OrderNoEdit", "No"},
                                     {"CustomerEdit", "Customer"},
                                     {"ObjectNameEdit", "Object"},
                                     {"AddressEdit", "Address"},
                                     {"PhonesEdit", "Phone"}}) {
    // A limit of 0 or less means the column has no limit.
    auto* edit = requisites->findChild<QLineEdit*>(name);
    const int limit = RegistryColumnLimit(column);
    // The limit is applied only when the current text fits. With a limit of 20, a 25-character
    // value keeps no maximum length and is named on OK, not truncated.
    if (edit && limit > 0 && edit->text().size() <= limit) edit->setMaxLength(limit);
  }
  QLineEdit* remark = text("RemEdit", props_.remark);
  // The remark's maximum length comes from kRemarkLength, not from RegistryColumnLimit like the
  // fields above.
  remark->setMaxLength(static_cast<int>(kRemarkLength));
  reqForm->addRow(Q("Примечание"), remark);

  // "Тех. данные"
  auto* tech = new QWidget(pages);
  auto* techForm = new QFormLayout(tech);
  // The context reads props_.furnSys when a list is built, so lists that depend on the furniture
  // system follow a later choice in its combo.
  auto context = [this] {
    TListContext c;
    c.furnSys = props_.furnSys;
    return c;
  };
  struct TLookup {
    const char* name;
    const char* caption;
    std::function<std::vector<TListRow>()> rows;
    std::string* value;
  };
  const TLookup lookups[] = {
      {"FurnSysEdit", "Система фурнитуры", [context] { return ListRows(TFurnList::FurnSys, context()); }, &props_.furnSys},
      {"ProfSysEdit", "Профильная система", [context] { return ListRows(TFurnList::ProfSys, context()); }, &props_.profSys},
      {"FurnColorEdit", "Цвет фурнитуры", [context] { return ListRows(TFurnList::Color, context()); }, &props_.furnColor},
      {"InnerProfColorEdit", "Цвет профиля внутри", [] { return TableRows(DM().T_Color, {}, "Color", "Name"); },
       &props_.innerColor},
      {"OuterProfColorEdit", "Цвет профиля снаружи", [] { return TableRows(DM().T_Color, {}, "Color", "Name"); },
       &props_.outerColor},
      {"HandleEdit", "Ручка", [this] { return TableRows(DM().T_FrnComp, HandleListFilter(props_.furnSys), "ID", "Name"); },
       &props_.handle},
  };
  // The rows are read once here only to find the name of the current value. If reading throws, the
  // raw id is shown.
  for (const TLookup& l : lookups) {
    auto* combo = new TListCombo(l.rows, tech);
    combo->setObjectName(l.name);
    std::string* value = l.value;
    std::vector<TListRow> now;
    try {
      now = l.rows();
    } catch (const std::exception&) {  // the value without its name; the list says why when it opens
    }
    combo->SetCurrent(*value, NameOfRow(now, *value));
    // value points into props_, which lives as long as the dialog, so a chosen id is written
    // straight into props_.
    connect(combo, &QComboBox::activated, this, [combo, value] { *value = combo->CurrentId(); });
    techForm->addRow(Q(l.caption), combo);
  }
  struct TIntLookup {
    const char* name;
    const char* caption;
    std::function<std::vector<TListRow>()> rows;
    int* value;
  };
  const TIntLookup intLookups[] = {
      {"MaterialEdit", "Материал", [] { return TableRows(DM().T_Material, {}, "ID", "Name"); }, &props_.material},
      {"FalzCombo", "Фальц", [] { return ListRows(TFurnList::Falz, {}); }, &props_.falzType},
      {"DornCombo", "Дорнмасс", [] { return ListRows(TFurnList::Dorn, {}); }, &props_.dornType},
      {"StulpTypeCombo", "Тип штульпа", [] { return ListRows(TFurnList::StulpType, {}); }, &props_.stulpType},
      {"OpenTypeCombo", "Тип открывания", [] { return ListRows(TFurnList::OpenType, {}); }, &props_.flugelType},
  };
  for (const TIntLookup& l : intLookups) {
    auto* combo = new TListCombo(l.rows, tech);
    combo->setObjectName(l.name);
    int* value = l.value;
    std::vector<TListRow> now;
    try {
      now = l.rows();
    } catch (const std::exception&) {  // the value without its name; the list says why when it opens
    }
    // 0 means no choice and becomes an empty id. For example, 3 becomes "3".
    const std::string id = *value == 0 ? std::string() : std::to_string(*value);
    combo->SetCurrent(id, NameOfRow(now, id));
    // StrToIntOrZero turns an empty id back into 0.
    connect(combo, &QComboBox::activated, this, [combo, value] { *value = StrToIntOrZero(combo->CurrentId()); });
    techForm->addRow(Q(l.caption), combo);
  }

  // "Валюта"
  auto* money = new QWidget(pages);
  // The editor holds references to props_.rates and props_.currencyID and writes into them as they
  // are edited.
  rates_ = new TRatesEditor(props_.rates, props_.currencyID, money);
  nds_ = new QDoubleSpinBox(money);
  nds_->setObjectName("NDSTaxEdit");
  nds_->setRange(0, 999.99);
  nds_->setDecimals(2);
  nds_->setValue(props_.nds);
  auto* moneyLayout = new QVBoxLayout(money);
  moneyLayout->addWidget(rates_);
  auto* ndsRow = new QFormLayout;
  ndsRow->addRow(Q("НДС, %"), nds_);
  moneyLayout->addLayout(ndsRow);

  // "Примечания"
  QWidget* notes = NotesPage(pages, props_.note, memo_);

  pages->addTab(requisites, Q("Реквизиты"));
  pages->addTab(tech, Q("Тех. данные"));
  pages->addTab(money, Q("Валюта"));
  pages->addTab(notes, Q("Примечания"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addWidget(DialogButtons(this));
  resize(560, 460);
}

TRatesEditor::TRatesEditor(TkvfCurrencyRates& rates, int& currencyID, QWidget* parent)
    : QWidget(parent), rates_(rates), currencyID_(currencyID), opened_(currencyID),
      currency_(new QComboBox(this)), list_(new QTableWidget(0, 2, this)) {
  currency_->setObjectName("CurrencyCombo");
  list_->setObjectName("RateList");
  list_->setHorizontalHeaderLabels({Q("Валюта"), Q("Курс")});
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setStretchLastSection(true);
  auto* reset = new QPushButton(Q("Установить текущий курс"), this);
  reset->setObjectName("CurrencyBut");
  auto* form = new QFormLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow(Q("Валюта"), currency_);
  form->addRow(Q("Курсы валют"), list_);
  form->addRow(QString(), reset);
  connect(reset, &QPushButton::clicked, this, [this] {  // the catalog's rates, the currency as it was
    // The rates are cleared before LoadCurrencyRates runs, so the list holds only the catalog's
    // rates afterwards.
    rates_.clear();
    LoadCurrencyRates(rates_);
    currencyID_ = opened_;
    Fill();
  });
  // The item data is the currency ID that Fill stored.
  connect(currency_, &QComboBox::activated, this, [this] { currencyID_ = currency_->currentData().toInt(); });
  connect(list_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Only the rate column of existing rows is handled.
    if (item->column() != 1 || item->row() >= static_cast<int>(rates_.size())) return;
    bool ok = false;
    // A comma is accepted as the decimal sign. Text that does not parse keeps the old rate.
    const double rate = QString(item->text()).replace(',', '.').toDouble(&ok);
    if (ok) rates_[static_cast<size_t>(item->row())].FRate = static_cast<float>(rate);
    // The cell is rewritten with signals blocked, so the rewrite does not trigger this handler
    // again. For example, "1,5" becomes 1.5 and is shown as "1.5000".
    const QSignalBlocker block(list_);
    item->setText(Q(fmt::format("{:.4f}", rates_[static_cast<size_t>(item->row())].FRate)));
  });
  Fill();
}

void TRatesEditor::Fill() {
  // Signals are blocked so that the items set below do not trigger the rate handler.
  const QSignalBlocker block(list_);
  currency_->clear();
  list_->setRowCount(static_cast<int>(rates_.size()));
  for (int i = 0; i < static_cast<int>(rates_.size()); ++i) {
    const TkvfCurrencyItem& r = rates_[static_cast<size_t>(i)];
    const QString name = Q(GetCurrencyName(r.FCurrencyID));
    currency_->addItem(name, r.FCurrencyID);
    auto* nameItem = new QTableWidgetItem(name);
    nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
    list_->setItem(i, 0, nameItem);
    auto* rateItem = new QTableWidgetItem(Q(fmt::format("{:.4f}", r.FRate)));
    rateItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    list_->setItem(i, 1, rateItem);
  }
  // If currencyID_ is not among the rates, findData returns -1 and no currency is selected.
  currency_->setCurrentIndex(currency_->findData(currencyID_));
}

QLineEdit* TOrderPropDlg::Text(const char* name) const { return findChild<QLineEdit*>(QLatin1String(name)); }
QComboBox* TOrderPropDlg::Combo(const char* name) const { return findChild<QComboBox*>(QLatin1String(name)); }

// The lookup combos and the rates have already written props_. This copies only the plain edits,
// the date, the VAT and the note.
void TOrderPropDlg::StoreControls() {
  props_.orderNo = Text("OrderNoEdit")->text().toStdString();
  props_.altOrderNo = Text("AltOrderNoEdit")->text().toStdString();
  props_.customer = Text("CustomerEdit")->text().toStdString();
  props_.objectName = Text("ObjectNameEdit")->text().toStdString();
  props_.address = Text("AddressEdit")->text().toStdString();
  props_.phones = Text("PhonesEdit")->text().toStdString();
  props_.remark = Text("RemEdit")->text().toStdString();
  props_.regDate = FromQDate(regDate_->date());
  props_.regDateChecked = regDateCheck_->isChecked();
  props_.nds = static_cast<float>(nds_->value());
  props_.note.clear();
  for (const QString& line : memo_->toPlainText().split('\n')) props_.note.push_back(line.toStdString());
  // An empty memo splits into one empty line and is stored as no lines at all.
  if (props_.note.size() == 1 && props_.note[0].empty()) props_.note.clear();
}

void TOrderPropDlg::accept() {
  StoreControls();
  if (!CheckOrderNumber(props_.orderNo, originalNo_) || !CheckRegistryLengths(props_)) return;  // the dialog stays open
  // ApplyOrderProps runs only after both checks pass. Its result is what PriceSettingsChanged
  // reports.
  priceChanged_ = ApplyOrderProps(props_, order_, Setup());
  QDialog::accept();
}

bool TOrderPropDlg::Execute(TkvfOrder& order, bool& priceSettingsChanged, QWidget* parent) {
  TOrderPropDlg dialog(order, parent);
  const bool ok = dialog.exec() == QDialog::Accepted;
  // When the dialog is cancelled, priceSettingsChanged is false.
  priceSettingsChanged = ok && dialog.PriceSettingsChanged();
  return ok;
}

}  // namespace kvf
