/*
 * A report template designer dialog. A canvas widget paints the page with its bands and objects at
 * a millimetre scale, and turns clicks, drags and arrow keys into calls on the TReportDesigner:
 * Select, PlaceSelected, ResizeSelected and MoveSelected. The dialog builds a toolbar of named
 * actions and a property panel whose widgets are bound to band and object fields through
 * TPanelFields tables. Each designer change fires its Changed callback, which runs Refresh:
 * relayout the canvas, enable or disable the actions, and refill the panel. Panel edits reach the
 * template only through ApplyProperties, and file choice, document choice and preview display go
 * through replaceable std::function members that the constructor sets to interactive defaults.
 */
#include "reports/ui/designer_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>

#include "core/ui/qt_text.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/configuration.h"
#include "core/recent_folders.h"
#include "core/setup.h"
#include "engine/order.h"
#include "orders/selection.h"
#include "reports/binding.h"
#include "reports/ui/preview_window.h"
#include "reports/ui/qt_render.h"
#include "reports/ui/report_run.h"

namespace kvf {
namespace {


// Each band takes kCaptionMm plus its own height of vertical canvas space, so the canvas is taller
// than the page content it shows.
constexpr double kCaptionMm = 4.5;  // the strip naming a band above its body
// Px and Py add this margin, and mouseReleaseEvent subtracts it again when turning pixels back
// into millimetres.
constexpr int kGutter = 16;         // pixels around the page

// The entries of the band menu, in the order they are listed there.
const TBandKind kBandKinds[] = {
    TBandKind::ReportTitle,     TBandKind::PageHeader,    TBandKind::MasterHeader,    TBandKind::MasterData,
    TBandKind::MasterFooter,    TBandKind::DetailHeader,  TBandKind::DetailData,      TBandKind::DetailFooter,
    TBandKind::SubDetailHeader, TBandKind::SubDetailData, TBandKind::SubDetailFooter, TBandKind::GroupHeader,
    TBandKind::GroupFooter,     TBandKind::ReportSummary, TBandKind::PageFooter};

// The caption shown on a band's strip and in the band menu; a value not listed in the switch gives
// an empty string.
const char* BandKindCaption(TBandKind k) {
  switch (k) {
    case TBandKind::ReportTitle: return "Заголовок отчета";
    case TBandKind::PageHeader: return "Верх страницы";
    case TBandKind::MasterHeader: return "Шапка данных";
    case TBandKind::MasterData: return "Данные";
    case TBandKind::MasterFooter: return "Подвал данных";
    case TBandKind::DetailHeader: return "Шапка деталей";
    case TBandKind::DetailData: return "Детали";
    case TBandKind::DetailFooter: return "Подвал деталей";
    case TBandKind::SubDetailHeader: return "Шапка поддеталей";
    case TBandKind::SubDetailData: return "Поддетали";
    case TBandKind::SubDetailFooter: return "Подвал поддеталей";
    case TBandKind::GroupHeader: return "Заголовок группы";
    case TBandKind::GroupFooter: return "Подвал группы";
    case TBandKind::ReportSummary: return "Итоги отчета";
    case TBandKind::PageFooter: return "Низ страницы";
  }
  return "";
}

// Unpacks 0xRRGGBB into its three channels and ignores bits above the lowest 24, so 0x1E64C8 gives
// (30, 100, 200).
QColor Rgb(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

// The page with its bands, painted as designed (texts with their [expressions]),
// and the mouse: a click selects, a drag moves, the corner handle resizes, the
// line under a band sets its height.
class TDesignerCanvas : public QWidget {
 public:
  // The canvas keeps a reference to the designer, so the designer must outlive it. StrongFocus
  // lets the arrows reach keyPressEvent after a click, since mousePressEvent takes focus; mouse
  // moves are tracked, but mouseMoveEvent ignores them outside a drag.
  explicit TDesignerCanvas(TReportDesigner& d, QWidget* parent) : QWidget(parent), d_(d) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
  }
  // Zoom changes this within 1.5 to 12 and then calls Relayout, because the widget's fixed size
  // depends on it.
  double Scale = 3.6;  // pixels per millimetre

  // Fills tops_ with each band body's top in mm from the page's top edge, below the top margin and
  // the captions of this and every earlier band. Example: marginTop 10 and heights 20 and 15 give
  // tops 14.5 and 39, and y ends at 53.5. tops_ is indexed by band, so this must run after the
  // band list changes and before painting or hit testing; Refresh does so.
  void Relayout() {
    const TReportTemplate& t = d_.Template();
    tops_.clear();
    double y = t.page.marginTop;
    for (const TReportBand& b : t.bands) {
      tops_.push_back(y + kCaptionMm);  // the band's body
      y += kCaptionMm + b.height;
    }
    totalMm_ = std::max(y + t.page.marginBottom, t.page.height);  // at least the whole sheet
    // Page size in pixels plus the gutter on both sides: 210 mm at scale 3.6 gives 756 + 32 = 788
    // pixels wide.
    setFixedSize(static_cast<int>(t.page.width * Scale) + 2 * kGutter, static_cast<int>(totalMm_ * Scale) + 2 * kGutter);
    update();
  }
  // The rectangle of an object in widget pixels.
  QRectF ObjectRect(int band, const TReportObject& o) const {
    const TReportTemplate& t = d_.Template();
    // The height is at least one pixel so that a zero-height object, such as a horizontal line, is
    // still drawn and can be hit; the width gets no minimum. `band` must be a valid index into
    // tops_.
    return QRectF(Px(t.page.marginLeft + o.x), Py(tops_[static_cast<size_t>(band)] + o.y), o.width * Scale,
                  std::max(o.height * Scale, 1.0));
  }
  // Presses the mouse at a point given in mm of a band's body (for tests).
  QPointF PointOf(int band, double x, double y) const {
    // Uses the same mapping as ObjectRect, so a press at this point lands on an object whose x and
    // y equal the given ones.
    return QPointF(Px(d_.Template().page.marginLeft + x), Py(tops_[static_cast<size_t>(band)] + y));
  }

 protected:
  // Painting order matters: grey background, white page of totalMm_, dashed margin lines, then for
  // each band its caption, the dotted lower edge of its body and its objects in list order, so
  // later objects cover earlier ones. The selection outline and the band drag line come last so
  // they stay on top.
  void paintEvent(QPaintEvent*) override {
    const TReportTemplate& t = d_.Template();
    QPainter p(this);
    p.fillRect(rect(), QColor(0x9A, 0x9A, 0x9A));
    const QRectF page(kGutter, kGutter, t.page.width * Scale, totalMm_ * Scale);
    p.fillRect(page, Qt::white);
    p.setPen(QPen(QColor(0xB0, 0xC4, 0xDE), 1, Qt::DashLine));
    p.drawLine(QPointF(Px(t.page.marginLeft), page.top()), QPointF(Px(t.page.marginLeft), page.bottom()));
    p.drawLine(QPointF(Px(t.page.width - t.page.marginRight), page.top()),
               QPointF(Px(t.page.width - t.page.marginRight), page.bottom()));
    // Captions and bodies span from the left margin across the designer's PageWidth.
    const double left = Px(t.page.marginLeft), width = d_.PageWidth() * Scale;
    for (size_t i = 0; i < t.bands.size(); ++i) {
      const TReportBand& b = t.bands[i];
      const bool selected = d_.Selection().band == static_cast<int>(i);
      const QRectF caption(left, Py(tops_[i] - kCaptionMm), width, kCaptionMm * Scale);
      // The dark caption marks the band itself as selected; when one of its objects is selected,
      // the caption keeps the light colour.
      p.fillRect(caption, selected && d_.Selection().object < 0 ? QColor(0x7F, 0xA7, 0xD9) : QColor(0xDD, 0xE8, 0xF5));
      QFont f = font();
      // The caption font is 60% of the strip height, at least 8 pixels: 4.5 × 3.6 × 0.6 = 9.72
      // gives 9 pixels.
      f.setPixelSize(std::max(8, static_cast<int>(kCaptionMm * Scale * 0.6)));
      p.setFont(f);
      p.setPen(QColor(0x20, 0x30, 0x50));
      // The label is the caption with the kind's name in parentheses, followed by the band's name,
      // dataset and master, each only when set.
      std::string label = fmt::format("{} ({})", BandKindCaption(b.kind), BandKindName(b.kind));
      if (!b.name.empty()) label += ": " + b.name;
      if (!b.dataset.empty()) label += " — " + b.dataset;
      if (!b.master.empty()) label += ", главная " + b.master;
      p.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, Q(label));
      const QRectF body(left, Py(tops_[i]), width, b.height * Scale);
      p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 1, Qt::DotLine));
      p.drawLine(body.bottomLeft(), body.bottomRight());
      for (size_t k = 0; k < b.objects.size(); ++k) PaintObject(p, static_cast<int>(i), b.objects[k]);
    }
    if (const TReportObject* o = d_.SelectedObject()) {
      QRectF r = ObjectRect(d_.Selection().band, *o);
      // During a move or resize the outline follows the dragged rectangle; the stored object
      // changes only on release.
      if (drag_ != TDrag::None && drag_ != TDrag::Band) r = DraggedRect(drag_);
      p.setPen(QPen(QColor(0x1E, 0x64, 0xC8), 2));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r);
      p.fillRect(HandleRect(r), QColor(0x1E, 0x64, 0xC8));
    }
    // During a band drag, a dashed line shows where the selected band's bottom would land.
    if (drag_ == TDrag::Band) {
      p.setPen(QPen(QColor(0x1E, 0x64, 0xC8), 2, Qt::DashLine));
      const double y = Py(tops_[static_cast<size_t>(d_.Selection().band)]) + BandDragHeight() * Scale;
      p.drawLine(QPointF(left, y), QPointF(left + width, y));
    }
  }

  // Hit testing order: first the selected object's resize handle, then bands from top to bottom.
  // Near a band's lower edge a band drag starts; inside its caption or body the topmost object
  // under the point is selected, or else the band. A press outside every band clears the
  // selection.
  void mousePressEvent(QMouseEvent* e) override {
    setFocus();
    if (e->button() != Qt::LeftButton) return;
    const QPointF pos = e->position();
    start_ = pos;
    const TReportTemplate& t = d_.Template();
    // the handle of the selected object first
    if (const TReportObject* o = d_.SelectedObject()) {
      // The handle is enlarged by 3 pixels on each side, and it is tested before any band, so it
      // wins over an object or band edge beneath it.
      if (HandleRect(ObjectRect(d_.Selection().band, *o)).adjusted(-3, -3, 3, 3).contains(pos)) {
        drag_ = TDrag::Resize;
        return;
      }
    }
    for (size_t i = 0; i < t.bands.size(); ++i) {
      const double top = Py(tops_[i] - kCaptionMm), bottom = Py(tops_[i] + t.bands[i].height);
      // The edge zone reaches 3 pixels below the body, into the next band's caption. It is tested
      // before the objects, so near the edge a band drag wins. The point must also lie below the
      // body's top, so a very thin band's caption is not taken as its edge.
      if (std::abs(pos.y() - bottom) <= 3 && pos.y() > Py(tops_[i])) {  // the band's lower edge
        d_.Select(static_cast<int>(i));
        drag_ = TDrag::Band;
        return;
      }
      // The point is outside this band's caption and body, so the next band is tried.
      if (pos.y() < top || pos.y() > bottom) continue;
      const auto& objects = t.bands[i].objects;
      // Counts down from the last object to the first without unsigned underflow. The last object
      // is painted on top, so it is hit first; each rectangle is grown by 2 pixels to make thin
      // objects easier to catch.
      for (size_t k = objects.size(); k-- > 0;) {
        if (ObjectRect(static_cast<int>(i), objects[k]).adjusted(-2, -2, 2, 2).contains(pos)) {
          d_.Select(static_cast<int>(i), static_cast<int>(k));
          drag_ = TDrag::Move;
          return;
        }
      }
      // A press inside the band but on no object selects the band and starts no drag.
      d_.Select(static_cast<int>(i));
      return;
    }
    // A press on the gutter or below the last band selects nothing.
    d_.Select(-1);
  }
  // Arrows move the selected object one grid step, Shift+arrows resize it (a
  // band's height with Shift+Up/Down).
  void keyPressEvent(QKeyEvent* e) override {
    double dx = 0, dy = 0;
    switch (e->key()) {
      case Qt::Key_Left: dx = -1; break;
      case Qt::Key_Right: dx = 1; break;
      case Qt::Key_Up: dy = -1; break;
      case Qt::Key_Down: dy = 1; break;
      default: QWidget::keyPressEvent(e); return;
    }
    // One step is the designer's grid when that is positive, else 1 mm; with Grid 2.5, Right moves
    // the object 2.5 mm.
    const double step = d_.Grid > 0 ? d_.Grid : 1;
    // The designer's errors are shown in a message instead of leaving the Qt event handler.
    try {
      if (e->modifiers() & Qt::ShiftModifier) d_.ResizeSelected(dx * step, dy * step);
      else d_.MoveSelected(dx * step, dy * step);
    } catch (const EKvfError& err) {
      ShowError(err.what());
    }
    // Accepting the key keeps it from passing on to the parent widgets, such as the scroll area.
    e->accept();
  }
  // Only records the position and repaints; the template changes on release.
  void mouseMoveEvent(QMouseEvent* e) override {
    if (drag_ == TDrag::None) return;
    now_ = e->position();
    update();
  }
  // drag_ is cleared before any designer call, so a repaint caused by the edit draws the stored
  // geometry. A release at the press point is a plain click and sends no edit to the designer.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (drag_ == TDrag::None) return;
    now_ = e->position();
    const TDrag drag = drag_;
    drag_ = TDrag::None;
    if (now_ == start_) {
      update();
      return;
    }
    try {
      if (drag == TDrag::Band) {
        // Passes the difference between the dragged height and the current height as the vertical
        // change. Example: height 20 mm dragged down 36 pixels at scale 3.6 gives 30 mm, so dy is
        // 10.
        d_.ResizeSelected(0, BandDragHeight() - d_.SelectedBand()->height);
      } else if (const TReportObject* o = d_.SelectedObject()) {
        const QRectF r = DraggedRect(drag);
        const TReportTemplate& t = d_.Template();
        // Undoes Px and Py: pixels back to mm, measured from the left margin and from the band
        // body's top.
        const double x = (r.left() - kGutter) / Scale - t.page.marginLeft;
        const double y = (r.top() - kGutter) / Scale - tops_[static_cast<size_t>(d_.Selection().band)];
        // An object with zero width or height keeps that zero on a move, because ObjectRect drew
        // it at least one pixel high; on a resize the dragged size is taken as it is.
        d_.PlaceSelected(x, y, o->width == 0 && drag == TDrag::Move ? 0 : r.width() / Scale,
                         o->height == 0 && drag == TDrag::Move ? 0 : r.height() / Scale);
      }
    } catch (const EKvfError& err) {
      ShowError(err.what());
    }
    update();
  }

 private:
  // Move and Resize act on the selected object, Band on the selected band's height, and None means
  // no drag is under way.
  enum class TDrag { None, Move, Resize, Band };
  // Both map millimetres from the page's top-left corner to widget pixels, one for each axis.
  double Px(double mm) const { return kGutter + mm * Scale; }
  double Py(double mm) const { return kGutter + mm * Scale; }
  // A 7 × 7 pixel square over the rectangle's bottom-right corner, spanning from 3 pixels before
  // it to 4 after.
  static QRectF HandleRect(const QRectF& r) { return QRectF(r.right() - 3, r.bottom() - 3, 7, 7); }
  // Needs a selected object, since it dereferences it. A move shifts the whole rectangle by the
  // mouse offset; a resize moves only the bottom-right corner. normalized() flips a corner dragged
  // past the top-left, so the width and height stay positive and the origin moves to the dragged
  // corner.
  QRectF DraggedRect(TDrag drag) const {
    const TReportObject* o = d_.SelectedObject();
    QRectF r = ObjectRect(d_.Selection().band, *o);
    const QPointF delta = now_ - start_;
    if (drag == TDrag::Move) r.translate(delta);
    else r.setBottomRight(r.bottomRight() + delta);
    return r.normalized();
  }
  // The current height plus the vertical mouse offset in mm, at least 0.5. Example: height 20
  // dragged up 90 pixels at scale 3.6 gives 20 − 25 = −5, so 0.5.
  double BandDragHeight() const {
    return std::max(0.5, d_.SelectedBand()->height + (now_.y() - start_.y()) / Scale);
  }

  // Draws one object by its kind. save and restore keep the pen, font and clip from leaking to the
  // next object.
  void PaintObject(QPainter& p, int band, const TReportObject& o) const {
    const QRectF r = ObjectRect(band, o);
    p.save();
    switch (o.kind) {
      case TObjectKind::Text: {
        // A negative fill means no fill; ApplyProperties stores −1 when the fill field is empty.
        if (o.fill >= 0) p.fillRect(r, Rgb(static_cast<uint32_t>(o.fill)));
        const bool framed = o.frame.left || o.frame.top || o.frame.right || o.frame.bottom;
        if (framed) {
          p.setPen(QPen(Rgb(o.frame.color), std::max(1.0, o.frame.width * Scale)));
          if (o.frame.left) p.drawLine(r.topLeft(), r.bottomLeft());
          if (o.frame.top) p.drawLine(r.topLeft(), r.topRight());
          if (o.frame.right) p.drawLine(r.topRight(), r.bottomRight());
          if (o.frame.bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
        } else {
          // A text without a frame gets a light dotted outline so that its bounds can be seen on
          // the canvas.
          p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
          p.drawRect(r);
        }
        QFont f = ReportQFont(o.font);
        // Points to pixels: size / 72 × 25.4 mm × Scale, at least 1. Example: 10 pt at 3.6 gives
        // 3.53 mm × 3.6 = 12.7, so 13 pixels.
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(o.font.size / 72.0 * 25.4 * Scale))));
        p.setFont(f);
        p.setPen(Rgb(o.font.color));
        // Clipping keeps text that overflows the box from being drawn outside it.
        p.setClipRect(r);
        // Right and Center map to their Qt flags; any other value is drawn left-aligned.
        int flags = o.hAlign == THAlign::Right ? Qt::AlignRight : o.hAlign == THAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft;
        flags |= o.vAlign == TVAlign::Bottom ? Qt::AlignBottom : o.vAlign == TVAlign::Center ? Qt::AlignVCenter : Qt::AlignTop;
        if (o.wordWrap) flags |= Qt::TextWordWrap;
        const double pad = TextPaddingPx(o);
        // The text is drawn as typed, with its [expressions] not evaluated.
        p.drawText(r.adjusted(pad, 0, -pad, 0), flags, Q(o.text));
        break;
      }
      case TObjectKind::Line:
        p.setPen(QPen(Qt::black, std::max(1.0, o.lineWidth * Scale)));
        // The end point comes from the object's own width and height, not from r, so the one-pixel
        // minimum height does not tilt a horizontal line.
        p.drawLine(r.topLeft(), QPointF(r.left() + o.width * Scale, r.top() + o.height * Scale));
        break;
      case TObjectKind::Rectangle:
        if (o.fill >= 0) p.fillRect(r, Rgb(static_cast<uint32_t>(o.fill)));
        p.setPen(QPen(Qt::black, std::max(1.0, o.lineWidth * Scale)));
        p.drawRect(r);
        break;
      case TObjectKind::Picture:
      // Pictures and sketches are drawn as labelled placeholder boxes, the sketch in red with a
      // bold label.
      case TObjectKind::Sketch: {
        const bool sketch = o.kind == TObjectKind::Sketch;
        p.fillRect(r, sketch ? QColor(0xFF, 0xF4, 0xF4) : QColor(0xF0, 0xF0, 0xF0));
        p.setPen(QPen(sketch ? QColor(0xC0, 0x30, 0x30) : QColor(0x80, 0x80, 0x80), 1, Qt::DashLine));
        p.drawRect(r);
        QFont f = font();
        f.setPixelSize(std::max(8, static_cast<int>(3 * Scale)));
        f.setBold(sketch);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap,
                   sketch ? QString::fromUtf8("ЭСКИЗ ИЗДЕЛИЯ")
                          : QString::fromUtf8("Рисунок ") + Q(o.name) + (o.text.empty() ? QString() : "\n" + Q(o.text)));
        break;
      }
    }
    p.restore();
  }
  double TextPaddingPx(const TReportObject& o) const { return TextPadding(o.frame) * Scale; }

  TReportDesigner& d_;
  // One body top in mm for each band of the template, in the same order; rebuilt by Relayout.
  std::vector<double> tops_;
  double totalMm_ = 0;
  TDrag drag_ = TDrag::None;
  // The press point and the latest mouse point, in widget pixels; DraggedRect and BandDragHeight
  // use their difference.
  QPointF start_, now_;
};

