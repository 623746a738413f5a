// The report designer's logic: edits that keep objects inside the page,
// band links, undo and redo, and templates saved and read back unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "core/error.h"
#include "reports/designer.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so a byte-for-byte comparison can show whether a failed save
// touched the file.
std::string Slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The expected numbers assume a fresh designer whose template has a title band at index 0 and an 8
// mm master data band at index 1, and a new text object 40 mm wide.
TEST(ReportDesigner, ObjectsStayOnTheGridAndInsideThePageAndEveryEditUndoes) {
  TReportDesigner d;
  int changes = 0;
  d.Changed = [&] { ++changes; };
  const TReportTemplate fresh = d.Template();
  EXPECT_FALSE(d.Modified());
  d.Select(1);  // the master data band, 8 mm
  d.AddObject(TObjectKind::Text);
  ASSERT_NE(d.SelectedObject(), nullptr);
  EXPECT_EQ(d.Selection(), (TDesignerSelection{1, 0}));
  // x of 500 is clamped so that x plus the 40 mm width stays within the 190 mm printable width:
  // 190 - 40 = 150. y of 3.4 snaps to the grid at 3.
  d.MoveSelected(500, 3.4);  // dragged off the page to the right
  EXPECT_DOUBLE_EQ(d.SelectedObject()->x, 190 - 40) << "kept inside the printable width";
  EXPECT_DOUBLE_EQ(d.SelectedObject()->y, 3) << "on the grid, inside the band";
  // The width grows by 10.2, snapped to 10, giving 50. At x = 150 the right edge would reach 200,
  // past 190, so x is pushed back to 140.
  d.ResizeSelected(10.2, 5);
  EXPECT_DOUBLE_EQ(d.SelectedObject()->width, 50);
  EXPECT_DOUBLE_EQ(d.SelectedObject()->x, 140) << "grown to the right edge: pushed back in";
  EXPECT_DOUBLE_EQ(d.SelectedBand()->height, 10) << "the band grows to hold it";
  d.MoveSelected(-1000, -1000);
  EXPECT_DOUBLE_EQ(d.SelectedObject()->x, 0);
  EXPECT_DOUBLE_EQ(d.SelectedObject()->y, 0);
  const int undoable = changes;
  d.MoveSelected(-5, 0);  // already at the edge: nothing to undo
  EXPECT_TRUE(d.Modified());

  for (int i = 0; i < 4; ++i) d.Undo();
  EXPECT_EQ(d.Template(), fresh);
  EXPECT_FALSE(d.Modified()) << "back where it was saved";
  EXPECT_FALSE(d.CanUndo());
  // The two redos replay the add and the first move, so the object is back at x = 150.
  d.Redo();
  d.Redo();
  EXPECT_DOUBLE_EQ(d.SelectedObject()->x, 150);
  d.AddObject(TObjectKind::Line);
  EXPECT_FALSE(d.CanRedo()) << "a new edit drops what was undone";
  // The undos, redos and the new add each report a change after the count was taken.
  EXPECT_GT(changes, undoable);
}

TEST(ReportDesigner, BandsKeepTheirLinks) {
  TReportDesigner d;
  d.Select(0);  // the title
  // The failed add must leave both the band list and the undo history unchanged.
  EXPECT_THROW(d.AddBand(TBandKind::SubDetailData), EKvfError) << "no detail band to hang from";
  EXPECT_EQ(d.Template().bands.size(), 2u);
  EXPECT_FALSE(d.CanUndo());
  d.Select(1);
  // Both new bands are inserted after the selected master band. The sub-detail band is linked to
  // the detail band added just before it.
  d.AddBand(TBandKind::DetailData);
  d.AddBand(TBandKind::SubDetailData);
  const auto& bands = d.Template().bands;
  ASSERT_EQ(bands.size(), 4u);
  EXPECT_EQ(bands[2].name, "Detail1");
  EXPECT_EQ(bands[2].master, "Master1");
  EXPECT_EQ(bands[3].master, "Detail1");
  EXPECT_EQ(bands[3].dataset, "frdFurnCompItemSpec");

  d.Select(1);
  // A band that another band names as its master cannot be deleted.
  EXPECT_THROW(d.DeleteSelected(), EKvfError) << "the master of Detail1";
  TReportBand renamed = *d.SelectedBand();
  renamed.name = "Pos";
  renamed.height = 0.1;  // lower than nothing: kept at least half a millimetre
  // Renaming a band also rewrites the master field of every band that pointed at its old name. The
  // height is raised to the 0.5 mm floor.
  d.ChangeBand(renamed);
  EXPECT_EQ(bands[2].master, "Pos") << "the detail follows its master's new name";
  EXPECT_DOUBLE_EQ(bands[1].height, 0.5);

  renamed.name = "Detail1";
  // Duplicate band names are refused, so the master links stay unambiguous.
  EXPECT_THROW(d.ChangeBand(renamed), EKvfError) << "two bands of one name";

  d.Select(3);
  // The selection follows the moved band. A move down from the last position is a no-op.
  d.MoveBandUp();
  EXPECT_EQ(bands[2].kind, TBandKind::SubDetailData);
  EXPECT_EQ(d.Selection().band, 2);
  d.MoveBandDown();
  d.MoveBandDown();  // already the last
  EXPECT_EQ(bands[3].kind, TBandKind::SubDetailData);
  // After deleting the last band, the selection stays at index 2, which is now the detail band.
  d.DeleteSelected();
  EXPECT_EQ(bands.size(), 3u);
  EXPECT_EQ(d.Selection().band, 2);

  d.AddObject(TObjectKind::Sketch);
  d.Copy();
  // The pasted copy is offset by 1 mm each way and keeps the name KVFImage. The band's height
  // grows until the copy's bottom fits, here 41 mm.
  d.Paste();
  const auto& objects = d.SelectedBand()->objects;
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1].name, "KVFImage") << "every sketch object is the position's sketch";
  EXPECT_DOUBLE_EQ(objects[1].x, 1);
  EXPECT_DOUBLE_EQ(objects[1].y, 1);
  EXPECT_DOUBLE_EQ(d.SelectedBand()->height, 41) << "grown for the pasted copy";
}

