// The designer's window offscreen: each demo template on its page, an object
// dragged, a caption changed and a name inserted from the list, preview on a
// demo order, save.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/setup.h"
#include "engine/order.h"
#include "reports/binding.h"
#include "reports/ui/report_run.h"
#include "reports/ui/designer_window.h"
#include "reports/ui/preview_window.h"
#include "support/demo_catalog.h"
#include "support/qt_app.h"
#include "support/run_kvf.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;

// Builds a left-button mouse event at a point local to the widget, with its global position from
// mapToGlobal. The buttons held are left for press and move and none for release, which is how Qt
// reports the state after a release. sendEvent delivers it at once, so its effect can be checked
// on the next line.
void Mouse(QWidget& w, QEvent::Type type, const QPointF& at) {
  QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

// Each of the four demo templates opens in a fresh dialog, and the band at index 1 is selected so
// the panel shows band fields. A screenshot is taken, and no message box may appear for any
// template.
TEST(ReportDesignerWindow, EveryDemoTemplateOnItsPage) {
  test::QtApp();
  test::TScriptedUi ui;
  for (const char* name : {"order_form", "fittings_spec", "order_materials", "selection_materials"}) {
    SCOPED_TRACE(name);
    // A new dialog for each template, so nothing selected or edited carries over from the one
    // before.
    TReportDesignerDlg dlg(KVF_SOURCE_DIR "/data/reports");
    ASSERT_TRUE(dlg.OpenFile(std::string(KVF_SOURCE_DIR "/data/reports/") + name + ".xml"));
    dlg.Designer().Select(1);
    dlg.show();
    test::Screenshot(dlg, QString("designer_") + name);
  }
  // Checked once after the loop: a box raised by any of the four templates fails the whole case.
  EXPECT_TRUE(ui.boxes.empty());
}

// The designer on the demo order form, for the properties panel's fields.
class DesignerPanel : public ::testing::Test {
 protected:
  // If opening fails, the test stops here, before any panel check runs against an empty designer.
  void SetUp() override { ASSERT_TRUE(dlg.OpenFile(KVF_SOURCE_DIR "/data/reports/order_form.xml")); }
  using O = TReportObject;
  using B = TReportBand;
  // Members are built in declaration order. The application comes first, before any widget; dlg
  // comes before d, which binds to dlg's designer.
  QApplication& app = test::QtApp();
  test::TScriptedUi ui;
  TReportDesignerDlg dlg{KVF_SOURCE_DIR "/data/reports"};
  TReportDesigner& d = dlg.Designer();
};

// Every yes/no box of the panel shows its field, and Apply sets that field
// and no other: each box turned over in turn, the object or band compared
// field by field with what it was.
TEST_F(DesignerPanel, EachCheckBoxShowsAndSetsItsOwnField) {
  // Each box's object name is paired with a reader of the field it should show, so one loop covers
  // all ten boxes.
  const std::vector<std::pair<const char*, std::function<bool(const O&)>>> objectBoxes = {
      {"BoldCheck", [](const O& o) { return o.font.bold; }},
      {"ItalicCheck", [](const O& o) { return o.font.italic; }},
      {"UnderlineCheck", [](const O& o) { return o.font.underline; }},
      {"FrameLeftCheck", [](const O& o) { return o.frame.left; }},
      {"FrameTopCheck", [](const O& o) { return o.frame.top; }},
      {"FrameRightCheck", [](const O& o) { return o.frame.right; }},
      {"FrameBottomCheck", [](const O& o) { return o.frame.bottom; }},
      {"WrapCheck", [](const O& o) { return o.wordWrap; }},
      {"StretchCheck", [](const O& o) { return o.stretch; }},
      {"StretchToBandCheck", [](const O& o) { return o.stretchToBand; }}};
  // Select(0, 2) must pick an object, not just a band; otherwise Apply would write band fields and
  // the object loop would be meaningless.
  d.Select(0, 2);
  ASSERT_NE(d.SelectedObject(), nullptr);
  for (const auto& [name, field] : objectBoxes) {
    SCOPED_TRACE(name);
    auto* box = dlg.findChild<QCheckBox*>(name);
    ASSERT_NE(box, nullptr);
    // Copied by value, because after Apply the same object holds the changed fields and a
    // reference would no longer show the old ones.
    const O before = *d.SelectedObject();
    EXPECT_EQ(box->isChecked(), field(before));
    box->setChecked(!box->isChecked());
    dlg.ApplyProperties();
    const O& after = *d.SelectedObject();
    // All ten fields are compared after each toggle: the toggled one must be flipped and every
    // other one equal to before. before is retaken each pass, so earlier toggles are already part
    // of it.
    for (const auto& [other, otherField] : objectBoxes)
      EXPECT_EQ(otherField(after), std::string(other) == name ? !otherField(before) : otherField(before)) << other;
  }
  // Member pointers to the band's bool fields serve the same purpose as the object readers above.
  const std::vector<std::pair<const char*, bool B::*>> bandBoxes = {
      {"BandStretchCheck", &B::stretch},          {"KeepTogetherCheck", &B::keepTogether},
      {"BreakBeforeCheck", &B::pageBreakBefore},  {"BreakAfterCheck", &B::pageBreakAfter},
      {"RepeatCheck", &B::repeatOnEveryPage},     {"AtBottomCheck", &B::printAtBottom},
      {"IfEmptyCheck", &B::printIfEmpty}};
  // Select(1) selects a band with no object, which the next two checks require, so that Apply
  // writes band fields.
  d.Select(1);
  ASSERT_NE(d.SelectedBand(), nullptr);
  ASSERT_EQ(d.SelectedObject(), nullptr);
  for (const auto& [name, field] : bandBoxes) {
    SCOPED_TRACE(name);
    auto* box = dlg.findChild<QCheckBox*>(name);
    ASSERT_NE(box, nullptr);
    const B before = *d.SelectedBand();
    EXPECT_EQ(box->isChecked(), before.*field);
    box->setChecked(!box->isChecked());
    dlg.ApplyProperties();
    const B& after = *d.SelectedBand();
    for (const auto& [other, otherField] : bandBoxes)
      EXPECT_EQ(after.*otherField, std::string(other) == name ? !(before.*otherField) : before.*otherField) << other;
  }
  EXPECT_TRUE(ui.boxes.empty());
}

// Every number and one-line text of the panel shows its field, and Apply sets
// that field and no other (a name or an expression loses the blanks around it).
TEST_F(DesignerPanel, EachNumberAndTextFieldShowsAndSetsItsOwnField) {
  // The readers return references, so the same function reads the shown value and writes the new
  // one into the expected copy.
  const std::vector<std::pair<const char*, std::function<double&(O&)>>> objectNumbers = {
      {"XEdit", [](O& o) -> double& { return o.x; }},
      {"YEdit", [](O& o) -> double& { return o.y; }},
      {"WEdit", [](O& o) -> double& { return o.width; }},
      {"HEdit", [](O& o) -> double& { return o.height; }},
      {"FontSizeEdit", [](O& o) -> double& { return o.font.size; }}};
  d.Select(0, 2);
  ASSERT_NE(d.SelectedObject(), nullptr);
  for (const auto& [name, field] : objectNumbers) {
    SCOPED_TRACE(name);
    auto* box = dlg.findChild<QDoubleSpinBox*>(name);
    ASSERT_NE(box, nullptr);
    // A copy of the whole object, so the equality after Apply also catches a change to any field
    // other than the one edited.
    O expected = *d.SelectedObject();
    EXPECT_DOUBLE_EQ(box->value(), field(expected));
    box->setValue(box->value() - 1);  // smaller: nothing is pushed back inside the page
    // Read back from the spin box rather than computed, because the box may clamp the value to its
    // range.
    field(expected) = box->value();
    dlg.ApplyProperties();
    EXPECT_EQ(*d.SelectedObject(), expected);
  }
  {
    auto* edit = dlg.findChild<QLineEdit*>("ObjectNameEdit");
    O expected = *d.SelectedObject();
    EXPECT_EQ(edit->text().toStdString(), expected.name);
    // The blanks around the name are trimmed by Apply, so expected holds the trimmed text.
    edit->setText(" Логотип ");
    expected.name = "Логотип";
    dlg.ApplyProperties();
    EXPECT_EQ(*d.SelectedObject(), expected);
  }
  const std::vector<std::pair<const char*, std::string B::*>> bandTexts = {
      {"BandNameEdit", &B::name}, {"VisibleIfEdit", &B::visibleIf}};
  d.Select(1);
  ASSERT_NE(d.SelectedBand(), nullptr);
  for (const auto& [name, field] : bandTexts) {
    SCOPED_TRACE(name);
    auto* edit = dlg.findChild<QLineEdit*>(name);
    ASSERT_NE(edit, nullptr);
    B expected = *d.SelectedBand();
    EXPECT_EQ(edit->text().toStdString(), expected.*field);
    // Both band texts get the same value in turn. Each pass starts from the current band, so the
    // name set in the first pass is already in expected when the visibility expression is set.
    edit->setText(" Полоса1 ");
    expected.*field = "Полоса1";
    dlg.ApplyProperties();
    EXPECT_EQ(*d.SelectedBand(), expected);
  }
  {
    auto* height = dlg.findChild<QDoubleSpinBox*>("BandHeightEdit");
    B expected = *d.SelectedBand();
    height->setValue(height->value() + 2);
    expected.height = height->value();
    dlg.ApplyProperties();
    EXPECT_EQ(*d.SelectedBand(), expected);
  }
  // The streamed text is evaluated only when the check fails, that is when boxes is not empty, so
  // back() is never called on an empty list.
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.back().text;
}

TEST(ReportDesignerWindow, MoveTheLogoChangeACaptionAddThePhoneSaveAndPreview) {
  test::QtApp();
  test::TScriptedUi ui;
  test::TDemoCatalog catalog;
  test::TTempDir dir;
  // The template is copied into a temporary folder, so Save and the later checks read and write
  // the copy, not the demo file.
  fs::copy_file(KVF_SOURCE_DIR "/data/reports/order_form.xml", dir / "order_form.xml");
  TReportDesignerDlg dlg(dir.str());
  ASSERT_TRUE(dlg.OpenFile((dir / "order_form.xml").string()));
  dlg.resize(1366, 740);
  dlg.show();
  TReportDesigner& d = dlg.Designer();

  // the logo dragged 10 mm to the right
  QWidget& canvas = *dlg.Canvas();
  // Moving by 10 × CanvasScale pixels is a 10 mm drag. The logo is expected to start at x 0, so
  // after the drag its x is 10, and after the key press below it is 11.
  const QPointF logo = dlg.CanvasPoint(0, 10, 10);
  // The press alone must select the object under the point; the move and release then drag it.
  Mouse(canvas, QEvent::MouseButtonPress, logo);
  ASSERT_NE(d.SelectedObject(), nullptr);
  EXPECT_EQ(d.SelectedObject()->name, "LogoPicture");
  Mouse(canvas, QEvent::MouseMove, logo + QPointF(10 * dlg.CanvasScale(), 0));
  Mouse(canvas, QEvent::MouseButtonRelease, logo + QPointF(10 * dlg.CanvasScale(), 0));
  EXPECT_DOUBLE_EQ(d.SelectedObject()->x, 10);
  test::SendKey(canvas, Qt::Key_Right);  // one more millimetre with the keys
  EXPECT_DOUBLE_EQ(d.SelectedObject()->x, 11);

  // the caption changed and the customer's phone added from the list
  d.Select(0, 2);
  ASSERT_EQ(d.SelectedObject()->name, "FirmName");
  // The caption ends in ", " and the cursor is moved to the end, so the name inserted from the
  // list lands after the comma.
  dlg.TextEdit()->setPlainText(QString::fromUtf8("[_KVF_FIRMNAME]: окна и двери, "));
  dlg.TextEdit()->moveCursor(QTextCursor::End);
  const auto found = dlg.NameList()->findItems("_ORDER_PHONE", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  // Emitting the list's double-click signal inserts the name in brackets at the cursor. The result
  // is the "[_ORDER_PHONE]" tail checked after Apply.
  emit dlg.NameList()->itemDoubleClicked(found[0], 0);
  // Colours are written as #RRGGBB; this one is stored as the integer 0x1E4E8C.
  dlg.findChild<QLineEdit*>("ColorEdit")->setText("#1E4E8C");
  dlg.ApplyProperties();
  EXPECT_EQ(d.SelectedObject()->text, "[_KVF_FIRMNAME]: окна и двери, [_ORDER_PHONE]");
  EXPECT_EQ(d.SelectedObject()->font.color, 0x1E4E8Cu);
  // A fill that is not in #RRGGBB form must raise exactly one box with the format message. The box
  // is popped so the final check of boxes does not count it, and the field is cleared so the bad
  // text is not left in the panel.
  dlg.findChild<QLineEdit*>("FillEdit")->setText("зеленый");
  const size_t boxes = ui.boxes.size();
  dlg.ApplyProperties();
  ASSERT_EQ(ui.boxes.size(), boxes + 1);
  EXPECT_EQ(ui.boxes.back().text, "Заливка: цвет пишется как #RRGGBB");
  ui.boxes.pop_back();
  dlg.findChild<QLineEdit*>("FillEdit")->clear();
  // ZoomIn must widen the canvas; ZoomOut puts the scale back before the screenshot.
  const int width = canvas.width();
  dlg.Action("ZoomIn")->trigger();
  EXPECT_GT(canvas.width(), width);
  dlg.Action("ZoomOut")->trigger();
  // The " *" suffix marks unsaved changes; it must be gone after Save.
  EXPECT_TRUE(dlg.windowTitle().endsWith(" *"));
  test::Screenshot(dlg, "designer_edited");

  // preview on a demo order, through the binding
  const fs::path order = dir / "o.kfo370";
  // The kvf executable calculates the demo order on the demo catalog and writes the order file the
  // preview reads; exit code 0 is required.
  ASSERT_EQ(test::RunKvf({"calc", KVF_SOURCE_DIR "/data/requests/demo_order.json", "--catalog",
                          test::DemoCatalogDir().string(), "--out", order.string()})
                .exitCode,
            0);
  int previews = 0;
  // The hook receives the preview dialog; the demo order must give two pages, and it must be
  // called exactly once.
  dlg.ShowPreview = [&](TReportPreviewDlg& preview) {
    ++previews;
    EXPECT_EQ(preview.Model().PageCount(), 2);
    preview.resize(1000, 700);
    preview.show();
    test::Screenshot(preview, "designer_preview");
  };
  EXPECT_TRUE(dlg.PreviewDocument(order.string()));
  EXPECT_EQ(previews, 1);

  // saved: the file reads back with the change; undo is still there
  dlg.Action("Save")->trigger();
  EXPECT_FALSE(dlg.windowTitle().endsWith(" *"));
  // The file as read back must equal the designer's template; the second object of the first band
  // is the logo, at 11 mm after the drag and the key.
  const TReportTemplate saved = LoadTemplate(dir / "order_form.xml");
  EXPECT_EQ(saved, d.Template());
  EXPECT_DOUBLE_EQ(saved.bands[0].objects[1].x, 11);
  {  // the next print of the file shows the change
    TkvfOrder o;
    ASSERT_TRUE(o.LoadFromFile(order.string()).Ok());
    TDM_Report binding;
    // The report is built from the order and the saved file's path, so the text found comes from
    // what was written to disk.
    const TPreparedReport printed = BuildBoundReport(binding, &o, nullptr, (dir / "order_form.xml").string());
    bool shown = false;
    // Every text item on the first page is searched line by line for the caption with the phone
    // number filled in from the order.
    for (const TPreparedItem& item : printed.pages.at(0).items)
      if (const auto* t = std::get_if<TPreparedText>(&item))
        for (const std::string& line : t->lines) shown = shown || line.find("окна и двери, +7 900 000-00-12") != std::string::npos;
    EXPECT_TRUE(shown);
  }
  // Undo after Save changes the template again, so it must count as modified.
  dlg.Action("Undo")->trigger();
  EXPECT_TRUE(d.Modified());
  // The scripted answer 0 is taken by the save prompt shown on closing and means no.
  ui.answers = {0};  // "Сохранить изменения?": no
  dlg.reject();
  EXPECT_FALSE(dlg.isVisible());
  // The file must still equal what was saved before the Undo.
  EXPECT_EQ(LoadTemplate(dir / "order_form.xml"), saved) << "not saved when the user said no";
  // Boxes of other kinds are allowed; only an error box fails.
  EXPECT_TRUE(std::none_of(ui.boxes.begin(), ui.boxes.end(), [](const test::TShownBox& b) { return b.kind == "error"; }));
}

}  // namespace
}  // namespace kvf