// The toolbar and panel are both built before Changed is hooked and Refresh runs, because Refresh
// dereferences the actions and panel widgets.
TReportDesignerDlg::TReportDesignerDlg(const std::string& reportDir, QWidget* parent)
    : QDialog(parent), reportDir_(reportDir) {
  setObjectName("ReportDesigner");
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setSizeGripEnabled(true);
  auto* bar = new QToolBar(this);
  bar->setObjectName("DesignerBar");
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  scroll_ = new QScrollArea(splitter);
  scroll_->setObjectName("PageScroll");
  scroll_->setBackgroundRole(QPalette::Dark);
  canvas_ = new TDesignerCanvas(designer_, scroll_);
  scroll_->setWidget(canvas_);
  auto* panel = new QWidget(splitter);
  BuildPanel(panel);
  splitter->addWidget(scroll_);
  splitter->addWidget(panel);
  // When the dialog grows, the page area takes the extra width, while the panel stays between 300
  // and 520 pixels.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setCollapsible(0, false);
  panel->setMinimumWidth(300);
  panel->setMaximumWidth(520);
  splitter->setSizes({900, 380});
  BuildToolBar(bar);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(splitter, 1);
  resize(1280, 760);

  // The default preview is modal.
  ShowPreview = [](TReportPreviewDlg& dlg) { dlg.exec(); };
  // Opens in the proposed path, or else in the remembered template folder. A cancelled Qt file
  // dialog returns an empty string, which callers take as cancel.
  ChooseFile = [this](bool save, const std::string& proposed) {
    const QString filter = QString::fromUtf8("Шаблоны отчетов (*.xml);;Все файлы (*)");
    const QString dir = Q(proposed.empty() ? StartFolder(TFileKind::Templates, reportDir_) : proposed);
    const std::string chosen =
        S(save ? QFileDialog::getSaveFileName(this, QString::fromUtf8("Сохранить шаблон"), dir, filter)
               : QFileDialog::getOpenFileName(this, QString::fromUtf8("Открыть шаблон"), dir, filter));
    RememberFolder(TFileKind::Templates, chosen);
    return chosen;
  };
  // Offers orders and selections; PreviewDocument tells them apart by extension.
  ChooseDocument = [this] {
    const std::string chosen =
        S(QFileDialog::getOpenFileName(this, QString::fromUtf8("Документ для просмотра"),
                                       Q(StartFolder(TFileKind::Documents, Config().OrdersDir)),
                                       QString::fromUtf8("Заказы и выборки (*.kfo370 *.kfs370);;Все файлы (*)")));
    RememberFolder(TFileKind::Documents, chosen);
    return chosen;
  };
  // Any designer change refreshes the whole dialog.
  designer_.Changed = [this] { Refresh(); };
  Refresh();
}

