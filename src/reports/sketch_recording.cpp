/*
 * Replays a recorded sketch onto a canvas in recorded order: each operation first restores its own
 * pen, brush, font, text alignment and both origins, so no state carries over between operations,
 * then draws its move, line, arc or text.
 */
#include "reports/sketch_recording.h"

namespace kvf {

void ReplayRecording(const TSketchRecording& recording, TCanvas& canvas) {
  for (const TCanvasOp& op : recording.ops) {
    canvas.Pen = op.pen;
    canvas.Brush = op.brush;
    canvas.Font = op.font;
    canvas.SetTextAlign(op.align);
    canvas.SetViewportOrigin(op.viewportOrigin);
    canvas.SetWindowOrigin(op.windowOrigin);
    switch (op.kind) {
      case TCanvasOp::MoveTo: canvas.MoveTo(op.p1); break;
      case TCanvasOp::LineTo: canvas.LineTo(op.p1); break;
      case TCanvasOp::Arc: canvas.Arc(op.p1, op.p2, op.p3, op.p4); break;
      case TCanvasOp::Text: canvas.TextOut(op.p1, op.text); break;
    }
  }
}

}  // namespace kvf
