// The status bar in sections, each with one subject, so that none overwrites
// or cuts off another: the first panel (file names and file errors, as it has
// always been), then, each shown only while it has something to say, a note on
// the data (what a save wrote, a view settings file that could not be used),
// the acquisition's state and progress, the run's count and rate, the
// averaging, the reading under the pointer, the marker readout, and the
// references shown. Every section is as
// wide as its text.
// The bar keeps one line and never changes the window's size: when the
// sections do not fit beside each other, the last ones are shortened (ending
// in "…") and their whole text is in their tooltip.
#pragma once

#include <QObject>
#include <QString>
#include <array>

class QBoxLayout;
class QLabel;
class QStatusBar;
class QWidget;

namespace kalvaro {

enum class StatusSection { Note, Acquisition, Run, Average, Pointer, Readout, Reference };

class StatusSections : public QObject {
  Q_OBJECT
 public:
  // Fills `bar`, whose height is one line: the first panel spans what the
  // sections leave free.
  explicit StatusSections(QStatusBar* bar);

  QLabel* First() const { return first_; }
  // Empty text hides the section.
  void Set(StatusSection section, const QString& text, const QString& tip = {});
  // The section's whole text, also while it is shown shortened.
  QString Text(StatusSection section) const;
  QLabel* Label(StatusSection section) const;
  // Whether the section shows less than its whole text.
  bool Shortened(StatusSection section) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Arrange();

  struct Section {
    QLabel* Label = nullptr;
    QString Text;  // whole
    QString Tip;   // the caller's own tooltip
    int Widest = 0;  // the widest its text has been while shown
  };

  QStatusBar* bar_;
  QLabel* first_ = nullptr;
  QWidget* box_ = nullptr;
  QBoxLayout* row_ = nullptr;
  std::array<Section, 7> sections_{};
};

}  // namespace kalvaro
