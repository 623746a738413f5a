// The print dialog and the preview over an order calculated on the demo
// catalog, with the demo templates in a report list of their own.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <filesystem>
#include <fstream>

#include "core/configuration.h"
#include "core/setup.h"
#include "engine/order.h"
#include "reports/ui/preview_window.h"
#include "reports/ui/report_list_dlg.h"
#include "support/demo_catalog.h"
#include "support/qt_app.h"
#include "support/run_kvf.h"
#include "support/scripted_ui.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;

// Runs pdfinfo and parses the number after the six-character "Pages:" label; stoi skips the blanks
// before it. For example, "Pages:          4" gives 4. When there is no such label, for example
// for a missing file, the result is -1.
int PdfPages(const fs::path& pdf) {
  const std::string info = test::ShellOutput("pdfinfo '" + pdf.string() + "'");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

class ReportListDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipped before anything is built, so no order or folders are made when pdfinfo is absent.
    if (!fs::exists("/usr/bin/pdfinfo")) GTEST_SKIP() << "poppler-utils is installed by scripts/install-deps";
    test::QtApp();
    // The order is calculated by the executable on the demo catalog and then loaded into order_,
    // which every dialog here prints.
    const fs::path file = dir_ / "o.kfo370";
    const auto calc = test::RunKvf({"calc", KVF_SOURCE_DIR "/data/requests/demo_order.json", "--catalog",
                                    test::DemoCatalogDir().string(), "--out", file.string()});
    ASSERT_EQ(calc.exitCode, 0) << calc.err;
    ASSERT_TRUE(order_.LoadFromFile(file.string()).Ok());

    const fs::path reports = dir_ / "reports";
    fs::create_directories(reports);
    for (const char* f : {"order_form.xml", "fittings_spec.xml"})
      fs::copy_file(fs::path(KVF_SOURCE_DIR "/data/reports") / f, reports / f);
    std::ofstream(reports / "broken.xml") << "<report version=\"1\">\n<band kind=\"Nope\"/>\n</report>\n";
    // The reports folder becomes the report database and ReportDir, so "%name" template paths
    // resolve to the copies. TearDown restores ReportDir.
    catalog_.DM().ConnectDatabase("KMDB_Report", reports);
    savedReportDir_ = Config().ReportDir;
    Config().ReportDir = reports.string();
    // Five templates are registered. The number last in braces is what grid column 1 shows (2 for
    // the order form). The last argument false hides a row unless ShowAll is checked, and the last
    // template goes to the selection group only.
    TReportList::AddTemplate({"Бланк заказа", "%order_form.xml", true, 2}, kOrderReportGroup, true);
    TReportList::AddTemplate({"Спецификация фурнитуры", "%fittings_spec.xml", true, 1}, kOrderReportGroup, true);
    TReportList::AddTemplate({"Испорченный", "%broken.xml", true, 1}, kOrderReportGroup, true);
    TReportList::AddTemplate({"Скрытый", "%order_form.xml", true, 1}, kOrderReportGroup, false);
    TReportList::AddTemplate({"Материалы подборки", "%order_form.xml", true, 1}, kSelectionReportGroup, true);
  }
  void TearDown() override {
    Config().ReportDir = savedReportDir_;
  }
  std::vector<std::string> Names(const TReportListDlg& dlg) const {
    std::vector<std::string> names;
    // Column 2 holds the template titles.
    for (int r = 0; r < dlg.Grid()->rowCount(); ++r) names.push_back(dlg.Grid()->item(r, 2)->text().toStdString());
    return names;
  }
  // "Файл PDF...", the files named after the report's title.
  void PrintToFiles(TReportListDlg& dlg) {
    // The last printer entry is the PDF file entry, as checked in the first case. Each report is
    // written to a file named after its title.
    dlg.PrinterCombo()->setCurrentIndex(dlg.PrinterCombo()->count() - 1);
    dlg.AskPdfFile = [this](const std::string& title) { return (dir_ / (title + ".pdf")).string(); };
  }

  test::TScriptedUi ui_;
  test::TDemoCatalog catalog_;
  test::TTempDir dir_;
  TkvfOrder order_;
  std::string savedReportDir_;
};

TEST_F(ReportListDlgTest, TheGroupOfTheDocumentAndShowAll) {
  TReportListDlg dlg(&order_, nullptr);
  ASSERT_TRUE(dlg.Rebuild());
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Печать"));
  EXPECT_EQ(Names(dlg), (std::vector<std::string>{"Бланк заказа", "Спецификация фурнитуры", "Испорченный"}));
  EXPECT_EQ(dlg.Grid()->item(0, 1)->data(Qt::EditRole).toInt(), 2);
  EXPECT_FALSE(dlg.Button("OptionsBut")->isEnabled());
  EXPECT_TRUE(dlg.Button("PreviewBut")->isDefault());
  EXPECT_EQ(dlg.PrinterCombo()->itemText(dlg.PrinterCombo()->count() - 1), TReportListDlg::PdfFileEntry());
  dlg.ShowAllCheck()->setChecked(true);
  EXPECT_EQ(Names(dlg).size(), 4u) << "the hidden row too";
  dlg.show();
  test::Screenshot(dlg, "report_list_dialog");

  TReportListDlg forSelection(nullptr, reinterpret_cast<TkvfOrderSelection*>(&order_));  // only the group is read here
  ASSERT_TRUE(forSelection.Rebuild());
  EXPECT_EQ(Names(forSelection), (std::vector<std::string>{"Материалы подборки"}));
}