// The callback captures this; clearing it keeps the designer from calling Refresh once the dialog
// is being destroyed.
TReportDesignerDlg::~TReportDesignerDlg() { designer_.Changed = nullptr; }

// Adding the action to the dialog makes its shortcut work anywhere in the window, even when it is
// on no toolbar, as with Apply. The action is stored by name for Action and Refresh, and a later
// action with the same name replaces the entry.
QAction* TReportDesignerDlg::AddAction(const std::string& name, const QString& text, const QKeySequence& key,
                                       const std::function<void()>& run) {
  auto* a = new QAction(text, this);
  a->setObjectName(Q(name));
  if (!key.isEmpty()) {
    a->setShortcut(key);
    a->setToolTip(text + " (" + key.toString(QKeySequence::NativeText) + ")");
  }
  a->setShortcutContext(Qt::WindowShortcut);
  addAction(a);
  // run is copied into the slot, so the caller's function object need not outlive the call.
  connect(a, &QAction::triggered, this, [run] { run(); });
  actions_[name] = a;
  return a;
}

QWidget* TReportDesignerDlg::Canvas() const { return canvas_; }

// Example: 3.6 × 1.25 = 4.5; the result is kept between 1.5 and 12 pixels per mm.
void TReportDesignerDlg::Zoom(double factor) {
  canvas_->Scale = std::clamp(canvas_->Scale * factor, 1.5, 12.0);
  canvas_->Relayout();
}
QPointF TReportDesignerDlg::CanvasPoint(int band, double x, double y) const { return canvas_->PointOf(band, x, y); }
double TReportDesignerDlg::CanvasScale() const { return canvas_->Scale; }

