#include "app/status_sections.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

namespace kalvaro {
namespace {

constexpr int Spacing = 4;
constexpr std::size_t MaxLines = 5;

QBoxLayout* Row(QWidget* box, std::size_t line) {
  return static_cast<QBoxLayout*>(box->layout()->itemAt(static_cast<int>(line))->layout());
}

}  // namespace

StatusSections::StatusSections(QStatusBar* bar, std::function<void(int)> heightChanged)
    : QObject(bar),
      bar_(bar),
      lineHeight_(bar->height()),
      heightChanged_(std::move(heightChanged)) {
  first_ = new QLabel(bar);
  first_->setMinimumWidth(50);
  // A single panel spans the bar, as the last panel of a status bar does.
  bar->addWidget(first_, 1);

  box_ = new QWidget(bar);
  box_->setObjectName("StatusSections");
  // The lines are filled to what the bar has room for; the sections' widths
  // never set the bar's least width, so that no text makes the window wider
  // than it was given. (A single section wider than the whole bar is cut at
  // its edge.)
  box_->setMinimumWidth(1);
  auto* lines = new QVBoxLayout(box_);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(0);
  // A line a section at most; the first two are rows_.
  for (std::size_t i = 0; i < MaxLines; ++i) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing);
    row->addStretch(1);
    lines->addLayout(row);
    if (i < rows_.size()) rows_[i] = row;
  }
  const char* const names[] = {"NotePanel", "AcquisitionPanel", "RunPanel", "AveragePanel",
                               "ReadoutPanel"};
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    auto* label = new QLabel(box_);
    label->setObjectName(names[i]);
    label->hide();
    rows_[0]->addWidget(label);
    sections_[i] = label;
  }
  bar->addPermanentWidget(box_);
  bar->installEventFilter(this);
}

QLabel* StatusSections::Label(StatusSection section) const {
  return sections_[static_cast<std::size_t>(section)];
}

void StatusSections::Set(StatusSection section, const QString& text, const QString& tip) {
  QLabel* label = Label(section);
  label->setToolTip(tip);
  if (label->text() == text && label->isHidden() == text.isEmpty()) return;
  label->setText(text);
  // While shown, a section keeps the widest its text has been: a count that
  // grows and shrinks with the bytes received does not move the others about.
  label->setMinimumWidth(text.isEmpty() ? 0
                                        : std::max(label->minimumWidth(),
                                                   label->sizeHint().width()));
  // Placed on its line before it shows: shown first, on a line it would
  // overfill, it would widen the window for good (a window grows to its
  // least size at once and never shrinks back by itself).
  Arrange();
  label->setVisible(!text.isEmpty());
  // The sections' places are current when the text is.
  bar_->layout()->activate();
  box_->layout()->activate();
}

QString StatusSections::Text(StatusSection section) const {
  const QLabel* label = Label(section);
  return label->isHidden() ? QString() : label->text();
}

bool StatusSections::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bar_ && event->type() == QEvent::Resize) Arrange();
  return QObject::eventFilter(watched, event);
}

void StatusSections::Arrange() {
  // What the bar has beside the first panel's least width and its own
  // margins and gaps (the size grip, the spacing between items, a frame).
  const int room = bar_->contentsRect().width() - first_->minimumWidth() - 64;
  int used = 0;
  std::size_t line = 0;
  std::size_t last = 0;
  for (QLabel* label : sections_) {
    if (label->text().isEmpty()) continue;
    const int width = std::max(label->minimumWidth(), label->sizeHint().width()) + Spacing;
    if (used > 0 && used + width > room && line + 1 < MaxLines) {
      ++line;
      used = 0;
    }
    used += width;
    last = line;
    for (std::size_t i = 0; i < MaxLines; ++i) Row(box_, i)->removeWidget(label);
    Row(box_, line)->addWidget(label);
  }
  const int lines = static_cast<int>(last) + 1;
  if (lines == lines_) return;
  const int delta = (lines - lines_) * lineHeight_;
  lines_ = lines;
  bar_->setFixedHeight(lines_ * lineHeight_);
  if (heightChanged_) heightChanged_(delta);
}

}  // namespace kalvaro
