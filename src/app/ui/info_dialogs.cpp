/*
 * Builds the about box and the presentation dialog from plain labels. The about box is frameless
 * and draws its own raised panel inside. Each value label in it is named after its row caption, so
 * Value can find it with findChild. The presentation dialog stacks headings from Heading with
 * fixed text. Both close through an OK button from DialogButtons.
 */
#include "app/ui/info_dialogs.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ui/qt_text.h"
#include "app/ui/version.h"
#include "core/ui/dialog_buttons.h"
#include "engine/order_format.h"
#include "orders/selection.h"

namespace kvf {
namespace {


// Bold, with the label's default point size scaled, e.g. 9 pt × 1.6 gives 14.4 pt.
QLabel* Heading(const char* text, QWidget* parent, double scale) {
  auto* label = new QLabel(Q(text), parent);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * scale);
  label->setFont(font);
  return label;
}

// Who made the program and whom to ask.
constexpr const char* kMakerContacts =
    "Korvane Software\n"
    "Программы для производителей окон и дверей\n"
    "support@korvane.example · +7 (495) 000-00-00";

}  // namespace

TAboutDlg::TAboutDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Raised);
  frame->setLineWidth(2);
  auto* grid = new QGridLayout;
  const std::pair<const char*, QString> rows[] = {
      {"Версия", Q(kProgramVersion)},
      {"Сборка", Q(kProgramBuild).isEmpty() ? Q("???") : Q(kProgramBuild)},
      {"Редакция", Q("Русская")},
      {"Версия *.kvf370", Q(order_format::kVersion)},
      {"Версия *.ksf370", Q(kSelectionVersion)},
  };
  int r = 0;
  for (const auto& [caption, value] : rows) {
    grid->addWidget(new QLabel(Q(caption), frame), r, 0);
    auto* v = new QLabel(value, frame);
    // Only the value labels get object names, so Value("Версия") finds the version text and never
    // a caption label.
    v->setObjectName(Q(caption));
    // Lets the user select and copy a value.
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(v, r++, 1);
  }
  // The value column takes the spare width.
  grid->setColumnStretch(1, 1);
  auto* inner = new QVBoxLayout(frame);
  inner->addWidget(Heading("KORVANE ФУРНИТУРА", frame, 1.6));
  inner->addLayout(grid);
  auto* line = new QFrame(frame);
  line->setFrameShape(QFrame::HLine);
  inner->addWidget(line);
  inner->addWidget(new QLabel(Q(kMakerContacts), frame));
  inner->addWidget(DialogButtons(this, QDialogButtonBox::Ok));
  auto* layout = new QVBoxLayout(this);
  // Zero margins so the raised frame fills the whole frameless window.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
}

// Looks the label up by its object name; a row that does not exist gives an empty string.
QString TAboutDlg::Value(const QString& row) const {
  const QLabel* label = findChild<QLabel*>(row);
  return label ? label->text() : QString();
}

TPresentationTBMDlg::TPresentationTBMDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q("О нас"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Heading("Korvane ФУРНИТУРА", this, 1.5));
  layout->addWidget(new QLabel(
      Q("Подбор фурнитуры для каждой створки окон и дверей заказа по каталогу производителя,\n"
        "расчет стоимости, реестр заказов, печать отчетов и выгрузка заказов дистрибьюторам."),
      this));
  layout->addWidget(Heading("Дистрибьютор", this, 1.1));
  layout->addWidget(new QLabel(Q("ООО «Фурнитура-Сервис» — поставки оконной и дверной фурнитуры\n"
                                 "Заказы принимаются текстовым файлом и файлом XML по FTP\n"
                                 "zakaz@furnitura-service.example · +7 (495) 000-00-01"),
                               this));
  layout->addWidget(Heading("Разработчик", this, 1.1));
  layout->addWidget(new QLabel(Q(kMakerContacts), this));
  layout->addWidget(DialogButtons(this, QDialogButtonBox::Ok));
}

}  // namespace kvf
