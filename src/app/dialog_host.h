// Every modal box and dialog of the main window passes through a DialogHost,
// so the window runs unattended under a test that answers in the user's place.
#pragma once

#include <QMessageBox>
#include <QString>
#include <memory>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

namespace kalvaro {

struct PortSettings;
struct VerticalChoice;

struct FileDialogSetup {
  QString filter;       // the pattern alone, such as "*.hmg"
  QString initialName;  // shown in the name field
  QString title;        // empty: the platform's default title
};

class DialogHost {
 public:
  virtual ~DialogHost() = default;

  // Modal; the text, the caption and a single OK button, no icon.
  virtual void ShowMessage(QWidget* parent, const QString& text, const QString& caption) = 0;
  // The standard error box for a failure of the serial port or of file I/O.
  virtual void ShowError(QWidget* parent, const QString& message) = 0;
  // The chosen file as a full path, or nothing when the user cancelled.
  virtual std::optional<QString> GetOpenFileName(QWidget* parent, const FileDialogSetup& setup) = 0;
  virtual std::optional<QString> GetSaveFileName(QWidget* parent, const FileDialogSetup& setup) = 0;
  // Whether the user confirmed; the dialog's choices are left in `printer`.
  virtual bool ExecPrintDialog(QWidget* parent, QPrinter& printer) = 0;
  // "Printer": the printer and its page for the next print, chosen as in a
  // print dialog; the choices are left in `printer`, nothing is printed.
  virtual void ExecPageSetupDialog(QWidget* parent, QPrinter& printer) = 0;
  // The serial port setup; true on OK, with the choices applied to `settings`.
  virtual bool ExecPortSetup(QWidget* parent, PortSettings& settings) = 0;
  // "Vertical settings..."; true on OK, with the choices applied to `choice`.
  // A host that does not offer it answers as a cancel.
  virtual bool ExecVerticalSettings(QWidget* parent, VerticalChoice& choice);
};

// The width a window needs for its title to show whole in a usual title bar:
// the title in the bold window font, and room for the bar's icon and buttons.
int TitleRoom(const QString& title);

// Makes `dialog` at least TitleRoom of its title wide, however narrow its
// contents (a short message under a long caption).
void FitTitle(QDialog& dialog);

// The box ShowMessage (no icon) and ShowError (Critical, "Kalvaro") show.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& text, const QString& caption);

// The real dialogs of Qt.
class QtDialogHost : public DialogHost {
 public:
  void ShowMessage(QWidget* parent, const QString& text, const QString& caption) override;
  void ShowError(QWidget* parent, const QString& message) override;
  std::optional<QString> GetOpenFileName(QWidget* parent, const FileDialogSetup& setup) override;
  std::optional<QString> GetSaveFileName(QWidget* parent, const FileDialogSetup& setup) override;
  bool ExecPrintDialog(QWidget* parent, QPrinter& printer) override;
  void ExecPageSetupDialog(QWidget* parent, QPrinter& printer) override;
  bool ExecPortSetup(QWidget* parent, PortSettings& settings) override;
  bool ExecVerticalSettings(QWidget* parent, VerticalChoice& choice) override;
};

}  // namespace kalvaro