// Returns nullptr for an unknown name, whereas actions_[] would insert an empty entry.
QAction* TReportDesignerDlg::Action(const std::string& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

// The designer's EKvfError is shown and that edit is abandoned; other exceptions pass through.
void TReportDesignerDlg::Guard(const std::function<void()>& edit) {
  try {
    edit();
  } catch (const EKvfError& e) {
    ShowError(e.what());
  }
}

void TReportDesignerDlg::BuildToolBar(QToolBar* bar) {
  // Each entry is registered through AddAction and then appended to the toolbar.
  auto add = [&](const std::string& name, const char* text, const QKeySequence& key, std::function<void()> run) {
    bar->addAction(AddAction(name, QString::fromUtf8(text), key, std::move(run)));
  };
  // New and Open go ahead only when AskSave allows, that is, after a save, or when the user
  // declines to save; Cancel stops them.
  add("New", "Новый", QKeySequence::New, [this] {
    if (AskSave()) designer_.New();
  });
  add("Open", "Открыть...", QKeySequence::Open, [this] {
    if (!AskSave()) return;
    const std::string file = ChooseFile(false, {});
    if (!file.empty()) OpenFile(file);
  });
  // With no file name, SaveFile falls back to the current file or asks for one.
  add("Save", "Сохранить", QKeySequence::Save, [this] { SaveFile({}); });
  add("SaveAs", "Сохранить как...", QKeySequence::SaveAs, [this] {
    const std::string file = ChooseFile(true, designer_.FileName().string());
    if (!file.empty()) SaveFile(file);
  });
  add("Preview", "Просмотр...", QKeySequence(Qt::CTRL | Qt::Key_F9), [this] {
    const std::string doc = ChooseDocument();
    if (!doc.empty()) PreviewDocument(doc);
  });
  bar->addSeparator();
  add("Undo", "Отменить", QKeySequence::Undo, [this] { designer_.Undo(); });
  add("Redo", "Вернуть", QKeySequence::Redo, [this] { designer_.Redo(); });
  bar->addSeparator();
  add("AddText", "Текст", {}, [this] { Guard([this] { designer_.AddObject(TObjectKind::Text); }); });
  add("AddLine", "Линия", {}, [this] { Guard([this] { designer_.AddObject(TObjectKind::Line); }); });
  add("AddRect", "Рамка", {}, [this] { Guard([this] { designer_.AddObject(TObjectKind::Rectangle); }); });
  add("AddPicture", "Рисунок", {}, [this] { Guard([this] { designer_.AddObject(TObjectKind::Picture); }); });
  add("AddSketch", "Эскиз", {}, [this] { Guard([this] { designer_.AddObject(TObjectKind::Sketch); }); });
  actions_["AddSketch"]->setToolTip(QString::fromUtf8("Вставить эскиз створки"));
  auto* bandMenu = new QMenu(this);
  // The band menu's actions are not in actions_; each gets the object name AddBand plus the kind's
  // name.
  for (const TBandKind kind : kBandKinds) {
    QAction* a = bandMenu->addAction(QString::fromUtf8(BandKindCaption(kind)));
    a->setObjectName(QString("AddBand") + BandKindName(kind));
    connect(a, &QAction::triggered, this, [this, kind] { Guard([this, kind] { designer_.AddBand(kind); }); });
  }
  auto* bandButton = new QToolButton(bar);
  bandButton->setObjectName("AddBandBut");
  bandButton->setText(QString::fromUtf8("Полоса"));
  bandButton->setToolTip(QString::fromUtf8("Добавить полосу после выделенной"));
  bandButton->setMenu(bandMenu);
  bandButton->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(bandButton);
  bar->addSeparator();
  add("Delete", "Удалить", QKeySequence::Delete, [this] { Guard([this] { designer_.DeleteSelected(); }); });
  // Refresh follows Copy directly so that Paste's enabled state is taken from CanPaste.
  add("Copy", "Копировать", QKeySequence::Copy, [this] { designer_.Copy(); Refresh(); });
  add("Paste", "Вставить", QKeySequence::Paste, [this] { Guard([this] { designer_.Paste(); }); });
  bar->addSeparator();
  // 1/1.25 exactly undoes a zoom-in, barring the clamp: 3.6 to 4.5 and back.
  add("ZoomOut", "−", QKeySequence::ZoomOut, [this] { Zoom(1 / 1.25); });
  add("ZoomIn", "+", QKeySequence::ZoomIn, [this] { Zoom(1.25); });
  actions_["ZoomOut"]->setToolTip(QString::fromUtf8("Мельче (Ctrl+-)"));
  actions_["ZoomIn"]->setToolTip(QString::fromUtf8("Крупнее (Ctrl++)"));
  bar->addSeparator();
  add("BandUp", "Выше", QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { designer_.MoveBandUp(); });
  add("BandDown", "Ниже", QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { designer_.MoveBandDown(); });
}

// Stacks three pages: 0 for nothing selected, 1 for an object, 2 for a band. ShowProperties and
// the double-click handler rely on these indices.
void TReportDesignerDlg::BuildPanel(QWidget* panel) {
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(6, 6, 6, 6);
  auto* titleRow = new QFormLayout;
  title_ = new QLineEdit(panel);
  title_->setObjectName("TitleEdit");
  titleRow->addRow(QString::fromUtf8("Название:"), title_);
  layout->addLayout(titleRow);

  pages_ = new QStackedWidget(panel);
  pages_->setObjectName("Properties");
  // A spin box from 0 to max mm with one decimal.
  auto spin = [](QWidget* parent, double max, double step) {
    auto* s = new QDoubleSpinBox(parent);
    s->setRange(0, max);
    s->setDecimals(1);
    s->setSingleStep(step);
    s->setSuffix(QString::fromUtf8(" мм"));
    return s;
  };
  auto check = [](QWidget* parent, const char* text, const char* name) {
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(name);
    return c;
  };
  // nothing selected
  auto* none = new QLabel(QString::fromUtf8("Выделите полосу или объект на странице.\n"
                                            "Стрелки двигают объект на 1 мм, Shift+стрелки меняют размер."), pages_);
  none->setWordWrap(true);
  none->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  pages_->addWidget(none);
  // an object
  auto* obj = new QWidget(pages_);
  auto* of = new QFormLayout(obj);
  objName_ = new QLineEdit(obj);
  objName_->setObjectName("ObjectNameEdit");
  of->addRow(QString::fromUtf8("Имя:"), objName_);
  auto* geometry = new QGridLayout;
  // Position and size range from 0 to 400 mm, so negative coordinates cannot be entered in the
  // panel.
  x_ = spin(obj, 400, 1), y_ = spin(obj, 400, 1), w_ = spin(obj, 400, 1), h_ = spin(obj, 400, 1);
  x_->setObjectName("XEdit"), y_->setObjectName("YEdit"), w_->setObjectName("WEdit"), h_->setObjectName("HEdit");
  geometry->addWidget(new QLabel("X", obj), 0, 0);
  geometry->addWidget(x_, 0, 1);
  geometry->addWidget(new QLabel("Y", obj), 0, 2);
  geometry->addWidget(y_, 0, 3);
  geometry->addWidget(new QLabel(QString::fromUtf8("Ш"), obj), 1, 0);
  geometry->addWidget(w_, 1, 1);
  geometry->addWidget(new QLabel(QString::fromUtf8("В"), obj), 1, 2);
  geometry->addWidget(h_, 1, 3);
  of->addRow(geometry);
  text_ = new QPlainTextEdit(obj);
  text_->setObjectName("TextEdit");
  text_->setTabChangesFocus(true);
  text_->setMinimumHeight(60);
  of->addRow(QString::fromUtf8("Текст:"), text_);
  fontSize_ = new QDoubleSpinBox(obj);
  fontSize_->setObjectName("FontSizeEdit");
  fontSize_->setRange(1, 400);
  fontSize_->setDecimals(1);
  fontSize_->setSuffix(QString::fromUtf8(" пт"));
  auto* fontRow = new QHBoxLayout;
  fontRow->addWidget(fontSize_);
  bold_ = check(obj, "Ж", "BoldCheck"), italic_ = check(obj, "К", "ItalicCheck"), underline_ = check(obj, "Ч", "UnderlineCheck");
  fontRow->addWidget(bold_);
  fontRow->addWidget(italic_);
  fontRow->addWidget(underline_);
  of->addRow(QString::fromUtf8("Шрифт:"), fontRow);
  align_ = new QComboBox(obj);
  align_->setObjectName("AlignCombo");
  // The entries follow THAlign's values, because the index is cast to and from the enum directly.
  align_->addItems({QString::fromUtf8("слева"), QString::fromUtf8("по центру"), QString::fromUtf8("справа"),
                    QString::fromUtf8("по ширине")});
  valign_ = new QComboBox(obj);
  valign_->setObjectName("VAlignCombo");
  // The entries follow TVAlign's values in the same way.
  valign_->addItems({QString::fromUtf8("сверху"), QString::fromUtf8("по центру"), QString::fromUtf8("снизу")});
  auto* alignRow = new QHBoxLayout;
  alignRow->addWidget(align_);
  alignRow->addWidget(valign_);
  of->addRow(QString::fromUtf8("Выравнивание:"), alignRow);
  auto* frameRow = new QGridLayout;
  frameL_ = check(obj, "слева", "FrameLeftCheck"), frameT_ = check(obj, "сверху", "FrameTopCheck");
  frameR_ = check(obj, "справа", "FrameRightCheck"), frameB_ = check(obj, "снизу", "FrameBottomCheck");
  frameRow->addWidget(frameL_, 0, 0);
  frameRow->addWidget(frameR_, 0, 1);
  frameRow->addWidget(frameT_, 1, 0);
  frameRow->addWidget(frameB_, 1, 1);
  of->addRow(QString::fromUtf8("Рамка:"), frameRow);
  fill_ = new QLineEdit(obj);
  fill_->setObjectName("FillEdit");
  fill_->setPlaceholderText(QString::fromUtf8("нет, или #RRGGBB"));
  of->addRow(QString::fromUtf8("Заливка:"), fill_);
  color_ = new QLineEdit(obj);
  color_->setObjectName("ColorEdit");
  color_->setPlaceholderText("#RRGGBB");
  of->addRow(QString::fromUtf8("Цвет текста:"), color_);
  wrap_ = check(obj, "переносить по словам", "WrapCheck"), stretch_ = check(obj, "растягивать по тексту", "StretchCheck");
  stretchToBand_ = check(obj, "до низа полосы", "StretchToBandCheck");
  for (QCheckBox* c : {wrap_, stretch_, stretchToBand_}) of->addRow(c);
  pages_->addWidget(obj);
  // a band
  auto* band = new QWidget(pages_);
  auto* bf = new QFormLayout(band);
  bandName_ = new QLineEdit(band);
  bandName_->setObjectName("BandNameEdit");
  bf->addRow(QString::fromUtf8("Имя:"), bandName_);
  bandHeight_ = spin(band, 400, 1);
  bandHeight_->setObjectName("BandHeightEdit");
  bf->addRow(QString::fromUtf8("Высота:"), bandHeight_);
  dataset_ = new QComboBox(band);
  dataset_->setObjectName("DatasetCombo");
  // ShowProperties adds a band's dataset that is missing from this list.
  for (const std::string& ds : BindingDatasets()) dataset_->addItem(Q(ds));
  bf->addRow(QString::fromUtf8("Набор данных:"), dataset_);
  master_ = new QComboBox(band);
  master_->setObjectName("MasterCombo");
  bf->addRow(QString::fromUtf8("Главная полоса:"), master_);
  condition_ = new QLineEdit(band);
  condition_->setObjectName("ConditionEdit");
  bf->addRow(QString::fromUtf8("Условие группы:"), condition_);
  visibleIf_ = new QLineEdit(band);
  visibleIf_->setObjectName("VisibleIfEdit");
  bf->addRow(QString::fromUtf8("Печатать, если:"), visibleIf_);
  bStretch_ = check(band, "растягивается", "BandStretchCheck");
  keepTogether_ = check(band, "не разрывать с деталями", "KeepTogetherCheck");
  breakBefore_ = check(band, "новая страница перед", "BreakBeforeCheck");
  breakAfter_ = check(band, "новая страница после", "BreakAfterCheck");
  repeat_ = check(band, "повторять на каждой странице", "RepeatCheck");
  atBottom_ = check(band, "внизу страницы", "AtBottomCheck");
  ifEmpty_ = check(band, "печатать без данных", "IfEmptyCheck");
  for (QCheckBox* c : {bStretch_, keepTogether_, breakBefore_, breakAfter_, repeat_, atBottom_, ifEmpty_}) bf->addRow(c);
  using B = TReportBand;
  // Each entry pairs a widget with an accessor that returns a reference to a field, so Show and
  // Apply walk one list and a new property needs just one entry. The dataset, master, alignment,
  // text and colour controls are handled by hand.
  bandFields_.checks = {{bStretch_, [](B& b) -> bool& { return b.stretch; }},
                        {keepTogether_, [](B& b) -> bool& { return b.keepTogether; }},
                        {breakBefore_, [](B& b) -> bool& { return b.pageBreakBefore; }},
                        {breakAfter_, [](B& b) -> bool& { return b.pageBreakAfter; }},
                        {repeat_, [](B& b) -> bool& { return b.repeatOnEveryPage; }},
                        {atBottom_, [](B& b) -> bool& { return b.printAtBottom; }},
                        {ifEmpty_, [](B& b) -> bool& { return b.printIfEmpty; }}};
  bandFields_.numbers = {{bandHeight_, [](B& b) -> double& { return b.height; }}};
  bandFields_.texts = {{bandName_, [](B& b) -> std::string& { return b.name; }},
                       {condition_, [](B& b) -> std::string& { return b.condition; }},
                       {visibleIf_, [](B& b) -> std::string& { return b.visibleIf; }}};
  using O = TReportObject;
  objectFields_.checks = {{bold_, [](O& o) -> bool& { return o.font.bold; }},
                          {italic_, [](O& o) -> bool& { return o.font.italic; }},
                          {underline_, [](O& o) -> bool& { return o.font.underline; }},
                          {frameL_, [](O& o) -> bool& { return o.frame.left; }},
                          {frameT_, [](O& o) -> bool& { return o.frame.top; }},
                          {frameR_, [](O& o) -> bool& { return o.frame.right; }},
                          {frameB_, [](O& o) -> bool& { return o.frame.bottom; }},
                          {wrap_, [](O& o) -> bool& { return o.wordWrap; }},
                          {stretch_, [](O& o) -> bool& { return o.stretch; }},
                          {stretchToBand_, [](O& o) -> bool& { return o.stretchToBand; }}};
  // Geometry and font size share the same Show and Apply path as the band height.
  objectFields_.numbers = {{x_, [](O& o) -> double& { return o.x; }},
                           {y_, [](O& o) -> double& { return o.y; }},
                           {w_, [](O& o) -> double& { return o.width; }},
                           {h_, [](O& o) -> double& { return o.height; }},
                           {fontSize_, [](O& o) -> double& { return o.font.size; }}};
  objectFields_.texts = {{objName_, [](O& o) -> std::string& { return o.name; }}};
  pages_->addWidget(band);
  layout->addWidget(pages_, 3);

  auto* apply = new QPushButton(QString::fromUtf8("Применить"), panel);
  apply->setObjectName("ApplyBut");
  apply->setToolTip(QString::fromUtf8("Записать свойства в выделенное (Ctrl+Enter)"));
  // The button and Ctrl+Enter both run ApplyProperties.
  connect(apply, &QPushButton::clicked, this, [this] { ApplyProperties(); });
  AddAction("Apply", QString::fromUtf8("Применить"), QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { ApplyProperties(); });
  layout->addWidget(apply);

  auto* namesLabel = new QLabel(QString::fromUtf8("Переменные и функции (двойной щелчок — в текст):"), panel);
  namesLabel->setWordWrap(true);
  layout->addWidget(namesLabel);
  names_ = new QTreeWidget(panel);
  names_->setObjectName("NameList");
  names_->setColumnCount(2);
  names_->setHeaderLabels({QString::fromUtf8("Имя"), QString::fromUtf8("Значение")});
  names_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // One top-level item for each group, created at the group's first name, so groups appear in the
  // order BindingNames first mentions them. Group rows are enabled but not selectable.
  std::map<std::string, QTreeWidgetItem*> groups;
  for (const TBindingName& n : BindingNames()) {
    QTreeWidgetItem*& group = groups[n.group];
    if (!group) {
      group = new QTreeWidgetItem(names_, {Q(n.group)});
      group->setFlags(Qt::ItemIsEnabled);
    }
    new QTreeWidgetItem(group, {Q(n.name), Q(n.hint)});
  }
  // A double-click inserts "[name]" at the cursor, only for a name row and only while the object
  // page is shown.
  connect(names_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    if (!item->parent() || pages_->currentIndex() != 1) return;
    text_->insertPlainText("[" + item->text(0) + "]");
    text_->setFocus();
  });
  layout->addWidget(names_, 4);
}

