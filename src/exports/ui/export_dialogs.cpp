/*
 * Runs the interactive export. RunExport asks its questions, loads the remembered fields and shows
 * TKMExpDlg to edit them. It then collects the material lines and hands everything to
 * ExportDocument, with UploadWithProgress as the runner, so an upload runs on a worker thread
 * under a progress window. TKMExpDlg edits the caller's TExportParams in place, writing back only
 * on accept and only after the firm code passes FirmIdProblem. Its fields are found again by
 * object name, so those names tie the constructor to accept and UpdateFileName. TFTPSetupDlg does
 * the same for the FTP settings in TkvfSetup.
 */
#include "exports/ui/export_dialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QApplication>
#include <QProcess>
#include <QProgressDialog>
#include <QSpinBox>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <fmt/format.h>
#include <thread>

#include "core/ui/qt_text.h"
#include "core/ui/help_window.h"
#include "core/config_store.h"
#include "core/configuration.h"
#include "core/datetime.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/ui/dialog_buttons.h"
#include "engine/mat_list.h"
#include "exports/export_log.h"
#include "exports/text_export.h"
#include "exports/upload.h"
#include "exports/xml_export.h"

namespace kvf {

std::string UploadWithProgress(const TFtpTarget& target, const std::string& localFile, QWidget* parent) {
  // The upload runs beside the window, which repaints and can be cancelled:
  // the library asks about cancelling at least once a second.
  std::atomic<bool> cancel{false}, done{false};
  // The worker writes these and the window thread reads them. Atomics make that sharing well
  // defined.
  std::atomic<int64_t> sent{0}, total{0};
  TFtpTarget t = target;
  // Both callbacks reference locals of this function. The function stays in the loop until the
  // worker sets done and then joins it, so the locals outlive the upload.
  t.cancelled = [&cancel] { return cancel.load(); };
  t.progress = [&sent, &total](int64_t s, int64_t n) {
    sent = s;
    total = n;
  };
  std::string failure;
  // failure is written by the worker and read only after join, which orders the write before the
  // read.
  std::thread worker([&] {
    failure = UploadFile(t, localFile);
    done = true;
  });
  QProgressDialog progress(QString::fromUtf8("Отправка заявки на сервер FTP..."), QString::fromUtf8("Отмена"), 0, 100,
                           parent);
  progress.setObjectName("UploadProgress");
  progress.setWindowTitle(QString::fromUtf8("Отправка"));
  // Only the parent window is blocked. The window appears only if the upload lasts past 300 ms,
  // and it neither resets nor closes itself, because the loop decides when it ends.
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  // The loop polls instead of blocking: it processes events for up to 30 ms and sleeps 20 ms, so
  // the window repaints and notices Отмена while the worker runs.
  while (!done) {
    QApplication::processEvents(QEventLoop::AllEvents, 30);
    // Cancel is passed on only once. The worker stops when curl next asks OnProgress, and the loop
    // keeps waiting until it does.
    if (progress.wasCanceled() && !cancel) {
      cancel = true;
      progress.setLabelText(QString::fromUtf8("Отмена отправки..."));
    }
    const int64_t n = total;
    // Percent of the last report: 300 of 1200 bytes gives 25. The value is 0 while the total is
    // unknown, and min caps it at 100.
    progress.setValue(n > 0 ? static_cast<int>(std::min<int64_t>(100, sent * 100 / n)) : 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  worker.join();
  return failure;
}
namespace {


QDate ToQDate(TDateTime d) {
  const TCalendarDate c = DecodeDate(d);
  return QDate(c.year, c.month, c.day);
}

}  // namespace

// The rows depend on xmlFields. XML places the date before the order list and comment and adds the
// upload box; text formats place the request name before the date. upload_ stays null for text
// formats, and accept relies on that.
TKMExpDlg::TKMExpDlg(TExportFormat format, TExportParams& params, const std::string& exportDir, QWidget* parent)
    : QDialog(parent), format_(format), params_(params), exportDir_(exportDir) {
  SetHelpTopic(this, "exports");
  const TExportFormatDef& def = ExportFormatOf(format);
  setWindowTitle(Q(def.dialogTitle));
  auto* form = new QFormLayout;
  auto text = [this](const char* name, const std::string& value) {
    auto* e = new QLineEdit(Q(value), this);
    e->setObjectName(name);
    return e;
  };
  QLineEdit* firmId = text("FirmIDEdit", params.firmId);
  // Caps what can be typed. FirmIdProblem still runs on accept, since forbidden symbols or control
  // characters can be entered within the cap.
  firmId->setMaxLength(kFirmIdMaxLength);
  form->addRow(Q("Шифр фирмы"), firmId);
  form->addRow(Q("Наименование фирмы"), text("FirmNameEdit", params.firmName));
  number_ = new QSpinBox(this);
  number_->setObjectName("OrderNoEdit");
  // A remembered number outside 1..99999999 is clamped by the spin box when set.
  number_->setRange(1, 99999999);
  number_->setValue(params.orderNo);
  form->addRow(Q("Номер заявки"), number_);
  if (def.xmlFields) {
    date_ = new QDateEdit(ToQDate(params.date), this);
    form->addRow(Q("Дата"), date_);
    form->addRow(Q("Список заказов"), text("OrderListEdit", params.orderList));
    form->addRow(Q("Комментарии"), text("OrderCommentEdit", params.comment));
  } else {
    form->addRow(Q("Наименование заявки"), text("OrderNameEdit", params.orderName));
    date_ = new QDateEdit(ToQDate(params.date), this);
    form->addRow(Q("Дата"), date_);
  }
  date_->setObjectName("OrderDateEdit");
  date_->setCalendarPopup(true);
  date_->setDisplayFormat("dd.MM.yyyy");
  QLineEdit* file = text("FileNameEdit", params.fileName);
  // Wide enough to show about 48 digit widths of the path.
  file->setMinimumWidth(file->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 48);
  form->addRow(Q("Файл экспорта"), file);
  if (def.xmlFields) {
    upload_ = new QCheckBox(Q("Загружать файл экспорта на FTP"), this);
    upload_->setObjectName("UploadFTPCheck");
    upload_->setChecked(params.upload);
    form->addRow(QString(), upload_);
  }
  // textEdited fires only on user edits, not on setText. A file name edited by hand is overwritten
  // the next time the code or the number changes.
  connect(firmId, &QLineEdit::textEdited, this, [this] { UpdateFileName(); });
  connect(number_, &QSpinBox::valueChanged, this, [this] { UpdateFileName(); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(DialogButtons(this));
}

// Looks up a child by object name and gives null for a field this format did not create; accept
// uses that to skip such fields.
QLineEdit* TKMExpDlg::Edit(const char* name) const { return findChild<QLineEdit*>(QLatin1String(name)); }

void TKMExpDlg::UpdateFileName() {
  Edit("FileNameEdit")->setText(
      Q(ExportFileName(format_, exportDir_, Edit("FirmIDEdit")->text().toStdString(), number_->value())));
}

// On an unfit code the dialog stays open with focus on the code. Only params_.firmId has been
// changed by then.
void TKMExpDlg::accept() {
  params_.firmId = Edit("FirmIDEdit")->text().toStdString();
  if (const auto problem = FirmIdProblem(params_.firmId)) {
    ShowError(*problem);
    Edit("FirmIDEdit")->setFocus();
    return;
  }
  params_.firmName = Edit("FirmNameEdit")->text().toStdString();
  params_.orderNo = number_->value();
  const QDate d = date_->date();
  // Only the year, month and day are carried back from the date field.
  params_.date = EncodeDate(d.year(), d.month(), d.day());
  if (QLineEdit* name = Edit("OrderNameEdit")) params_.orderName = name->text().toStdString();
  if (QLineEdit* list = Edit("OrderListEdit")) params_.orderList = list->text().toStdString();
  if (QLineEdit* comment = Edit("OrderCommentEdit")) params_.comment = comment->text().toStdString();
  if (upload_) params_.upload = upload_->isChecked();
  // The name is taken as shown, so a name typed by hand is used even if it no longer matches the
  // code and number.
  params_.fileName = Edit("FileNameEdit")->text().toStdString();
  QDialog::accept();
}

// Fields mirror the FTP settings of TkvfSetup; nothing is written back until accept.
TFTPSetupDlg::TFTPSetupDlg(TkvfSetup& setup, QWidget* parent) : QDialog(parent), setup_(setup) {
  setWindowTitle(Q("Настройка FTP"));
  auto* form = new QFormLayout;
  auto text = [this](const char* name, const std::string& value) {
    auto* e = new QLineEdit(Q(value), this);
    e->setObjectName(name);
    return e;
  };
  form->addRow(Q("Сервер"), text("HostEdit", setup.ftpHost));
  port_ = new QSpinBox(this);
  port_->setObjectName("PortEdit");
  // The same range that UploadFile accepts.
  port_->setRange(0, 65535);
  port_->setValue(setup.ftpPort);
  form->addRow(Q("Порт"), port_);
  form->addRow(Q("Учетная запись"), text("UserNameEdit", setup.ftpUserName));
  QLineEdit* password = text("PasswordEdit", setup.ftpPassword);
  password->setEchoMode(QLineEdit::Password);
  form->addRow(Q("Пароль"), password);
  form->addRow(Q("Удаленный каталог"), text("ftpDirEdit", setup.ftpDir));
  QLineEdit* ca = text("CAFileEdit", setup.ftpCAFile);
  ca->setPlaceholderText(Q("сертификаты системы"));
  ca->setToolTip(Q("Файл PEM центра сертификации, которому фирма доверяет для ftps://"));
  form->addRow(Q("Сертификат ЦС (ftps)"), ca);
  auto* timeout = new QSpinBox(this);
  timeout->setObjectName("TimeoutEdit");
  // FtpTargetOf uses this value as the limit on the whole upload.
  timeout->setRange(10, 3600);
  timeout->setSuffix(Q(" с"));
  timeout->setValue(setup.ftpTimeout);
  form->addRow(Q("Предельное время отправки"), timeout);
  upload_ = new QCheckBox(Q("Загружать файл экспорта на FTP"), this);
  upload_->setObjectName("UploadFTPCheck");
  upload_->setChecked(setup.ftpUpload);
  form->addRow(QString(), upload_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(DialogButtons(this));
}

QLineEdit* TFTPSetupDlg::Edit(const char* name) const { return findChild<QLineEdit*>(QLatin1String(name)); }

void TFTPSetupDlg::accept() {
  // Host and CA path are trimmed; user name, password and folder are kept exactly as typed.
  setup_.ftpHost = Edit("HostEdit")->text().trimmed().toStdString();
  setup_.ftpPort = port_->value();
  setup_.ftpUserName = Edit("UserNameEdit")->text().toStdString();
  setup_.ftpPassword = Edit("PasswordEdit")->text().toStdString();
  setup_.ftpDir = Edit("ftpDirEdit")->text().toStdString();
  setup_.ftpUpload = upload_->isChecked();
  setup_.ftpCAFile = Edit("CAFileEdit")->text().trimmed().toStdString();
  setup_.ftpTimeout = findChild<QSpinBox*>(QLatin1String("TimeoutEdit"))->value();
  QDialog::accept();
}

bool RunExport(TExportFormat format, const std::string& documentNo, const std::string& documentFile, bool hasIncluded,
               bool complete, bool isSelection,
               const std::function<bool(TkvfMatList&)>& collect, QWidget* parent) {
  const TExportFormatDef& def = ExportFormatOf(format);
  // With nothing included, or the question declined, the function returns false with nothing
  // opened or written.
  if (!hasIncluded || !AskConfirm(fmt::format("Экспортировать данные в формат \"{}\"?", def.name))) return false;
  TkvfSetup& setup = Setup();
  // Asked only when the setup wants the alert and the document is only partly included.
  if (setup.AlertIfNotFull && !complete &&
      !AskConfirm(isSelection ? "Выборка включена в расчет не полностью!\r\nПродолжать работу с частью позиций?"
                              : "Заказ включен в расчет не полностью!\r\nПродолжать работу с выборкой?"))
    return false;
  std::unique_ptr<TConfigStore> store;
  try {
    // A store that cannot be opened stops the export before the dialog appears.
    store = std::make_unique<TConfigStore>(TConfigStore::DefaultPath());
  } catch (const std::exception& e) {
    ShowError(fmt::format("Ошибка загрузки параметров из системного реестра!\r\n({})", e.what()));
    return false;
  }
  TExportParams params = LoadExportParams(format, *store, setup, documentNo, Config().ExportDir, Now());
  TKMExpDlg dialog(format, params, Config().ExportDir, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  TkvfMatList lines;
  // collect has already shown why it failed. The result is still true because the dialog was
  // confirmed.
  if (!collect(lines)) return true;
  TExportResult result;
  try {
    result = ExportDocument(format, params, lines, documentFile, *store, FtpTargetOf(setup),
                            [parent](const TFtpTarget& target, const std::string& file) {
                              return UploadWithProgress(target, file, parent);
                            });
  } catch (const EKvfError& e) {  // the dialog has checked the firm code; anything else is said here
    ShowError(e.what());
    return true;
  }
  // Offered only for a written XML file. xdg-open is started detached, so the export does not wait
  // for the viewer.
  if (def.xmlFields && result.written &&
      AskTwoButtons("Откыть файл экспорта для просмотра?", "Открыть", "Не открывать", "Вопрос") == 1)
    QProcess::startDetached("xdg-open", {Q(params.fileName)});
  return true;
}

}  // namespace kvf