TEST_F(ReportListDlgTest, GroupPrintingTakesTheGridsMarksAndCopiesAndGoesOnAfterABrokenTemplate) {
  {
    TReportListDlg dlg(&order_, nullptr);
    ASSERT_TRUE(dlg.Rebuild());
    PrintToFiles(dlg);
    // Unchecking row 1 leaves it out of the group print. Making row 2, the broken template,
    // current shows whether the current row survives the print.
    dlg.Grid()->item(1, 0)->setCheckState(Qt::Unchecked);  // not the fittings list this time
    dlg.Grid()->setCurrentCell(2, 2);
    dlg.Button("PrintGroupBut")->click();
    // Two pages × two copies gives 4. The title gains the order number, which is why the file name
    // ends in "ДЕМО-10".
    EXPECT_EQ(PdfPages(dir_ / "Бланк заказа ДЕМО-10.pdf"), 2 * 2)
        << "two pages, two copies each; the title carries the order's number";
    EXPECT_FALSE(fs::exists(dir_ / "Спецификация фурнитуры ДЕМО-10.pdf"));
    // Exactly one box, for the broken template; the order form was still printed, so printing went
    // on past the error.
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_NE(ui_.boxes[0].text.find("Ошибка подготовки отчета ["), std::string::npos) << ui_.boxes[0].text;
    EXPECT_NE(ui_.boxes[0].text.find("broken.xml, строка 2"), std::string::npos) << ui_.boxes[0].text;
    EXPECT_EQ(dlg.Grid()->currentRow(), 2) << "the current row stays";
  }
  TReportListDlg again(&order_, nullptr);
  ASSERT_TRUE(again.Rebuild());
  // A new dialog shows row 1 checked again, so unchecking in the grid changes only that dialog.
  EXPECT_EQ(again.Grid()->item(1, 0)->checkState(), Qt::Checked) << "the report list itself never changed";
}

TEST_F(ReportListDlgTest, PreviewPagesZoomAndSave) {
  TReportListDlg dlg(&order_, nullptr);
  ASSERT_TRUE(dlg.Rebuild());
  int shown = 0;
  // All preview checks run inside the hook, where the preview dialog is at hand. The current row 1
  // is the fittings list, which must give three pages.
  dlg.ShowPreview = [&](TReportPreviewDlg& preview) {
    ++shown;
    preview.resize(1200, 700);
    preview.show();
    preview.Refresh();
    EXPECT_EQ(preview.Model().PageCount(), 3);
    EXPECT_FALSE(preview.Action("Prior")->isEnabled());
    preview.Action("Next")->trigger();
    EXPECT_EQ(preview.PageEdit()->value(), 2);
    preview.Action("Last")->trigger();
    EXPECT_FALSE(preview.Action("Next")->isEnabled());
    // PageEdit counts from 1 while Model().Page() counts from 0, so page 1 in the edit is page 0
    // in the model.
    preview.PageEdit()->setValue(1);
    EXPECT_EQ(preview.Model().Page(), 0);
    test::Screenshot(preview, "report_preview_width");
    preview.Action("ZoomIn")->trigger();
    EXPECT_EQ(preview.Model().Mode(), TZoomMode::Percent);
    preview.ZoomCombo()->setCurrentIndex(preview.ZoomCombo()->findText(QString::fromUtf8("Страница целиком")));
    // setCurrentIndex does not emit activated, so the signal is emitted here to make the dialog
    // apply the chosen zoom.
    emit preview.ZoomCombo()->activated(preview.ZoomCombo()->currentIndex());
    EXPECT_EQ(preview.Model().Mode(), TZoomMode::WholePage);
    test::Screenshot(preview, "report_preview_page");
    EXPECT_TRUE(preview.SavePdf((dir_ / "saved.pdf").string()));
  };
  dlg.Grid()->setCurrentCell(1, 2);
  dlg.Button("PreviewBut")->click();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(PdfPages(dir_ / "saved.pdf"), 3);
  EXPECT_TRUE(ui_.boxes.empty());

  // With the order form's file removed, preview of row 0 must not reach the hook and must raise
  // one error box instead.
  fs::remove(dir_ / "reports" / "order_form.xml");
  dlg.Grid()->setCurrentCell(0, 2);
  dlg.Button("PreviewBut")->click();
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].kind, "error");
  EXPECT_NE(ui_.boxes[0].text.find("Невозможно найти файл отчета!"), std::string::npos);
}

}  // namespace
}  // namespace kvf