// The title carries " *" when the template is modified. Paste needs clipboard content and a
// selected band; Copy needs an object; Delete and the Add actions need a band. The panel is then
// refilled, which discards edits not yet applied.
void TReportDesignerDlg::Refresh() {
  const std::string file = designer_.FileName().empty() ? std::string("новый шаблон") : designer_.FileName().string();
  setWindowTitle(QString::fromUtf8("Дизайнер отчетов — ") + Q(file) + (designer_.Modified() ? " *" : ""));
  canvas_->Relayout();
  actions_["Undo"]->setEnabled(designer_.CanUndo());
  actions_["Redo"]->setEnabled(designer_.CanRedo());
  actions_["Paste"]->setEnabled(designer_.CanPaste() && designer_.SelectedBand());
  actions_["Copy"]->setEnabled(designer_.SelectedObject() != nullptr);
  actions_["Delete"]->setEnabled(designer_.SelectedBand() != nullptr);
  for (const char* a : {"AddText", "AddLine", "AddRect", "AddPicture", "AddSketch"})
    actions_[a]->setEnabled(designer_.SelectedBand() != nullptr);
  ShowProperties();
}

// The record is taken by value; every listed widget is set, whether enabled or not.
template <typename Record>
void TReportDesignerDlg::TPanelFields<Record>::Show(Record r) const {
  for (const auto& f : checks) f.widget->setChecked(f.field(r));
  for (const auto& f : numbers) f.widget->setValue(f.field(r));
  for (const auto& f : texts) f.widget->setText(Q(f.field(r)));
}

