#pragma once
// The report designer's logic without a window: one template being edited,
// the band or object selected in it, edits that keep objects inside the page
// and on a millimetre grid, copy and paste, undo and redo, and saving through
// the template file code only.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reports/template.h"

namespace kvf {

struct TDesignerSelection {
  int band = -1;    // -1: nothing
  int object = -1;  // -1: the band itself
  bool operator==(const TDesignerSelection&) const = default;
};

class TReportDesigner {
 public:
  TReportDesigner();  // a new template: A4, a title and a master data band

  // --- the file
  void New();
  // Raises EKvfError naming the file and line; the designer keeps what it had.
  void Open(const std::filesystem::path& file);
  // Written whole and atomically through the template file code; raises
  // EKvfError and keeps the previous file when that fails.
  void SaveAs(const std::filesystem::path& file);
  void Save() { SaveAs(file_); }
  const std::filesystem::path& FileName() const { return file_; }
  bool Modified() const { return !(tpl_ == saved_); }
  const std::vector<std::string>& Warnings() const { return warnings_; }  // of the last Open

  const TReportTemplate& Template() const { return tpl_; }
  // The printable width and height of the page, mm.
  double PageWidth() const { return tpl_.page.width - tpl_.page.marginLeft - tpl_.page.marginRight; }

  // --- the selection
  const TDesignerSelection& Selection() const { return sel_; }
  void Select(int band, int object = -1);  // out-of-range values select nothing
  const TReportBand* SelectedBand() const;
  const TReportObject* SelectedObject() const;

  // --- edits (each one undoable; nothing happens without a fitting selection)
  // A band of that kind after the selected one (or at the end, before a page
  // footer); data bands get a name and the first dataset, details their master.
  void AddBand(TBandKind kind);
  // An object in the selected band (or the one of the selected object) at the
  // band's top left, of a default size; it becomes the selection.
  void AddObject(TObjectKind kind);
  // The selected object moved by (dx, dy) mm; a band moves its height.
  void MoveSelected(double dx, double dy);
  // The selected object's size changed by (dw, dh) mm, or the band's height by dh.
  void ResizeSelected(double dw, double dh);
  // The selected object placed at once (the mouse): snapped and kept inside.
  void PlaceSelected(double x, double y, double w, double h);
  // The property panel: the selected object or band replaced by an edited copy
  // (position and size snapped and kept inside; a band's objects stay).
  void ChangeObject(const TReportObject& object);
  void ChangeBand(const TReportBand& band);
  void ChangeTitle(const std::string& title);
  void ChangePage(const TReportPage& page);
  void DeleteSelected();
  void Copy();
  bool CanPaste() const { return clipboard_.has_value(); }
  void Paste();  // into the selected band, one grid step lower and to the right of the original
  void MoveBandUp();
  void MoveBandDown();

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  void Undo();
  void Redo();

  // The names of the data bands a data band of `kind` may take as master.
  std::vector<std::string> MasterCandidates(TBandKind kind) const;

  double Grid = 1.0;  // mm
  std::function<void()> Changed;  // after every edit, undo, redo and open

 private:
  struct TState {
    TReportTemplate tpl;
    TDesignerSelection sel;
  };
  void Edit(const std::function<void()>& change);  // remembers the state for undo
  void Notify() {
    if (Changed) Changed();
  }
  double Snap(double v) const;
  void KeepInside(TReportObject& o, const TReportBand& band) const;
  std::string UniqueBandName(const std::string& base) const;
  std::string UniqueObjectName(TObjectKind kind) const;

  TReportTemplate tpl_, saved_;
  std::filesystem::path file_;
  std::vector<std::string> warnings_;
  TDesignerSelection sel_;
  std::vector<TState> undo_, redo_;
  std::optional<TReportObject> clipboard_;
};

}  // namespace kvf
