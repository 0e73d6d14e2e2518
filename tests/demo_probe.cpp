// Stands in for korvel-tools in the demo's own test: the real window, started the way
// the tool starts, clicks Scan Module and then Read Card as a user would, prints what
// the window showed and leaves through Exit.
#include <QTimer>
#include <iostream>

#include "ui/qt/application.h"
#include "ui/qt/main_window.h"

namespace {

using korvel::TfrmModule;

void Print(const char* what, const QString& text) {
  std::cout << what << ": " << text.toStdString() << std::endl;
}

// Read Card until the first card shows, then the second click that ends the loop.
QString FirstCard(TfrmModule& form) {
  QString card;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (card.isEmpty() && form.pnMsg->text().startsWith(QStringLiteral("Card ID"))) {
      card = form.pnMsg->text();
      form.btnReadCard->click();
    }
  });
  look.start(0);
  form.btnReadCard->click();
  return card;
}

void TryTheDemo(TfrmModule& form) {
  form.btnScan->click();
  Print("scan", form.pnMsg->text());
  Print("card", FirstCard(form));
  Print("end", form.pnMsg->text());
  std::cout << "registry: " << form.form().program().registryFile().string() << std::endl;
  form.btnExit->click();
}

}  // namespace

int main(int argc, char** argv) {
  return korvel::RunApplication(argc, argv, {}, [](TfrmModule& form) {
    QTimer::singleShot(0, &form, [&form] { TryTheDemo(form); });
  });
}