// Disabled widgets are skipped, so a field whose control is disabled keeps its value; for example,
// the group condition is kept for bands that are not group headers.
template <typename Record>
void TReportDesignerDlg::TPanelFields<Record>::Apply(Record& r) const {
  for (const auto& f : checks)
    if (f.widget->isEnabled()) f.field(r) = f.widget->isChecked();
  for (const auto& f : numbers)
    if (f.widget->isEnabled()) f.field(r) = f.widget->value();
  for (const auto& f : texts)  // a blank around a name or an expression is a slip of the keyboard
    if (f.widget->isEnabled()) f.field(r) = S(f.widget->text().trimmed());
}

// filling_ is true only while this method fills the widgets.
void TReportDesignerDlg::ShowProperties() {
  filling_ = true;
  title_->setText(Q(designer_.Template().title));
  if (const TReportObject* o = designer_.SelectedObject()) {
    pages_->setCurrentIndex(1);
    objectFields_.Show(*o);
    text_->setPlainText(Q(o->text));
    // Only texts and pictures have an editable text, matching the check in ApplyProperties.
    text_->setEnabled(o->kind == TObjectKind::Text || o->kind == TObjectKind::Picture);
    align_->setCurrentIndex(static_cast<int>(o->hAlign));
    valign_->setCurrentIndex(static_cast<int>(o->vAlign));
    // Six upper-case hex digits: 0xFFF4F4 gives "#FFF4F4"; a negative fill shows an empty field.
    fill_->setText(o->fill >= 0 ? Q(fmt::format("#{:06X}", o->fill)) : QString());
    color_->setText(Q(fmt::format("#{:06X}", o->font.color)));
  } else if (const TReportBand* b = designer_.SelectedBand()) {
    pages_->setCurrentIndex(2);
    // Only data bands take a dataset.
    const bool data = b->kind == TBandKind::MasterData || b->kind == TBandKind::DetailData || b->kind == TBandKind::SubDetailData;
    bandFields_.Show(*b);
    dataset_->setEnabled(data);
    const int ds = dataset_->findText(Q(b->dataset));
    // A dataset name not offered by the binding is added to the combo box, so it is shown and is
    // written back unchanged on Apply.
    if (ds < 0 && !b->dataset.empty()) dataset_->addItem(Q(b->dataset));
    // An empty dataset shows no selection.
    dataset_->setCurrentIndex(b->dataset.empty() ? -1 : dataset_->findText(Q(b->dataset)));
    master_->clear();
    // The master list is rebuilt for the band's kind on every refill; the combo box is disabled
    // when there are no candidates.
    for (const std::string& m : designer_.MasterCandidates(b->kind)) master_->addItem(Q(m));
    master_->setEnabled(master_->count() > 0);
    master_->setCurrentIndex(master_->findText(Q(b->master)));
    condition_->setEnabled(b->kind == TBandKind::GroupHeader);
  } else {
    pages_->setCurrentIndex(0);
  }
  filling_ = false;
}

