#pragma once
// The logic of the new-position dialog ("Новая позиция"): the figure chooser
// with the defaults and enabled edits of each figure, the coupled size edits,
// and building the position's outlines on OK with a backup.
#include <optional>
#include <string>

#include "engine/construction.h"

namespace kvf {

class TkvfOrder;

class TNewPosition {
 public:
  // Pre-filled for the next position of the order; `objectType` 0 window, 1 door
  // with threshold (the setting DefFurnSysGroup).
  TNewPosition(const TkvfOrder& order, int objectType);
  // "Размеры": opened on a position with its number, name, quantity, kind,
  // figure and sizes; OK keeps its systems and recalculates its fittings.
  TNewPosition(const TkvfConstruction& position, const TOutlineParams& sizes);

  // Resizing inside the fittings dialog: OK only checks the sizes (the same
  // number of sashes, buildable) and leaves the position to that dialog.
  bool sizesOnly = false;

  bool Resizing() const { return resizing_; }
  std::string Title() const { return resizing_ ? "Размеры позиции" : "Новая позиция"; }
  // After a resizing OK that changed the number of sashes: the position has
  // new outlines and no fittings, and the fittings dialog must follow.
  bool NeedsFittings() const { return needsFittings_; }
  TOutlineParams Params() const;

  std::string posNo, name;
  int number = 1;
  int B = 0, H = 0, X = 0, Y = 0;
  float R = 0;

  int Figure() const { return figure_; }
  int ObjectType() const { return objectType_; }
  bool XEnabled() const { return (figure_ >= 1 && figure_ <= 4) || figure_ == 7; }
  bool YEnabled() const { return figure_ == 1 || figure_ == 2; }
  bool REnabled() const { return figure_ == 7; }
  int XDecimals() const { return figure_ == 7 ? 1 : 0; }

  // A new figure: default sizes, then X, Y, R and the name of the figure.
  void SetFigure(int figure);
  void SetObjectType(int objectType);  // the name follows; the sizes stay
  // The couplings; an update made by one does not trigger the opposite one.
  void SetB(int b);
  void SetX(int x);
  void SetY(int y);
  void SetR(float r);
  void LeaveR();  // an arch radius below B / 2 is raised to it

  // OK: the position takes number, name, quantity, kind, the order's systems
  // and parameters, and its outlines (resizing: its own systems and its
  // fittings recalculated). A failure restores the position, shows the error
  // and gives false.
  bool Apply(TkvfOrder& order, TkvfConstruction& position);

 private:
  void DefaultSizes();
  void UpdateName();
  int figure_ = 0;
  int objectType_ = 0;
  int defaultObjectType_ = 0;
  bool resizing_ = false;
  uint8_t openedLayout_ = 2;
  bool needsFittings_ = false;
};

}  // namespace kvf
