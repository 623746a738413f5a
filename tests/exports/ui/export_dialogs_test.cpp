// The export dialogs and the FTP settings dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include "core/setup.h"
#include "exports/ui/export_dialogs.h"
#include "support/qt_app.h"

namespace kvf {
namespace {

// setText alone does not emit textEdited, so the signal is sent by hand to run the dialog's
// handler as typing would. The handler rebuilds the file name from the constructor's folder, the
// firm code and the number, replacing the hand-typed name. The number's spin box updates the name
// too, and accept copies firm code and number into params.
TEST(ExportDialogs, TheFileNameFollowsFirmCodeAndNumber) {
  test::QtApp();
  TExportParams params;
  params.firmId = "0000";
  params.orderNo = 7;
  params.orderName = "З-12";
  params.fileName = "/srv/Export/Z00000007.txt";
  TKMExpDlg dlg(TExportFormat::TBM, params, "/srv/Export");
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Экспорт \"ТБМ Навигатор\""));
  dlg.Edit("FileNameEdit")->setText("/hand/made.txt");
  dlg.Edit("FirmIDEdit")->setText("AB");
  emit dlg.Edit("FirmIDEdit")->textEdited("AB");  // as typed
  EXPECT_EQ(dlg.Edit("FileNameEdit")->text(), "/srv/Export/ZAB0007.txt") << "the hand-made name replaced";
  dlg.OrderNoEdit()->setValue(12345);
  EXPECT_EQ(dlg.Edit("FileNameEdit")->text(), "/srv/Export/ZAB12345.txt");
  dlg.show();
  test::Screenshot(dlg, "export_tbm_dialog");
  dlg.accept();
  EXPECT_EQ(params.firmId, "AB");
  EXPECT_EQ(params.orderNo, 12345);

  // The XML dialog's upload checkbox starts from params.upload.
  TExportParams xml;
  xml.upload = true;
  TKMExpDlg xmlDlg(TExportFormat::XML, xml, "/srv/Export");
  EXPECT_EQ(xmlDlg.windowTitle(), QString::fromUtf8("Экспорт XML"));
  EXPECT_TRUE(xmlDlg.findChild<QCheckBox*>("UploadFTPCheck")->isChecked());
  xmlDlg.show();
  test::Screenshot(xmlDlg, "export_xml_dialog");
}

// On OK the host is trimmed of its surrounding spaces; on reject, the host and password in setup
// keep their earlier values.
TEST(ExportDialogs, FtpSetupCopiesBackOnOkOnly) {
  test::QtApp();
  for (const bool ok : {true, false}) {
    TkvfSetup setup;
    setup.ftpHost = "ftp.example.ru";
    TFTPSetupDlg dlg(setup);
    EXPECT_EQ(dlg.Edit("PasswordEdit")->echoMode(), QLineEdit::Password);
    dlg.Edit("HostEdit")->setText(" ftps://ftp.dealer.ru ");
    dlg.Edit("PasswordEdit")->setText("s3cret");
    dlg.show();
    test::Screenshot(dlg, "ftp_setup_dialog");
    ok ? dlg.accept() : dlg.reject();
    EXPECT_EQ(setup.ftpHost, ok ? "ftps://ftp.dealer.ru" : "ftp.example.ru");
    EXPECT_EQ(setup.ftpPassword, ok ? "s3cret" : "");
  }
}

}  // namespace
}  // namespace kvf
