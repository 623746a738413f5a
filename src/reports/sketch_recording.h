#pragma once
// The sketch object of a report: the host draws the position's sketch once, on
// a logical canvas of screen resolution as large as the object's rectangle,
// into a recording; every renderer replays the recording scaled to the
// rectangle, so preview, paper and PDF show the same vectors with the
// margins and labels in their on-screen proportions.
#include <vector>

#include "sizing/canvas.h"
#include "sizing/recording_canvas.h"

namespace kvf {

inline constexpr double kSketchDotsPerMm = 96 / 25.4;  // the screen's logical resolution

struct TSketchRecording {
  int width = 0, height = 0;  // logical pixels
  std::vector<TCanvasOp> ops;
};

// The logical size of an object's rectangle of w × h mm.
inline int SketchPixels(double mm) { return static_cast<int>(mm * kSketchDotsPerMm + 0.5); }

// Draws the recorded operations with their pens, fonts, alignments and origins.
void ReplayRecording(const TSketchRecording& recording, TCanvas& canvas);

}  // namespace kvf
