/*
 * Two dialogs that edit a TkvfSetup in place through tables of pointers to members. TFirmInfoDlg
 * creates one line edit per kFirmFields entry, in table order, places them by object name, and
 * copies all of them back on accept; the logo edit also drives a preview label. TOptionsDlg builds
 * one group of check boxes per option table and, on accept, writes each check back after finding
 * it by name. Only accept writes, so Cancel leaves the setup untouched.
 */
#include "core/ui/settings_dialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ui/qt_text.h"
#include "core/setup.h"
#include "core/ui/dialog_buttons.h"

namespace kvf {
namespace {

// Binds one string member of TFirmInfo to the object name of the edit that shows it.
struct TFirmField {
  std::string TFirmInfo::*member;
  const char* edit;
};

// The Firm fields in their order, with the names of their edits.
constexpr TFirmField kFirmFields[] = {
    {&TFirmInfo::Name, "NameEdit"},         {&TFirmInfo::Logo, "LogoEdit"},
    {&TFirmInfo::Address, "AddressEdit"},   {&TFirmInfo::JustAddress, "JustAddressEdit"},
    {&TFirmInfo::ZipCode, "ZipCodeEdit"},   {&TFirmInfo::Phone1, "Phone1Edit"},
    {&TFirmInfo::Phone2, "Phone2Edit"},     {&TFirmInfo::Phone3, "Phone3Edit"},
    {&TFirmInfo::Fax, "FaxEdit"},           {&TFirmInfo::EMail, "EMailEdit"},
    {&TFirmInfo::Internet, "InternetEdit"}, {&TFirmInfo::INN, "INNEdit"},
    {&TFirmInfo::Account, "AccountEdit"},   {&TFirmInfo::Director, "DirectorEdit"},
    {&TFirmInfo::BookKeeper, "BookKeeperEdit"},
};

// Binds one bool member of TkvfSetup to its check box's object name and caption.
struct TOption {
  bool TkvfSetup::*member;
  const char* check;
  const char* caption;
};

// Each of the two tables becomes one group box. An entry added here gets its check box and its
// write-back from the same loops with no other change.
constexpr TOption kGeneralOptions[] = {
    {&TkvfSetup::AlertIfNotFull, "AlertIfNotFullCheck", "Выдавать сообщение при расчете неполного заказа"},
    {&TkvfSetup::AutoLoadCurrency, "AutoLoadCurrencyCheck", "Автозагрузка курсов валют"},
};
constexpr TOption kRegistryOptions[] = {
    {&TkvfSetup::AutoReg, "AutoRegCheck", "Авторегистрация и обновление при сохранении заказа"},
    {&TkvfSetup::AutoOpenReg, "AutoOpenRegCheck", "Автоматическая загрузка реестра при загрузке"},
    {&TkvfSetup::MoveToRecycled, "MoveToRecycledCheck", "Перемещать удаленные из реестра заказы в мусорку"},
};


}  // namespace

TFirmInfoDlg::TFirmInfoDlg(TkvfSetup& setup, QWidget* parent) : QDialog(parent), setup_(setup) {
  setWindowTitle(Q("Реквизиты фирмы"));
  // edits_ is filled in table order, and accept relies on that to pair edits_[i] with
  // kFirmFields[i].
  for (const TFirmField& f : kFirmFields) {
    auto* edit = new QLineEdit(Q(setup_.Firm.*f.member), this);
    edit->setObjectName(f.edit);
    edits_.push_back(edit);
  }
  // A short name used by the layout calls below; Edit finds an edit by scanning edits_ for its
  // object name.
  auto edit = [this](const char* name) { return Edit(name); };

  auto* logoRow = new QHBoxLayout;
  logoRow->addWidget(edit("LogoEdit"));
  auto* browse = new QToolButton(this);
  browse->setText("...");
  browse->setToolTip(Q("Выбрать файл логотипа"));
  connect(browse, &QToolButton::clicked, this, &TFirmInfoDlg::ChooseLogo);
  logoRow->addWidget(browse);

  auto* phones = new QHBoxLayout;
  for (const char* name : {"Phone1Edit", "Phone2Edit", "Phone3Edit"}) phones->addWidget(edit(name));

  auto* form = new QFormLayout;
  form->addRow(Q("Наименование"), edit("NameEdit"));
  form->addRow(Q("Логотип"), logoRow);
  form->addRow(Q("Адрес"), edit("AddressEdit"));
  form->addRow(Q("Юридический адрес"), edit("JustAddressEdit"));
  form->addRow(Q("Код города"), edit("ZipCodeEdit"));
  form->addRow(Q("Телефон"), phones);
  form->addRow(Q("Факс"), edit("FaxEdit"));
  form->addRow(Q("E-Mail"), edit("EMailEdit"));
  form->addRow(Q("Internet"), edit("InternetEdit"));
  form->addRow(Q("ИНН"), edit("INNEdit"));
  form->addRow(Q("Счет"), edit("AccountEdit"));
  form->addRow(Q("Директор"), edit("DirectorEdit"));
  form->addRow(Q("Гл. бухгалтер"), edit("BookKeeperEdit"));

  image_ = new QLabel(this);
  image_->setFrameShape(QFrame::StyledPanel);
  image_->setAlignment(Qt::AlignCenter);
  image_->setWordWrap(true);
  // Sizes are multiples of the width of 'M', so the 12 × 9 preview and the 60-wide minimum grow
  // with the font.
  const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
  image_->setFixedSize(12 * em, 9 * em);

  auto* top = new QHBoxLayout;
  top->addLayout(form, 1);
  top->addWidget(image_, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(DialogButtons(this));
  setMinimumWidth(60 * em);
  // Previews the logo already stored in the settings.
  ShowLogo(edit("LogoEdit")->text());
}

// A linear scan that returns null for a name not listed in kFirmFields.
QLineEdit* TFirmInfoDlg::Edit(const char* name) const {
  for (QLineEdit* e : edits_)
    if (e->objectName() == QLatin1String(name)) return e;
  return nullptr;
}

void TFirmInfoDlg::ShowLogo(const QString& file) {
  // Both the picture and the text are cleared first, so a missing file leaves an empty frame
  // rather than the previous logo.
  image_->setPixmap({});
  image_->setText({});
  // An empty path, or a file that no longer exists, shows nothing.
  if (file.isEmpty() || !QFileInfo::exists(file)) return;
  if (file.endsWith(".wmf", Qt::CaseInsensitive)) {  // a Windows metafile cannot be drawn here
    image_->setText(Q("Метафайл\n") + QFileInfo(file).fileName());
    return;
  }
  // A file Qt cannot decode still shows its file name in the frame.
  const QPixmap picture(file);
  if (picture.isNull()) {
    image_->setText(QFileInfo(file).fileName());
    return;
  }
  // Stretched to the frame's fixed size without keeping the aspect ratio.
  image_->setPixmap(picture.scaled(image_->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

bool TFirmInfoDlg::LogoShown() const { return !image_->pixmap().isNull(); }

void TFirmInfoDlg::ChooseLogo() {
  QLineEdit* logo = Edit("LogoEdit");
  // The file dialog opens in the folder of the current logo path. Cancelling returns an empty
  // name, which leaves the edit and the preview as they were.
  const QString file = QFileDialog::getOpenFileName(
      this, Q("Логотип"), QFileInfo(logo->text()).path(),
      Q("Windows Bitmap Files (*.bmp);;Windows Metafile (*.wmf);;PNG (*.png);;JPEG (*.jpg *.jpeg)"));
  if (file.isEmpty()) return;
  logo->setText(file);
  ShowLogo(file);
}

void TFirmInfoDlg::accept() {
  // Every field, changed or not, is overwritten from the edit at the same index.
  for (size_t i = 0; i < edits_.size(); ++i) setup_.Firm.*kFirmFields[i].member = edits_[i]->text().toStdString();
  QDialog::accept();
}

TOptionsDlg::TOptionsDlg(TkvfSetup& setup, QWidget* parent) : QDialog(parent), setup_(setup) {
  setWindowTitle(Q("Параметры"));
  auto* layout = new QVBoxLayout(this);
  // A generic lambda, so both option arrays, of different lengths, can be passed. Each check
  // starts from the setup's current value.
  auto group = [this, layout](const char* caption, const auto& options) {
    auto* box = new QGroupBox(Q(caption), this);
    auto* boxLayout = new QVBoxLayout(box);
    for (const TOption& o : options) {
      auto* check = new QCheckBox(Q(o.caption), box);
      check->setObjectName(o.check);
      check->setChecked(setup_.*o.member);
      boxLayout->addWidget(check);
    }
    layout->addWidget(box);
  };
  group("Общие", kGeneralOptions);
  group("Реестр и файлы заказов", kRegistryOptions);
  layout->addWidget(DialogButtons(this));
}

// Searches all of the dialog's children by object name and returns null for an unknown name.
QCheckBox* TOptionsDlg::Check(const char* name) const { return findChild<QCheckBox*>(QLatin1String(name)); }

// Each check is found again by the name from the same tables the constructor used, so each lookup
// finds the box that was created for it.
void TOptionsDlg::accept() {
  for (const TOption& o : kGeneralOptions) setup_.*o.member = Check(o.check)->isChecked();
  for (const TOption& o : kRegistryOptions) setup_.*o.member = Check(o.check)->isChecked();
  QDialog::accept();
}

}  // namespace kvf