// The title is changed only when it differs from the template's. The selected record is copied,
// the widgets are applied to the copy, and the whole record is passed to ChangeObject or
// ChangeBand. A colour error aborts the record's change after any title change has already been
// made.
void TReportDesignerDlg::ApplyProperties() {
  Guard([this] {
    if (S(title_->text()) != designer_.Template().title) designer_.ChangeTitle(S(title_->text()));
    if (const TReportObject* current = designer_.SelectedObject()) {
      TReportObject o = *current;
      objectFields_.Apply(o);
      if (o.kind == TObjectKind::Text || o.kind == TObjectKind::Picture) o.text = S(text_->toPlainText());
      o.hAlign = static_cast<THAlign>(align_->currentIndex());
      o.vAlign = static_cast<TVAlign>(valign_->currentIndex());
      // Accepts "#" followed by six hex digits: "#1E64C8" gives 0x1E64C8, while "1E64C8" and
      // "#FFF" raise an error.
      const auto colour = [](const QString& text, const char* what) {
        const std::string c = S(text.trimmed());
        bool ok = false;
        const uint32_t rgb = QString::fromStdString(c).mid(1).toUInt(&ok, 16);
        if (!ok || c.size() != 7 || c[0] != '#') throw EKvfError(fmt::format("{}: цвет пишется как #RRGGBB", what));
        return rgb;
      };
      // An empty fill means none (−1); an empty text colour means 0.
      o.fill = fill_->text().trimmed().isEmpty() ? -1 : static_cast<int64_t>(colour(fill_->text(), "Заливка"));
      o.font.color = color_->text().trimmed().isEmpty() ? 0 : colour(color_->text(), "Цвет текста");
      designer_.ChangeObject(o);
    } else if (const TReportBand* current = designer_.SelectedBand()) {
      TReportBand b = *current;
      bandFields_.Apply(b);
      if (dataset_->isEnabled()) b.dataset = S(dataset_->currentText());
      if (master_->isEnabled()) b.master = S(master_->currentText());
      designer_.ChangeBand(b);
    }
  });
}

