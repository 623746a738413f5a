/*
 * Builds the fittings dialog of one position as a view over TSetFurnController. The constructor
 * lays out a header row, three tabs and a bottom row, then loads the current sash's controls and
 * the sketch. Signal lambdas write user choices into the controller, and Fill* methods then
 * re-read derived state from it: properties, additional complects, falz size and specification.
 * Before a controller call that reads the typed fields (preview, opening the specification, OK,
 * cancel, close), StoreConstructionControls copies those fields in. TListCombo reads its rows only
 * when its list opens, so at build time stored values are shown through SetCurrent alone.
 */
#include "engine/ui/set_furn_dlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ui/qt_text.h"
#include "core/ui/help_window.h"
#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "catalog/ui/pick_dialogs.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/text_utils.h"
#include "core/ui/dialog_buttons.h"
#include "sizing/ui/sketch_view.h"

namespace kvf {
namespace {


// The seven complect lists in TSlot order. Index i here is cast to TSlot i in BuildMainPage,
// LoadSashControls and SlotOf, and the captions and names arrays in BuildMainPage follow the same
// order, so reordering this array remaps slots.
constexpr TFurnList kComplectLists[] = {TFurnList::Complect, TFurnList::Handle,   TFurnList::Hinge, TFurnList::Lock,
                                        TFurnList::Cylinder, TFurnList::Drive, TFurnList::Latch};

// What a list shows for a stored value.
std::string NameOf(TFurnList list, const std::string& id) {
  // An empty id means nothing is chosen, so no catalog lookup is made.
  if (id.empty()) return {};
  switch (list) {
    case TFurnList::FurnSys: return GetSystemName(id);
    case TFurnList::ProfSys: return GetProfSysName(id);
    case TFurnList::Color: return GetColorName(id);
    // These four lists keep integer codes as decimal text (see IdText), so the id is turned back
    // into a number before the lookup, e.g. "3" becomes 3.
    case TFurnList::Falz: return GetFalzName(StrToIntOrZero(id));
    case TFurnList::Dorn: return GetDornName(StrToIntOrZero(id));
    case TFurnList::StulpType: return GetStulpName(StrToIntOrZero(id));
    case TFurnList::OpenType: return GetOpenName(StrToIntOrZero(id));
    // The other lists, including the seven complect lists, resolve through FindComplectName and
    // take the name part of the returned pair.
    default: return FindComplectName(id).second;
  }
}

// Zero stands for no choice and maps to the empty id that SetCurrent treats as clearing; e.g. 0
// gives "" and 12 gives "12".
std::string IdText(int id) { return id == 0 ? std::string() : std::to_string(id); }

}  // namespace

// The row source is stored, not called; it runs only in showPopup.
TListCombo::TListCombo(std::function<std::vector<TListRow>()> rows, QWidget* parent)
    : QComboBox(parent), rows_(std::move(rows)) {
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(22);
  setMaxVisibleItems(20);
}

// Puts a single item holding the stored value, so the combo shows it without querying the catalog.
// The name falls back to the id when empty. An empty id leaves no items, so CurrentId then returns
// "".
void TListCombo::SetCurrent(const std::string& id, const std::string& name) {
  clear();
  if (id.empty()) return;
  addItem(Q(name.empty() ? id : name), Q(id));
  setCurrentIndex(0);
}

// An index of -1 (after Delete, or when the id was not found in the list) reads as the empty id.
std::string TListCombo::CurrentId() const { return currentIndex() < 0 ? std::string() : currentData().toString().toStdString(); }

void TListCombo::showPopup() {
  // Saved before the list is cleared, so the same row can be selected again in the freshly read
  // list.
  const std::string current = CurrentId();
  try {
    // Rows are read before anything is cleared. If the read throws, the combo keeps its old item
    // and the list does not open.
    const std::vector<TListRow> rows = rows_();
    // Stops clear() and the index reset from emitting change signals to listeners while the list
    // is rebuilt.
    const QSignalBlocker block(this);
    clear();
    for (const TListRow& r : rows) addItem(Q(r.name.empty() ? r.id : r.name), Q(r.id));
    // findData gives -1 when the stored id is not in the new list, which leaves nothing selected.
    setCurrentIndex(findData(Q(current)));
  } catch (const std::exception& e) {
    ShowError(e.what());
    return;
  }
  QComboBox::showPopup();
}

void TListCombo::hidePopup() {
  // closedUp follows each closing of the list, whether or not a row was picked; the dialog uses it
  // to refresh the preview.
  QComboBox::hidePopup();
  emit closedUp();
}

void TListCombo::keyPressEvent(QKeyEvent* event) {
  // Delete clears the selection without reaching QComboBox, and `cleared` lets the dialog drop the
  // slot. Other keys go to the base class.
  if (event->key() == Qt::Key_Delete) {
    setCurrentIndex(-1);
    emit cleared();
    return;
  }
  QComboBox::keyPressEvent(event);
}

// The controller is owned here. The pages must be built before LoadSashControls, which touches the
// combos and height widgets made in BuildMainPage.
TSetFurnDlg::TSetFurnDlg(TkvfConstruction* construction, TkvfSetup& setup, QWidget* parent, TSizesAsker sizes)
    : QDialog(parent), controller_(std::make_unique<TSetFurnController>(construction, setup)), sizes_(std::move(sizes)) {
  setWindowTitle(Q("Фурнитура"));
  SetHelpTopic(this, "fittings");
  posNo_ = new QLineEdit(Q(controller_->posNo), this);
  posNo_->setObjectName("PosNoEdit");
  // Wide enough for about ten digits.
  posNo_->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10);
  number_ = new QSpinBox(this);
  number_->setObjectName("NumEdit");
  // The quantity is kept between 1 and 99999; QSpinBox clamps a stored value outside that range.
  number_->setRange(1, 99999);
  number_->setValue(controller_->number);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(Q("Позиция"), this));
  top->addWidget(posNo_);
  top->addSpacing(16);
  top->addWidget(new QLabel(Q("Количество"), this));
  top->addWidget(number_);
  top->addStretch();

  pages_ = new QTabWidget(this);
  auto* main = new QWidget(pages_);
  auto* add = new QWidget(pages_);
  auto* spec = new QWidget(pages_);
  BuildMainPage(main);
  BuildAddPage(add);
  BuildSpecPage(spec);
  pages_->addTab(main, Q("Основной комплект"));
  pages_->addTab(add, Q("Доп. комплектация"));
  pages_->addTab(spec, Q("Спецификация"));
  // Connected after the tabs are added, so the index change caused by adding the first tab does
  // not reach OnPageChanged.
  connect(pages_, &QTabWidget::currentChanged, this, &TSetFurnDlg::OnPageChanged);

  dopCompExists_ = new QLabel(Q(">> Смотри также дополнительную комплектацию <<"), this);
  dopCompExists_->setObjectName("DopCompExistsLab");
  dopCompExists_->setStyleSheet("color: red; font-weight: bold;");
  noRecalc_ = new QCheckBox(Q("Не пересчитывать комплект"), this);
  noRecalc_->setObjectName("NoRecalcCheck");
  // The flag is written straight into the controller. FillSpecification and the sizes button set
  // the box back from the controller's value.
  connect(noRecalc_, &QCheckBox::toggled, this, [this](bool on) { controller_->noRecalc = on; });
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(dopCompExists_);
  bottom->addStretch();
  bottom->addWidget(noRecalc_);
  bottom->addWidget(DialogButtons(this));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(pages_, 1);
  layout->addLayout(bottom);
  resize(1040, 660);

  // LoadSashControls fills the sash's combos, properties and additional complects. RefreshPreview
  // then copies the typed fields in and redraws the sketch.
  LoadSashControls();
  RefreshPreview();
  heightCheck_->setEnabled(controller_->HeightCheckEnabled());
  // shownPage_ starts at 0 to match this tab.
  pages_->setCurrentIndex(0);
}

