#include "ui/qt/application.h"

#include <QMessageBox>
#include <exception>
#include <memory>

#include "core/start_up.h"
#include "ui/qt/accessibility.h"
#include "ui/qt/display_check.h"
#include "ui/qt/main_window.h"
#include "ui/qt/pictures.h"
#include "ui/qt/rack_window.h"

namespace korvel {
namespace {

// A window (the main one, or the rack) on the application object's loop.
template <class Window>
class QtWindowApplication final : public WindowApplication {
 public:
  QtWindowApplication(KorvelApplication& app, const std::function<void(Window&)>& started)
      : app_(app), started_(started) {}

  void ShowException(const std::string& message) override { app_.ShowException(message); }

  void Run(Program& program) override {
    Window window(program);
    window.show();
    if (started_)
      started_(window);
    app_.exec();
  }

 private:
  KorvelApplication& app_;
  const std::function<void(Window&)>& started_;
};

// The application object as both windows have it: no arguments reach Qt (-style, -platform,
// -reverse), the title and the icon set. Gives the window's run.
template <class Window>
int RunWindow(int argc, char** argv, ProgramParts parts, const char* face, const char* title,
              const std::function<void(Window&)>& started) {
  // The catalogue and the other program-wide objects come before the application.
  const ProgramStart start = StartProgram(std::move(parts), face);
  std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "korvel-tools";
  int qtArgc = 1;
  char* qtArgv[] = {name.data(), nullptr};
  auto displayCheck = std::make_unique<DisplayCheck>();
  KorvelApplication app(qtArgc, qtArgv);
  displayCheck.reset();
  app.Title = title;
  app.setDesktopFileName(QStringLiteral("korvel-tools"));
  app.setWindowIcon(ApplicationIcon());
  QtWindowApplication<Window> window(app, started);
  return RunMainWindow(start, window);
}

}  // namespace

KorvelApplication::KorvelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  InstallAccessibility();
}

bool KorvelApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error.what());
  } catch (...) {
    ShowException(kUnknownError);
  }
  return false;
}

void KorvelApplication::ShowException(const std::string& message) {
  try {
    const std::string text = ErrorDisplayText(message);
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(Title),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  } catch (...) {
    // Nothing more can be shown; the loop must still go on.
  }
}

ProgramParts WindowParts(ProgramParts parts) {
  return FaceParts(std::move(parts), kFaceName);
}

int RunApplication(int argc, char** argv, ProgramParts parts,
                   const std::function<void(TfrmModule&)>& started) {
  return RunWindow(argc, argv, std::move(parts), kFaceName, kApplicationTitle, started);
}

int RunRackApplication(int argc, char** argv, ProgramParts parts,
                       const std::function<void(RackWindow&)>& started) {
  return RunWindow(argc, argv, std::move(parts), kRackFaceName, kRackTitle, started);
}

}  // namespace korvel