// Returns false after showing the error; after a successful open, each of the designer's warnings
// is shown.
bool TReportDesignerDlg::OpenFile(const std::string& file) {
  try {
    designer_.Open(file);
  } catch (const EKvfError& e) {
    ShowErrorFor("Шаблон не открыт", e.what());
    return false;
  }
  for (const std::string& w : designer_.Warnings()) ShowWarning(w);
  return true;
}

// The target is the given file, else the current file, else one chosen in a dialog; an empty
// choice means cancel and returns false.
bool TReportDesignerDlg::SaveFile(const std::string& file) {
  std::string target = file;
  if (target.empty()) target = designer_.FileName().string();
  if (target.empty()) target = ChooseFile(true, {});
  if (target.empty()) return false;
  try {
    designer_.SaveAs(target);
    return true;
  } catch (const EKvfError& e) {
    ShowErrorFor("Шаблон не сохранен", e.what());
    return false;
  }
}

// Loads an order, or a selection when the extension is exactly ".kfs370"; SayDocumentRead reports
// the outcome, and a failed read returns false. The report is built from a copy of the current
// template, and the wait guard lasts only for the build, not while the preview is shown.
bool TReportDesignerDlg::PreviewDocument(const std::string& documentFile) {
  TkvfOrder order;
  TkvfOrderSelection selection;
  const bool isSelection = std::filesystem::path(documentFile).extension() == ".kfs370";
  if (!SayDocumentRead(isSelection ? selection.LoadFromFile(documentFile, AskToConvert)
                                    : order.LoadFromFile(documentFile, AskToConvert)))
    return false;
  // Set after the selection is loaded and before it is bound.
  selection.OrderReading = {AskToConvert, SayDocumentRead};
  try {
    TDM_Report binding;
    TReportTemplate tpl = designer_.Template();
    TPreparedReport report;
    {
      TWaitGuard wait;
      // Exactly one of order and selection is passed; the other is null.
      report = BuildBoundReport(binding, isSelection ? nullptr : &order, isSelection ? &selection : nullptr, tpl);
    }
    ShowReportWarnings(report.warnings);
    TReportPreviewDlg preview(report, tpl.title, {}, this);
    ShowPreview(preview);
    return true;
  } catch (const EKvfError& e) {
    ShowError(e.what());
    return false;
  }
}

// Returns true when the caller may go on. Yes returns the save's result, so a cancelled or failed
// save stops the caller; No goes on without saving; Cancel stops.
bool TReportDesignerDlg::AskSave() {
  if (!designer_.Modified()) return true;
  const std::string name = designer_.FileName().empty() ? std::string("новом шаблоне") : designer_.FileName().filename().string();
  switch (AskYesNoCancel(fmt::format("Сохранить изменения в {}?", name), TYesNoCancel::Yes)) {
    case TYesNoCancel::Yes: return SaveFile({});
    case TYesNoCancel::No: return true;
    case TYesNoCancel::Cancel: return false;
  }
  return false;
}

void TReportDesignerDlg::reject() {
  // The dialog closes only when AskSave allows it.
  if (AskSave()) QDialog::reject();  // Esc and the window's close button come here
}

}  // namespace kvf