TSetFurnDlg::~TSetFurnDlg() {
  // Hiding the children later (focus leaving an edit) must not reach the controller, gone by then.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

// Errors thrown while building or running the dialog are shown and reported as false, the same
// result as a cancel.
bool TSetFurnDlg::Execute(TkvfConstruction* construction, TkvfSetup& setup, QWidget* parent, TSizesAsker sizes) {
  try {
    TSetFurnDlg dialog(construction, setup, parent, std::move(sizes));
    return dialog.exec() == QDialog::Accepted;
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
}

void TSetFurnDlg::BuildMainPage(QWidget* page) {
  // Each combo is registered in combos_ so Combo(list) can find it. Its rows come from
  // controller_->Rows(list) at the moment the list opens.
  auto combo = [this, page](TFurnList list, const char* name) {
    auto* c = new TListCombo([this, list] { return controller_->Rows(list); }, page);
    c->setObjectName(name);
    combos_.emplace_back(list, c);
    return c;
  };
  // The construction's system, profile, colour and parameters.
  TSetFurnController& ctl = *controller_;
  TListCombo* furnSys = combo(TFurnList::FurnSys, "FurnSysCombo");
  TListCombo* profSys = combo(TFurnList::ProfSys, "ProfSysCombo");
  TListCombo* color = combo(TFurnList::Color, "ColorCombo");
  furnSys->SetCurrent(ctl.FurnSys(), NameOf(TFurnList::FurnSys, ctl.FurnSys()));
  profSys->SetCurrent(ctl.profSys, NameOf(TFurnList::ProfSys, ctl.profSys));
  color->SetCurrent(ctl.color, NameOf(TFurnList::Color, ctl.color));
  // The profile combo is emptied after each system pick, even when SetFurnSys threw.
  connect(furnSys, &QComboBox::activated, this, [this, furnSys, profSys] {
    try {
      controller_->SetFurnSys(furnSys->CurrentId());
    } catch (const std::exception& e) {
      ShowError(e.what());
    }
    profSys->SetCurrent({}, {});
  });
  connect(profSys, &QComboBox::activated, this, [this, profSys] { controller_->profSys = profSys->CurrentId(); });
  connect(color, &QComboBox::activated, this, [this, color] { controller_->color = color->CurrentId(); });

  auto* system = new QGroupBox(Q("Система"), page);
  auto* systemForm = new QFormLayout(system);
  systemForm->addRow(Q("Фурнитура"), furnSys);
  systemForm->addRow(Q("Профиль"), profSys);
  systemForm->addRow(Q("Цвет"), color);

  auto* params = new QGroupBox(Q("Параметры профиля"), page);
  auto* paramsForm = new QFormLayout(params);
  // Each parameter combo writes its integer code straight into the controller field its pointer
  // names.
  const std::tuple<TFurnList, const char*, const char*, int*> paramCombos[] = {
      {TFurnList::Falz, "FalzCombo", "Фальц", &ctl.falzType},
      {TFurnList::StulpType, "StulpTypeCombo", "Штульп", &ctl.stulpType},
      {TFurnList::OpenType, "OpenTypeCombo", "Открывание", &ctl.flugelType}};
  for (const auto& [list, name, caption, value] : paramCombos) {
    TListCombo* c = combo(list, name);
    c->SetCurrent(IdText(*value), NameOf(list, IdText(*value)));
    // Copied into a plain variable, so the lambda captures a pointer rather than the structured
    // binding.
    int* target = value;
    connect(c, &QComboBox::activated, this, [c, target] { *target = StrToIntOrZero(c->CurrentId()); });
    auto* label = new QLabel(Q(caption), params);
    // The stulp type is editable only when the construction has two sashes.
    if (list == TFurnList::StulpType) {
      label->setObjectName("StulpTypeLab");
      label->setEnabled(ctl.TwoSashes());
      c->setEnabled(ctl.TwoSashes());
    }
    paramsForm->addRow(label, c);
  }
  TListCombo* dorn = combo(TFurnList::Dorn, "DornCombo");
  // The dorn type goes into the current sash's settings through Set(), so LoadSashControls reloads
  // it after a sash switch.
  connect(dorn, &QComboBox::activated, this, [this, dorn] { controller_->Set().FDornType = StrToIntOrZero(dorn->CurrentId()); });
  paramsForm->addRow(Q("Дорнмасс"), dorn);
  width_ = new QLineEdit(Q(ctl.widthText), params);
  width_->setObjectName("WidthEdit");
  thickness_ = new QLineEdit(Q(ctl.thicknessText), params);
  thickness_->setObjectName("ThicknessEdit");
  paramsForm->addRow(Q("Ширина профиля, мм"), width_);
  paramsForm->addRow(Q("Толщина профиля, мм"), thickness_);

  // The sash being edited and its complects.
  auto* sash = new QGroupBox(Q("Створка"), page);
  auto* sashLayout = new QGridLayout(sash);
  auto* show = new QLabel(Q("ПОКАЗАТЬ:"), sash);
  show->setObjectName("StulpFlugelLab");
  show->setEnabled(ctl.TwoSashes());
  auto* radios = new QHBoxLayout;
  radios->addWidget(show);
  // Two radio buttons for sash 0 and sash 1. A click switches the controller's sash, then reloads
  // the per-sash controls and the sketch.
  for (int s = 0; s < 2; ++s) {
    radios_[s] = new QRadioButton(Q(ctl.SashCaption(s)), sash);
    radios_[s]->setObjectName(s == 0 ? "LeftFlugelRadio" : "RightFlugelRadio");
    radios_[s]->setEnabled(ctl.TwoSashes());
    radios->addWidget(radios_[s]);
    connect(radios_[s], &QRadioButton::clicked, this, [this, s] {
      controller_->SwitchSash(s);
      LoadSashControls();
      RefreshPreview();
    });
  }
  radios->addStretch();
  // CurrentSash indexes radios_, so it is expected to be 0 or 1.
  radios_[ctl.CurrentSash()]->setChecked(true);
  sashLayout->addLayout(radios, 0, 0, 1, 4);
  falzSize_ = new QLabel(sash);
  falzSize_->setObjectName("FalzSizeLab");
  sashLayout->addWidget(new QLabel(Q("Размер створки"), sash), 1, 0);
  // The falz size label spans two columns when the sizes button takes the fourth, and three
  // columns otherwise.
  sashLayout->addWidget(falzSize_, 1, 1, 1, sizes_ ? 2 : 3);
  if (sizes_) {
    auto* resize = new QPushButton(Q("Размеры..."), sash);
    resize->setObjectName("SizesBtn");
    resize->setToolTip(Q("Фигура и размеры позиции"));
    sashLayout->addWidget(resize, 1, 3);
    connect(resize, &QPushButton::clicked, this, [this] {
      const auto sizes = sizes_(controller_->Construction());
      // A cancelled size dialog (nullopt) or a rejected SetSizes leaves the dialog unchanged.
      // Otherwise the no-recalc box shows whatever the controller set.
      if (!sizes || !controller_->SetSizes(*sizes)) return;
      noRecalc_->setChecked(controller_->noRecalc);
      falzSize_->setText(Q(controller_->FalzSizeText()));
      RefreshPreview();
    });
  }
  const char* captions[] = {"Комплект", "Ручка", "Петли", "Замок", "Цилиндр", "Доводчик", "Шпингалеты"};
  const char* names[] = {"ComplectCombo", "HandleCombo", "HingeCombo", "LockCombo", "CylinderCombo", "DriveCombo",
                         "LatchCombo"};
  // Complect rows go into grid rows 2 to 8, which leaves row 9 for the handle height.
  for (int i = 0; i < 7; ++i) {
    const TFurnList list = kComplectLists[i];
    TListCombo* c = combo(list, names[i]);
    auto* label = new QLabel(Q(captions[i]), sash);
    if (list == TFurnList::Latch) {
      label->setObjectName("LatchLab");
      label->setEnabled(ctl.TwoSashes());
      c->setEnabled(ctl.TwoSashes());
    }
    sashLayout->addWidget(label, 2 + i, 0);
    sashLayout->addWidget(c, 2 + i, 1, 1, 3);
    auto* why = new QToolButton(sash);
    why->setText("?");
    why->setObjectName(QString("WhyNot") + names[i]);
    why->setToolTip(Q("Почему нет? Комплекты системы, которых нет в списке, и причина"));
    sashLayout->addWidget(why, 2 + i, 4);
    connect(why, &QToolButton::clicked, this, [this, list, caption = captions[i]] { ShowRefused(list, caption); });
    // Relies on kComplectLists being in TSlot order.
    const TSlot slot = static_cast<TSlot>(i);
    connect(c, &QComboBox::activated, this, [this, c, slot] {
      controller_->SetSlot(slot, c->CurrentId());
      // Picking a handle also empties the lock combo. The preview is refreshed later through
      // closedUp when the list closes, not here.
      if (slot == TSlot::Handle) Combo(TFurnList::Lock)->SetCurrent({}, {});
      FillProperties();
    });
    connect(c, &TListCombo::closedUp, this, &TSetFurnDlg::RefreshPreview);
    // Delete bypasses the popup, so closedUp never fires. The sketch is only repainted here, not
    // rebuilt with RefreshPreview.
    connect(c, &TListCombo::cleared, this, [this, slot] {
      controller_->ClearSlot(slot);
      if (slot == TSlot::Handle) Combo(TFurnList::Lock)->SetCurrent({}, {});
      FillProperties();
      sketch_->update();
    });
  }
  heightCheck_ = new QCheckBox(Q("Высота ручки, мм"), sash);
  heightCheck_->setObjectName("UserDefineHeightCheck");
  heightEdit_ = new QSpinBox(sash);
  heightEdit_->setObjectName("UserDefineHeightEdit");
  heightEdit_->setRange(0, 10000);
  sashLayout->addWidget(heightCheck_, 9, 0, 1, 2);
  sashLayout->addWidget(heightEdit_, 9, 2);
  // The controller decides the height when the user-defined height is switched; the spin box then
  // reloads that value.
  connect(heightCheck_, &QCheckBox::clicked, this, [this](bool on) {
    controller_->SetUserDefineHeight(on);
    heightEdit_->setEnabled(on);
    heightEdit_->setValue(controller_->Set().FUserHandleHeight);
    RefreshPreview();
  });
  connect(heightEdit_, &QSpinBox::editingFinished, this, [this] {
    controller_->Set().FUserHandleHeight = heightEdit_->value();
    RefreshPreview();
  });

  properties_ = new QTreeWidget(page);
  properties_->setObjectName("DI");
  properties_->setColumnCount(2);
  properties_->setHeaderLabels({Q("Свойство"), Q("Значение")});
  properties_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  sketch_ = new TSketchView(page);
  // The sketch draws the controller's preview construction through this pointer. RefreshPreview
  // rebuilds the preview and update() repaints it.
  sketch_->SetConstruction(&controller_->Preview());

  auto* left = new QVBoxLayout;
  left->addWidget(system);
  left->addWidget(params);
  left->addStretch();
  auto* middle = new QVBoxLayout;
  middle->addWidget(sash);
  middle->addWidget(properties_, 1);
  auto* layout = new QHBoxLayout(page);
  layout->addLayout(left);
  layout->addLayout(middle, 3);
  layout->addWidget(sketch_, 2);
}

void TSetFurnDlg::BuildAddPage(QWidget* page) {
  addList_ = new QListWidget(page);
  auto* addBut = new QPushButton(Q("Добавить"), page);
  addBut->setObjectName("AddComplectBut");
  auto* deleteBut = new QPushButton(Q("Удалить"), page);
  deleteBut->setObjectName("DeleteComplectBut");
  connect(addBut, &QPushButton::clicked, this, [this] {
    // Picks from the additional-complect table by ID. An empty key is ignored, and the added
    // complect, last in the list, becomes the current row.
    TSelectComplectDlg pick(DM().T_FrnComp, "ID", Q("Дополнительный комплект"), -1, -1, {{"ID", "Код", 16}, {"Name", "Наименование", 40}}, std::nullopt, this);
    if (pick.exec() == QDialog::Accepted && !pick.SelectedKey().empty()) {
      controller_->AddComplect(pick.SelectedKey());
      FillAddComplects();
      addList_->setCurrentRow(addList_->count() - 1);
    }
  });
  connect(deleteBut, &QPushButton::clicked, this, [this] {
    // The controller returns the row to select after the deletion. A current row of -1 is passed
    // to it unchanged.
    const int next = controller_->DeleteComplect(addList_->currentRow());
    FillAddComplects();
    addList_->setCurrentRow(next);
  });
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(addBut);
  buttons->addWidget(deleteBut);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(page);
  layout->addWidget(addList_, 1);
  layout->addLayout(buttons);
}

void TSetFurnDlg::BuildSpecPage(QWidget* page) {
  // Eleven columns, matching the eleven cells that FillSpecification writes per row.
  spec_ = new QTableWidget(0, 11, page);
  spec_->setObjectName("SpecGrid");
  spec_->setHorizontalHeaderLabels({Q("№"), Q("Артикул #1"), Q("Артикул #2"), Q("Длина, мм"), Q("Сторона №"), Q("Кол."),
                                    Q("Наименование"), Q("Цена"), Q("Стоимость"), Q("Комплект"), Q("Комментарий")});
  spec_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  spec_->setSelectionBehavior(QAbstractItemView::SelectRows);
  spec_->setSelectionMode(QAbstractItemView::SingleSelection);
  spec_->verticalHeader()->hide();
  spec_->setAlternatingRowColors(true);
  spec_->setWordWrap(false);
  spec_->horizontalHeader()->setStretchLastSection(true);
  connect(spec_, &QTableWidget::cellDoubleClicked, this, [this](int row) { EditLine(row); });
  auto* addBut = new QPushButton(Q("Добавить"), page);
  addBut->setObjectName("AddArticleBut");
  auto* editBut = new QPushButton(Q("Изменить"), page);
  editBut->setObjectName("EditArticleBut");
  auto* deleteBut = new QPushButton(Q("Удалить"), page);
  deleteBut->setObjectName("DeleteArticleBut");
  connect(addBut, &QPushButton::clicked, this, [this] {
    // A blank line: no article, side 0, empty comment, length 0 and count 1, in the argument order
    // EditLine also uses.
    TChangeFurnDlg line("", 0, "", 0, 1, this);
    if (line.exec() != QDialog::Accepted) return;
    controller_->AddLine({line.Article(), line.Quantity(), line.Length(), line.Comment(), line.SideNo()});
    FillSpecification(controller_->SpecRows());
  });
  connect(editBut, &QPushButton::clicked, this, [this] { EditLine(spec_->currentRow()); });
  connect(deleteBut, &QPushButton::clicked, this, [this] {
    const int row = spec_->currentRow();
    // specRows_ mirrors the grid, so the grid row index picks the TSpecRow handed to the
    // controller.
    if (row < 0 || row >= static_cast<int>(specRows_.size())) return;
    controller_->DeleteLine(specRows_[static_cast<size_t>(row)]);
    FillSpecification(controller_->SpecRows());
  });
  cost_ = new QLabel(page);
  cost_->setObjectName("CostPanel");
  cost_->setFrameShape(QFrame::Panel);
  cost_->setFrameShadow(QFrame::Sunken);
  cost_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cost_->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 16);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(addBut);
  buttons->addWidget(editBut);
  buttons->addWidget(deleteBut);
  buttons->addStretch();
  buttons->addWidget(new QLabel(Q("ИТОГО:"), page));
  buttons->addWidget(cost_);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(spec_, 1);
  layout->addLayout(buttons);
}

// Linear search over the registered combos; returns nullptr for a list without one.
TListCombo* TSetFurnDlg::Combo(TFurnList list) const {
  for (const auto& [l, c] : combos_)
    if (l == list) return c;
  return nullptr;
}

// Any index other than 0 or 1 gives nullptr.
QRadioButton* TSetFurnDlg::SashRadio(int sash) const { return sash == 0 || sash == 1 ? radios_[sash] : nullptr; }

// Non-complect lists fall back to TSlot::Complect.
TSlot TSetFurnDlg::SlotOf(TFurnList list) const {
  for (int i = 0; i < 7; ++i)
    if (kComplectLists[i] == list) return static_cast<TSlot>(i);
  return TSlot::Complect;
}

// Opening the popup first makes the combo read its rows. The match is then selected and
// `activated` is emitted as for a user pick. hidePopup emits closedUp, which refreshes the
// preview. An id that is not found gives index -1.
void TSetFurnDlg::Choose(TFurnList list, const std::string& id) {
  TListCombo* c = Combo(list);
  c->showPopup();
  const int index = c->findData(Q(id));
  c->setCurrentIndex(index);
  emit c->activated(index);
  c->hidePopup();
}

void TSetFurnDlg::LoadSashControls() {
  TSetFurnController& ctl = *controller_;
  for (int i = 0; i < 7; ++i) {
    const std::string& id = ctl.Slot(static_cast<TSlot>(i));
    TListCombo* combo = Combo(kComplectLists[i]);
    combo->SetCurrent(id, NameOf(kComplectLists[i], id));
    // An empty choice over an empty list says why in the combo itself.
    QString why;
    try {
      // The reason is asked for only when the slot is empty and the combo is enabled. A thrown
      // error's message becomes the text shown.
      if (id.empty() && combo->isEnabled()) why = Q(ctl.EmptyListText(kComplectLists[i]));
    } catch (const std::exception& e) {
      why = Q(e.what());
    }
    // The placeholder shows while no item is selected. SetCurrent with an empty id left the combo
    // empty, so the reason is visible there.
    combo->setPlaceholderText(why);
    combo->setToolTip(why);  // the whole line where the combo is too narrow
  }
  const std::string dorn = IdText(ctl.Set().FDornType);
  Combo(TFurnList::Dorn)->SetCurrent(dorn, NameOf(TFurnList::Dorn, dorn));
  heightCheck_->setChecked(ctl.Set().FUserDefineHeight);
  heightEdit_->setEnabled(ctl.Set().FUserDefineHeight);
  heightEdit_->setValue(ctl.Set().FUserHandleHeight);
  falzSize_->setText(Q(ctl.FalzSizeText()));
  FillProperties();
  FillAddComplects();
}

void TSetFurnDlg::ShowRefused(TFurnList list, const char* caption) {
  std::vector<TRefusedRow> refused;
  try {
    // On failure the error is shown and no window opens.
    refused = controller_->Refused(list);
  } catch (const std::exception& e) {
    ShowError(e.what());
    return;
  }
  QDialog dialog(this);
  dialog.setObjectName("WhyNotDialog");
  dialog.setWindowTitle(Q(std::string("Почему нет? — ") + caption));
  auto* grid = new QTreeWidget(&dialog);
  grid->setObjectName("RefusedGrid");
  grid->setRootIsDecorated(false);
  grid->setHeaderLabels({Q("Комплект"), Q("Наименование"), Q("Почему его нет в списке")});
  for (const TRefusedRow& r : refused) new QTreeWidgetItem(grid, {Q(r.id), Q(r.name), Q(r.reason)});
  // The first two columns fit their content and the reason column takes the rest.
  for (int c = 0; c < 2; ++c) grid->resizeColumnToContents(c);
  auto* layout = new QVBoxLayout(&dialog);
  if (refused.empty())
    layout->addWidget(new QLabel(Q("Список предлагает все комплекты системы этого вида."), &dialog));
  else
    layout->addWidget(grid);
  layout->addWidget(DialogButtons(&dialog, QDialogButtonBox::Close));
  dialog.resize(900, 360);
  // The hook replaces the modal run. The dialog is a local, so it is destroyed when this method
  // returns.
  if (ShowRefusedHook) {
    ShowRefusedHook(dialog);
    return;
  }
  dialog.exec();
}

void TSetFurnDlg::FillProperties() {
  // The tree is rebuilt from scratch from the controller's sections on each call.
  properties_->clear();
  const auto& sections = controller_->Sections();
  for (int s = 0; s < kPropertySections; ++s) {
    auto* section = new QTreeWidgetItem(properties_, {Q(PropertySectionCaption(s))});
    QFont bold = section->font(0);
    bold.setBold(true);
    section->setFont(0, bold);
    const auto& entries = sections[static_cast<size_t>(s)];
    for (int e = 0; e < static_cast<int>(entries.size()); ++e) {
      const TPropertyEntry& entry = entries[static_cast<size_t>(e)];
      auto* item = new QTreeWidgetItem(section, {Q(entry.caption)});
      auto* values = new QComboBox(properties_);
      for (const std::string& v : entry.values) values->addItem(Q(v));
      // Shows the stored value among the choices. This runs before the connect below, so filling
      // the panel does not write the value back to the controller.
      values->setCurrentText(Q(entry.shown));
      properties_->setItemWidget(item, 1, values);
      connect(values, &QComboBox::currentTextChanged, this,
              [this, s, e](const QString& text) { controller_->SetPropertyValue(s, e, text.toStdString()); });
    }
    // Empty sections stay collapsed.
    section->setExpanded(!entries.empty());
  }
}

void TSetFurnDlg::FillAddComplects() {
  addList_->clear();
  for (const std::string& line : controller_->AddComplectLines()) addList_->addItem(Q(line));
  // The red hint shows only while the controller reports additional complects.
  dopCompExists_->setVisible(controller_->DopCompExists());
}

void TSetFurnDlg::FillSpecification(const std::vector<TSpecRow>& rows) {
  // The rows are kept so that grid row indices can be mapped back to TSpecRow for editing and
  // deleting.
  specRows_ = rows;
  spec_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const TSpecRow& row = rows[static_cast<size_t>(r)];
    const std::string* cells[] = {&row.no,    &row.article1, &row.article2, &row.length,   &row.side,   &row.count,
                                  &row.name, &row.price,    &row.cost,     &row.complect, &row.comment};
    for (int c = 0; c < 11; ++c) {
      auto* item = new QTableWidgetItem(Q(*cells[c]));
      // Columns 3, 5, 7 and 8 hold length, count, price and cost, which are right-aligned.
      if (c == 3 || c == 5 || c == 7 || c == 8) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      spec_->setItem(r, c, item);
    }
  }
  spec_->resizeColumnsToContents();
  try {
    cost_->setText(Q(controller_->SpecTotalText()));
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
  // Setting the box emits toggled, which writes the same value back into the controller.
  noRecalc_->setChecked(controller_->noRecalc);
}

void TSetFurnDlg::EditLine(int row) {
  // Out-of-range rows and separator rows are ignored.
  if (row < 0 || row >= static_cast<int>(specRows_.size()) || specRows_[static_cast<size_t>(row)].separator) return;
  const TSpecRow& spec = specRows_[static_cast<size_t>(row)];
  const TFurnLine now = controller_->LineOf(spec);
  TChangeFurnDlg line(now.article, now.side, now.comment, now.length, now.count, this);
  if (line.exec() != QDialog::Accepted) return;
  controller_->EditLine(spec, {line.Article(), line.Quantity(), line.Length(), line.Comment(), line.SideNo()});
  FillSpecification(controller_->SpecRows());
}

// Copies the typed fields and the handle height into the controller. Each controller operation
// that reads them is preceded by this call.
void TSetFurnDlg::StoreConstructionControls() {
  TSetFurnController& ctl = *controller_;
  ctl.posNo = posNo_->text().toStdString();
  ctl.number = number_->value();
  ctl.widthText = width_->text().toStdString();
  ctl.thicknessText = thickness_->text().toStdString();
  ctl.Set().FUserHandleHeight = heightEdit_->value();
}

void TSetFurnDlg::RefreshPreview() {
  StoreConstructionControls();
  controller_->RefreshPreview();
  falzSize_->setText(Q(controller_->FalzSizeText()));
  sketch_->update();
}

void TSetFurnDlg::OnPageChanged(int page) {
  // The specification is computed only when tab 2 is entered from another tab. If the controller
  // returns no rows, the dialog goes back to tab 0 with the tab signals blocked, so this method
  // does not run again.
  if (page == 2 && shownPage_ != 2) {
    StoreConstructionControls();
    spec_->setVisible(false);
    const auto rows = controller_->OpenSpecification();
    spec_->setVisible(true);
    if (!rows) {
      const QSignalBlocker block(pages_);
      pages_->setCurrentIndex(0);
      shownPage_ = 0;
      return;
    }
    FillSpecification(*rows);
  }
  shownPage_ = page;
}

void TSetFurnDlg::accept() {
  // Copies the typed fields first, so Ok works on what is currently entered.
  StoreConstructionControls();
  if (controller_->Ok()) QDialog::accept();  // a failed apply keeps the dialog open
}

void TSetFurnDlg::reject() {
  StoreConstructionControls();
  // Confirmation is asked only when the controller reports changes; a refusal keeps the dialog
  // open.
  if (controller_->Changed() && !AskConfirm("Отменить изменения фурнитуры?")) return;
  QDialog::reject();
}

// Reached from accept and reject once their checks pass. The fields are stored again and the
// controller is closed whatever the result.
void TSetFurnDlg::done(int result) {
  StoreConstructionControls();
  controller_->Close();
  QDialog::done(result);
}

}  // namespace kvf
