#include "app/dialog_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <algorithm>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QIcon>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "app/vertical_dialog.h"
#include "scope/com_setup_form.h"

namespace kalvaro {
namespace {

// Cancelling and confirming without a usable name both give nullopt, so a caller that gets a value
// has a name that is not empty.
std::optional<QString> RunFileDialog(QWidget* parent, const FileDialogSetup& setup,
                                     QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  // Opening insists on a file that exists; saving must also accept a name that is still to be
  // created.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  // The file is replaced without a question, as the user chose its name.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilter(setup.filter);
  if (!setup.title.isEmpty()) dialog.setWindowTitle(setup.title);
  dialog.selectFile(setup.initialName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  // The list is tested first, because front() on an empty list is not allowed.
  if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
  return files.front();
}

}  // namespace

int TitleRoom(const QString& title) {
  QFont font = QApplication::font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  // An icon and three buttons of about a line and a half each, and margins.
  return metrics.horizontalAdvance(title) + 4 * (metrics.height() * 3 / 2) + 2 * metrics.height();
}

void FitTitle(QDialog& dialog) {
  const int room = TitleRoom(dialog.windowTitle());
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
    // A message box sizes itself from its layout: a spacer across it widens it.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
      grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                    grid->rowCount(), 0, 1, grid->columnCount());
    }
    return;
  }
  dialog.setMinimumWidth(std::max(dialog.minimumWidth(), room));
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& text, const QString& caption) {
  auto box = std::make_unique<QMessageBox>(icon, caption, text, QMessageBox::Ok, parent);
  // Some styles put a picture on the button; a box without an icon shows none.
  if (icon == QMessageBox::NoIcon) box->button(QMessageBox::Ok)->setIcon(QIcon());
  FitTitle(*box);
  return box;
}

void QtDialogHost::ShowMessage(QWidget* parent, const QString& text, const QString& caption) {
  MakeMessageBox(parent, QMessageBox::NoIcon, text, caption)->exec();
}

void QtDialogHost::ShowError(QWidget* parent, const QString& message) {
  MakeMessageBox(parent, QMessageBox::Critical, message, "Kalvaro")->exec();
}

std::optional<QString> QtDialogHost::GetOpenFileName(QWidget* parent,
                                                     const FileDialogSetup& setup) {
  return RunFileDialog(parent, setup, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogHost::GetSaveFileName(QWidget* parent,
                                                     const FileDialogSetup& setup) {
  return RunFileDialog(parent, setup, QFileDialog::AcceptSave);
}

// The dialog works on the caller's printer directly, so the accepted choices are already in
// `printer` when this returns true.
bool QtDialogHost::ExecPrintDialog(QWidget* parent, QPrinter& printer) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

void QtDialogHost::ExecPageSetupDialog(QWidget* parent, QPrinter& printer) {
  // A page set-up alone cannot choose the printer: the print dialog chooses
  // both, and its confirmation here only keeps the choice.
  QPrintDialog dialog(&printer, parent);
  // The context is spelled out because this class is no QObject and has no tr of its own; it must
  // match the context in the translation files.
  dialog.setWindowTitle(QCoreApplication::translate("kalvaro::DialogHost", "Printer setup"));
  // This replaces the whole set of options, so what is not named here, such as the page range, is
  // not offered.
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  // The button box is looked up among the dialog's children and may not be found, for instance
  // with a platform's native dialog; the button then keeps its own text.
  if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QCoreApplication::translate("kalvaro::DialogHost", "OK"));
  }
  dialog.exec();
}

bool QtDialogHost::ExecPortSetup(QWidget* parent, PortSettings& settings) {
  return ShowPortSetup(settings, parent);
}

// Not pure, so a host without this dialog need not override it. `choice` is left untouched.
bool DialogHost::ExecVerticalSettings(QWidget*, VerticalChoice&) {
  return false;
}

bool QtDialogHost::ExecVerticalSettings(QWidget* parent, VerticalChoice& choice) {
  return ShowVerticalSettings(choice, parent);
}

}  // namespace kalvaro