TEST(ReportDesigner, TemplatesSaveAndReadBackTheSame) {
  test::TTempDir dir;
  // Each template shipped with the sources must load without warnings and survive a save and
  // reload unchanged.
  for (const char* name : {"order_form.xml", "fittings_spec.xml", "order_materials.xml", "selection_materials.xml"}) {
    SCOPED_TRACE(name);
    TReportDesigner d;
    d.Open(fs::path(KVF_SOURCE_DIR) / "data" / "reports" / name);
    EXPECT_TRUE(d.Warnings().empty());
    const fs::path copy = dir / name;
    d.SaveAs(copy);
    // The file written by SaveAs, read back independently, must equal the designer's template.
    // Saving must also clear the modified flag.
    EXPECT_EQ(LoadTemplate(copy), d.Template());
    EXPECT_FALSE(d.Modified());
  }

  // a caption changed, saved, and read again
  TReportDesigner d;
  d.Open(dir / "order_form.xml");
  // Selects band 0, object 2, which the test expects to be the firm-name caption.
  d.Select(0, 2);
  TReportObject caption = *d.SelectedObject();
  ASSERT_EQ(caption.name, "FirmName");
  caption.text = "[_KVF_FIRMNAME] — окна и двери";
  d.ChangeObject(caption);
  EXPECT_TRUE(d.Modified());
  d.Save();
  EXPECT_EQ(LoadTemplate(dir / "order_form.xml").bands[0].objects[2].text, "[_KVF_FIRMNAME] — окна и двери");

  // a file that does not parse: the message names file and line, the designer keeps its template
  std::ofstream(dir / "broken.xml") << "<report version=\"1\">\n<band kind=\"Nope\" />\n</report>\n";
  const TReportTemplate before = d.Template();
  try {
    d.Open(dir / "broken.xml");
    ADD_FAILURE();
  } catch (const EKvfError& e) {
    EXPECT_NE(std::string(e.what()).find("broken.xml, строка 2"), std::string::npos) << e.what();
  }
  // A failed Open must leave both the template and the file name as they were.
  EXPECT_EQ(d.Template(), before);
  EXPECT_EQ(d.FileName(), dir / "order_form.xml");

  // a save that fails leaves the previous file
  const std::string saved = Slurp(dir / "order_form.xml");
  fs::create_directories(dir / "ro");
  // The read-only directory makes the save fail. A process running as root would bypass the
  // permission check, so the expectation is only tested for other users.
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  const bool root = ::geteuid() == 0;
  if (!root) EXPECT_THROW(d.SaveAs(dir / "ro" / "x.xml"), EKvfError);
  // Write access is given back right after the check.
  fs::permissions(dir / "ro", fs::perms::owner_all);
  // SaveAs does not create missing directories.
  EXPECT_THROW(d.SaveAs(dir / "missing" / "deeper" / "x.xml"), EKvfError);
  // Neither failed save may have changed the previously saved file.
  EXPECT_EQ(Slurp(dir / "order_form.xml"), saved);
}

}  // namespace
}  // namespace kvf
