// The status bar in sections, each with one subject, so that none overwrites
// or cuts off another: the first panel (file names and file errors, as it has
// always been), then, each shown only while it has something to say, a note on
// the data (what a save wrote, a view settings file that could not be used),
// the acquisition's state and progress, the run's count and rate, the
// averaging, and the marker readout. Every section is as wide as its text.
// When they do not fit beside each other on the bar's line, the last ones go
// on a second line and the bar is that much higher until they fit again.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class QBoxLayout;
class QLabel;
class QStatusBar;
class QWidget;

namespace kalvaro {

enum class StatusSection { Note, Acquisition, Run, Average, Readout };

class StatusSections : public QObject {
  Q_OBJECT
 public:
  // Fills `bar`, whose height is one line: the first panel spans what the
  // sections leave free. `heightChanged` is told how much higher the bar got
  // (negative: lower) when it takes a second line or gives it up.
  StatusSections(QStatusBar* bar, std::function<void(int)> heightChanged);

  QLabel* First() const { return first_; }
  // Empty text hides the section.
  void Set(StatusSection section, const QString& text, const QString& tip = {});
  QString Text(StatusSection section) const;
  QLabel* Label(StatusSection section) const;
  int Lines() const { return lines_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Arrange();

  QStatusBar* bar_;
  int lineHeight_;
  std::function<void(int)> heightChanged_;
  QLabel* first_ = nullptr;
  QWidget* box_ = nullptr;
  std::array<QBoxLayout*, 2> rows_{};
  std::array<QLabel*, 5> sections_{};
  int lines_ = 1;
};

}  // namespace kalvaro
