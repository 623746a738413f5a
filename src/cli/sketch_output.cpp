/*
 * Renders a construction's sketch either as a PNG, painted with Qt onto an in-memory image, or as
 * SVG text through an SVG canvas; it also parses --size and --options into a TSketchRequest. Both
 * paths draw with DrawSketch at the requested size, font height and grid options, and both write
 * through WriteFileAtomic. Qt needs its application object before any painting, so SketchPng
 * creates it through EnsureGuiApplication; the SVG path never uses Qt.
 */
#include "cli/sketch_output.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <fmt/format.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/command.h"
#include "core/png_writer.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/text_utils.h"
#include "engine/construction.h"
#include "sizing/sketch.h"
#include "sizing/svg_canvas.h"
#include "sizing/ui/qt_canvas.h"

namespace kvf::cli {
namespace {

// Shared by both canvases, so text in PNG and SVG has the same height.
constexpr int kFontHeight = 13;

}  // namespace

void EnsureGuiApplication() {
  // An application that already exists is reused, whoever created it.
  if (QGuiApplication::instance()) return;
  // The offscreen platform is only a default; a platform already chosen in the environment is
  // kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    // Qt wants a private runtime folder even offscreen; without one it only complains.
    const std::string dir = fmt::format("/tmp/kvf-runtime-{}", ::getuid());
    ::mkdir(dir.c_str(), 0700);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir));
  }
  // These are static because QGuiApplication keeps argc and argv and needs them for its whole
  // life.
  static int argc = 1;
  static char name[] = "kvf";
  static char* argv[] = {name, nullptr};
  // Never destroyed: destroying it among the static objects at exit can crash
  // (application fonts are removed after the font cache is gone).
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

void ParseSketchSize(const std::string& text, TSketchRequest& request) {
  // The text is split at the first lowercase 'x'; without one, both sides are 0. For example,
  // "1024x768" gives 1024 by 768, while "800X600" gives 0 and is rejected.
  const size_t x = text.find('x');
  const int w = x == std::string::npos ? 0 : StrToIntOrZero(text.substr(0, x));
  const int h = x == std::string::npos ? 0 : StrToIntOrZero(text.substr(x + 1));
  if (w < 50 || h < 50 || w > 10000 || h > 10000) throw TUsageError("--size: ШИРИНАxВЫСОТА в точках, от 50 до 10000");
  request.width = w;
  request.height = h;
}

void ParseSketchOptions(const std::string& text, TSketchRequest& request) {
  // The default options are cleared first, so the listed ones replace them and "none" leaves the
  // set empty.
  request.options.clear();
  if (text == "none") return;
  // Tokens are numbered from 1, and an unknown word rejects the whole value.
  for (int i = 1, n = CountTokens(text, ","); i <= n; ++i) {
    const std::string o = GetToken(text, i, ",");
    if (o == "overall") request.options.insert(TSizeGridOption::sgoOverall);
    else if (o == "sides") request.options.insert(TSizeGridOption::sgoSides);
    else if (o == "inner") request.options.insert(TSizeGridOption::sgoInnerSides);
    else throw TUsageError("--options: overall, sides, inner (через запятую) или none");
  }
}

std::string SketchPng(const TkvfConstruction& position, const TSketchRequest& request) {
  EnsureGuiApplication();
  // one picture drawn after the other: its pixels are painted over, not allocated anew
  static QImage image;
  // The image is reallocated only when the size changes.
  if (image.width() != request.width || image.height() != request.height)
    image = QImage(request.width, request.height, QImage::Format_RGB32);
  // Filled white because a reused image still holds the previous picture.
  image.fill(Qt::white);
  {
    // The painter's scope closes before the pixels are read, so all drawing has finished.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TQtCanvas canvas(painter);
    canvas.Font.Height = kFontHeight;
    DrawSketch(position, canvas, 0, 0, request.width, request.height, 1, request.options);
  }
  const auto* pixels = reinterpret_cast<const uint32_t*>(image.constBits());
  // The stride is given in pixels: for example, 3200 bytes per line of RGB32 gives 800.
  return EncodePng(pixels, image.width(), image.height(), static_cast<size_t>(image.bytesPerLine()) / sizeof(uint32_t));
}

void WriteSketchPng(const TkvfConstruction& position, const TSketchRequest& request, const std::string& file) {
  WriteFileAtomic(file, SketchPng(position, request));
}

void WriteSketchSvg(const TkvfConstruction& position, const TSketchRequest& request, const std::string& file) {
  // This path never calls EnsureGuiApplication, since the SVG canvas draws without Qt.
  TSvgCanvas canvas(request.width, request.height);
  canvas.Font.Height = kFontHeight;
  DrawSketch(position, canvas, 0, 0, request.width, request.height, 1, request.options);
  WriteFileAtomic(file, canvas.Document());
}

}  // namespace kvf::cli
