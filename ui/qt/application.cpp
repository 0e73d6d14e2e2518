#include "ui/qt/application.h"

#include <QMessageBox>
#include <exception>
#include <memory>

#include "ui/qt/Module.h"
#include "ui/qt/accessibility.h"
#include "ui/qt/display_check.h"
#include "ui/qt/pictures.h"

namespace korvel {
namespace {

constexpr char kUnknownError[] = "Unexpected error";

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
  parts.face = kFaceName;
  return parts;
}

int RunApplication(int argc, char** argv, ProgramParts parts,
                   const std::function<void(TfrmModule&)>& started) {
  // The catalogue and the other program-wide objects come before the application.
  std::unique_ptr<Program> program;
  std::string startError;
  try {
    program = std::make_unique<Program>(WindowParts(std::move(parts)));
  } catch (const std::exception& error) {
    startError = error.what();
  } catch (...) {
    startError = kUnknownError;
  }
  // The tool takes no arguments, so none reach Qt either (-style, -platform, -reverse).
  std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "korvel-tools";
  int qtArgc = 1;
  char* qtArgv[] = {name.data(), nullptr};
  auto displayCheck = std::make_unique<DisplayCheck>();
  KorvelApplication app(qtArgc, qtArgv);
  displayCheck.reset();
  app.Title = kApplicationTitle;
  app.setDesktopFileName(QStringLiteral("korvel-tools"));
  app.setWindowIcon(ApplicationIcon());
  if (!program) {
    app.ShowException(startError);
    return 0;
  }
  try {
    TfrmModule frmModule(*program);
    frmModule.show();
    if (started)
      started(frmModule);
    app.exec();
  } catch (const std::exception& error) {
    app.ShowException(error.what());
  } catch (...) {
    app.ShowException(kUnknownError);
  }
  return 0;
}

}  // namespace korvel
