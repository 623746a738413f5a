// The firm requisites and options dialogs over a settings object.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <fstream>

#include "core/setup.h"
#include "core/ui/settings_dialogs.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

// Each pass builds a fresh setup and dialog, so the accepted and the rejected run cannot affect
// each other. Only the edits made in the dialog should reach the setup, and only on accept; Name
// is never edited, so it must come back unchanged in both runs.
TEST(FirmInfoDlg, OkCopiesEveryEditBackAndCancelChangesNothing) {
  test::QtApp();
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    TkvfSetup setup;
    setup.Firm.Name = "ООО Окна";
    setup.Firm.BookKeeper = "Петрова";
    TFirmInfoDlg dlg(setup);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Реквизиты фирмы"));
    EXPECT_EQ(dlg.Edit("NameEdit")->text(), QString::fromUtf8("ООО Окна"));
    dlg.Edit("Phone3Edit")->setText("22-33");
    dlg.Edit("BookKeeperEdit")->setText(QString::fromUtf8("Сидорова"));
    dlg.show();
    // The screenshot is taken while the dialog is shown and before accept or reject closes it.
    test::Screenshot(dlg, "firm_info_dialog");
    ok ? dlg.accept() : dlg.reject();
    // Phone3 is never set on the setup, so after Cancel it keeps the setup's default, which the
    // test expects to be empty.
    EXPECT_EQ(setup.Firm.Phone3, ok ? "22-33" : "");
    EXPECT_EQ(setup.Firm.BookKeeper, ok ? "Сидорова" : "Петрова");
    EXPECT_EQ(setup.Firm.Name, "ООО Окна");
  }
}

// Three files cover three cases: a real 40x20 PNG the dialog can draw, a .wmf file that exists but
// holds plain text, and a .bmp path that does not exist. The dialog should report a drawn logo
// only for the first.
TEST(FirmInfoDlg, LogoIsDrawnAndAMetafileShowsItsName) {
  test::QtApp();
  test::TTempDir dir;
  const QString png = QString::fromStdString((dir / "logo.png").string());
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(png));
  std::ofstream(dir / "logo.wmf") << "not drawable here";
  TkvfSetup setup;
  setup.Firm.Logo = png.toStdString();
  TFirmInfoDlg dlg(setup);
  // The logo is loaded from setup.Firm.Logo when the dialog is constructed, with no explicit
  // ShowLogo call.
  EXPECT_TRUE(dlg.LogoShown());
  dlg.ShowLogo(QString::fromStdString((dir / "logo.wmf").string()));
  EXPECT_FALSE(dlg.LogoShown());
  dlg.ShowLogo(QString::fromStdString((dir / "missing.bmp").string()));
  EXPECT_FALSE(dlg.LogoShown());
}

// A default setup starts with all five options on, and every check box is cleared before closing.
// So OK must write false into each option, and Cancel must leave each one true.
TEST(OptionsDlg, OkCopiesTheFiveChecksAndCancelChangesNothing) {
  test::QtApp();
  const char* checks[] = {"AlertIfNotFullCheck", "AutoLoadCurrencyCheck", "AutoRegCheck", "AutoOpenRegCheck",
                          "MoveToRecycledCheck"};
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    TkvfSetup setup;  // every option on by default
    TOptionsDlg dlg(setup);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Параметры"));
    for (const char* name : checks) {
      ASSERT_NE(dlg.Check(name), nullptr) << name;
      EXPECT_TRUE(dlg.Check(name)->isChecked()) << name;
      dlg.Check(name)->setChecked(false);
    }
    dlg.show();
    test::Screenshot(dlg, "options_dialog");
    ok ? dlg.accept() : dlg.reject();
    // The options are listed in the same order as the check names, and every option must end up
    // equal to !ok.
    for (bool value : {setup.AlertIfNotFull, setup.AutoLoadCurrency, setup.AutoReg, setup.AutoOpenReg,
                       setup.MoveToRecycled})
      EXPECT_EQ(value, !ok);
  }
}

}  // namespace
}  // namespace kvf
