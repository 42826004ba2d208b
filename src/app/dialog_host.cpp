/*
 * Runs each dialog modally as a local object and hands its outcome back as a plain value: a bool,
 * an optional path, or settings changed through the caller's reference. Opening and saving go
 * through one helper that differs by its accept mode alone, and the port and vertical settings are
 * passed on to their own dialog functions.
 */
#include "app/dialog_host.h"

#include <QCoreApplication>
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

void QtDialogHost::ShowMessage(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  // Some styles put a picture on the button; the box shows none at all.
  box.button(QMessageBox::Ok)->setIcon(QIcon());
  box.exec();
}

void QtDialogHost::ShowError(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, "Kalvaro", message, QMessageBox::Ok, parent);
  box.exec();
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
