// A DialogHost that answers in the user's place and records every box, so the
// window's handlers run unattended.
#pragma once

#include <QPrinter>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/dialog_host.h"
#include "app/vertical_dialog.h"
#include "scope/port_settings.h"

namespace kalvaro {

class RecordingDialogs : public DialogHost {
 public:
  struct Box {
    QString text;
    QString caption;  // empty for the standard error box
    bool error = false;
  };
  struct FileDialog {
    bool save = false;
    FileDialogSetup setup;
  };

  std::vector<Box> boxes;
  std::vector<FileDialog> fileDialogs;
  // Answers to the file dialogs, in order; an empty name or none left means
  // "cancelled".
  std::deque<QString> fileAnswers;
  // The print dialog: sets the printer up as the user would and confirms or not.
  std::function<bool(QPrinter&)> printAnswer = [](QPrinter&) { return false; };
  int pageSetups = 0;
  // "Printer": chooses the printer and page as the user would.
  std::function<void(QPrinter&)> pageSetupAnswer = [](QPrinter&) {};
  // The port setup: how often it was shown, and the user's answer.
  int portSetups = 0;
  std::function<bool(PortSettings&)> portAnswer = [](PortSettings&) { return false; };
  // "Vertical settings...": how often it was shown, and the user's answer.
  int verticalDialogs = 0;
  std::function<bool(VerticalChoice&)> verticalAnswer = [](VerticalChoice&) { return false; };
  // Runs while a box is open, as a user would look at the window then.
  std::function<void(const Box&)> whileBoxOpen;

  void ShowMessage(QWidget*, const QString& text, const QString& caption) override {
    Record({text, caption, false});
  }
  void ShowError(QWidget*, const QString& message) override { Record({message, {}, true}); }
  std::optional<QString> GetOpenFileName(QWidget*, const FileDialogSetup& setup) override {
    return Answer({false, setup});
  }
  std::optional<QString> GetSaveFileName(QWidget*, const FileDialogSetup& setup) override {
    return Answer({true, setup});
  }
  bool ExecPrintDialog(QWidget*, QPrinter& printer) override { return printAnswer(printer); }
  void ExecPageSetupDialog(QWidget*, QPrinter& printer) override {
    ++pageSetups;
    pageSetupAnswer(printer);
  }
  bool ExecPortSetup(QWidget*, PortSettings& settings) override {
    ++portSetups;
    return portAnswer(settings);
  }

  bool ExecVerticalSettings(QWidget*, VerticalChoice& choice) override {
    ++verticalDialogs;
    return verticalAnswer(choice);
  }

  std::vector<QString> Texts() const {
    std::vector<QString> texts;
    for (const Box& b : boxes) texts.push_back(b.text);
    return texts;
  }

 private:
  void Record(const Box& box) {
    boxes.push_back(box);
    if (whileBoxOpen) whileBoxOpen(box);
  }
  std::optional<QString> Answer(const FileDialog& dialog) {
    fileDialogs.push_back(dialog);
    if (fileAnswers.empty()) return std::nullopt;
    const QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    if (answer.isEmpty()) return std::nullopt;
    return answer;
  }
};

}  // namespace kalvaro
