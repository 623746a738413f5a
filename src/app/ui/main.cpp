// korvane: the desktop program. The start-up steps and their order live in
// RunStartUp; here they get their Qt windows.
#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <chrono>
#include <memory>
#include <random>

#include "app/main_controller.h"
#include "app/startup.h"
#include "app/ui/main_form.h"
#include "app/ui/start_windows.h"
#include "catalog/dm.h"
#include "catalog/row_chooser.h"
#include "catalog/ui/pick_dialogs.h"
#include "core/config_store.h"
#include "core/configuration.h"
#include "core/recent_folders.h"
#include "core/setup.h"
#include "core/ui/ani_form.h"
#include "core/ui/help_window.h"
#include "core/ui/qt_posted_actions.h"
#include "core/ui/qt_prompts.h"
#include "orders/ui/order_form.h"
#include "orders/ui/order_list_form.h"
#include "orders/ui/selection_form.h"

namespace kvf {
namespace {

// Adapter that gives RunStartUp its Qt windows: a configuration chooser, a splash screen and the
// main form. It owns the splash and the main form and keeps only a reference to the start-up
// context. In main the context is declared before the host, so the context outlives the host and
// everything the host owns.
class TQtStartUpHost : public TStartUpHost {
 public:
  explicit TQtStartUpHost(TStartUpContext& context) : context_(context) {}

  std::optional<std::string> ChooseConfig(const std::vector<std::string>& names, int selected) override {
    // Each configuration name gets a line from RegistryPlaceText on the shared store, and the
    // dialog shows that line for the name selected at the moment. Cancelling the dialog gives
    // std::nullopt.
    return TConfigListDlg::ChooseConfig(names, selected, [this](const std::string& name) {
      return RegistryPlaceText(context_.store, name);
    });
  }
  void ShowSplash() override {
    splash_ = std::make_unique<TSplashForm>();
    splash_->show();
    splash_->repaint();
    // Painting the splash synchronously and then running only non-input events makes it visible
    // before the blocking start-up work goes on. Clicks made during start-up do not reach any
    // window.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void SplashStatus(const std::string& text) override {
    // Calls made before ShowSplash or after CloseSplash do nothing, because of the null check.
    if (splash_) splash_->SetStatus(QString::fromStdString(text));
  }
  void SplashProgress(int position) override {
    if (splash_) splash_->SetProgress(position);
  }
  void CloseSplash() override { splash_.reset(); }
  void SetApplicationTitle(const std::string& title) override {
    QCoreApplication::setApplicationName(QString::fromStdString(title));
  }
  TMainController& CreateMainWindow() override {
    // The factories capture the context by reference. This is sound only because the form lives in
    // the host, and the host dies before the context. Each factory receives the frame that hosts
    // the new widget.
    main_ = std::make_unique<TMainForm>(context_.config, context_.setup, context_.store, QtPostedActions(),
                                        context_.programDir);
    TStartUpContext& c = context_;
    main_->SetDocumentFactory(TDocKind::Order, [&c](TDocumentFrame& frame) -> QWidget* {
      return new TOrderForm(frame, c.config, c.setup, c.programDir);
    });
    main_->SetDocumentFactory(TDocKind::Selection, [&c](TDocumentFrame& frame) -> QWidget* {
      return new TOrderSelectionForm(frame, c.config, c.setup);
    });
    main_->SetDocumentFactory(TDocKind::Registry, [&c](TDocumentFrame& frame) -> QWidget* {
      return new TOrderListForm(frame, c.config, c.setup);
    });
    return main_->Controller();
  }

  // Stays null until CreateMainWindow runs, for example when start-up stops at the configuration
  // chooser.
  TMainForm* Main() const { return main_.get(); }

 private:
  TStartUpContext& context_;
  std::unique_ptr<TSplashForm> splash_;
  std::unique_ptr<TMainForm> main_;
};

// The program's icon: a window with two sashes and a handle.
QIcon ProgramIcon() {
  // Draws on a 64×64 transparent pixmap: a 52×52 frame at (6,6), a centre bar at x=32 and a short
  // rounded stroke at x=26 between y 26 and 40.
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0xF4, 0xF6, 0xFA));
  p.setPen(QPen(QColor(0x2B, 0x4C, 0x7E), 5));
  p.drawRect(6, 6, 52, 52);
  p.drawLine(32, 6, 32, 58);
  p.setPen(QPen(QColor(0xC0, 0x6A, 0x1F), 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(26, 26, 26, 40);
  return QIcon(pixmap);
}

}  // namespace
}  // namespace kvf

// The global services (user interface, progress sink, row chooser) are installed before anything
// runs. They are cleared in reverse order before the objects they point to go out of scope.
int main(int argc, char** argv) {
  using namespace kvf;
  QApplication app(argc, argv);
  QApplication::setWindowIcon(ProgramIcon());
  InstallQtRussianTranslations();  // the standard file and print dialogs speak Russian
  QGuiApplication::setDesktopFileName("korvane");
  TQtUserInterface ui;
  SetUserInterface(&ui);
  TAniForm progress;
  SetProgressSink(&progress);
  TQtRowChooser rowChooser;  // a catalog with several alternative articles asks the user
  SetRowChooser(&rowChooser);
  THelpKey helpKey;  // F1 in any window: its help page
  app.installEventFilter(&helpKey);

  // The exit code stays 1 only when the settings store cannot be opened.
  int code = 1;
  if (std::unique_ptr<TConfigStore> store = OpenConfigStore(TConfigStore::DefaultPath().string())) {
    SetRecentFoldersStore(store.get());  // saved with the settings when the program ends
    TDM dm;
    SetDM(&dm);
    // The generator is seeded from the clock. The context receives it as a callable that returns
    // values from 0 to 999999.
    std::mt19937 random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    TStartUpContext context{std::vector<std::string>(argv, argv + argc), Config(), Setup(), *store, dm,
                            ProgramDir(), [&random] { return static_cast<int>(random() % 1000000); }, Today()};
    TQtStartUpHost host(context);
    // From here the exit code is 0, even if start-up stops without showing the main window.
    code = 0;
    // Posted actions wait while start-up runs. They are released only after the frame is shown in
    // its saved state, so queued work never runs against a hidden window.
    QtPostedActions().Hold();
    if (RunStartUp(host, context)) {
      host.Main()->ShowInState();
      QtPostedActions().Release();
      code = QApplication::exec();
    }
    // FinishRun runs whether or not start-up succeeded. It gets a null controller when no main
    // window was created.
    FinishRun(host.Main() ? &host.Main()->Controller() : nullptr, context);
    // Detached before `dm` is destroyed at the end of this block.
    SetDM(nullptr);
    SetRecentFoldersStore(nullptr);
  }
  SetRowChooser(nullptr);
  SetProgressSink(nullptr);
  SetUserInterface(nullptr);
  return code;
}
