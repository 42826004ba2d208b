#include "app/status_sections.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <algorithm>

namespace kalvaro {
namespace {

constexpr int Spacing = 4;

}  // namespace

StatusSections::StatusSections(QStatusBar* bar) : QObject(bar), bar_(bar) {
  first_ = new QLabel(bar);
  first_->setMinimumWidth(50);
  // A single panel spans the bar, as the last panel of a status bar does.
  bar->addWidget(first_, 1);

  box_ = new QWidget(bar);
  box_->setObjectName("StatusSections");
  // The sections are given what the bar has room for; their widths never set
  // the bar's least width, so that no text makes the window wider than it was
  // given.
  box_->setMinimumWidth(1);
  row_ = new QHBoxLayout(box_);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(Spacing);
  row_->addStretch(1);
  const char* const names[] = {"NotePanel",    "AcquisitionPanel", "RunPanel",
                               "AveragePanel", "PointerPanel",     "ReadoutPanel",
                               "ReferencePanel"};
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    auto* label = new QLabel(box_);
    label->setObjectName(names[i]);
    label->hide();
    row_->addWidget(label);
    sections_[i].Label = label;
  }
  bar->addPermanentWidget(box_);
  bar->installEventFilter(this);
}

QLabel* StatusSections::Label(StatusSection section) const {
  return sections_[static_cast<std::size_t>(section)].Label;
}

void StatusSections::Set(StatusSection section, const QString& text, const QString& tip) {
  Section& s = sections_[static_cast<std::size_t>(section)];
  if (s.Text == text && s.Tip == tip && s.Label->isHidden() == text.isEmpty()) return;
  // While shown, a section keeps the widest its text has been: a count that
  // grows and shrinks with the bytes received does not move the others about.
  s.Widest = text.isEmpty() ? 0
                            : std::max(s.Widest, s.Label->fontMetrics().horizontalAdvance(text) +
                                                     2 * s.Label->margin() + 2);
  s.Text = text;
  s.Tip = tip;
  Arrange();
  s.Label->setVisible(!text.isEmpty());
  // The sections' places are current when the text is.
  bar_->layout()->activate();
  box_->layout()->activate();
}

QString StatusSections::Text(StatusSection section) const {
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return s.Label->isHidden() ? QString() : s.Text;
}

bool StatusSections::Shortened(StatusSection section) const {
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return !s.Text.isEmpty() && s.Label->text() != s.Text;
}

bool StatusSections::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bar_ && event->type() == QEvent::Resize) Arrange();
  return QObject::eventFilter(watched, event);
}

void StatusSections::Arrange() {
  // What the bar has beside the first panel's least width and its own
  // margins and gaps (the size grip, the spacing between items, a frame).
  const int room = bar_->contentsRect().width() - first_->minimumWidth() - 64;
  // Each section shown keeps room for at least an ellipsis.
  const auto least = [](const Section& s) {
    return s.Label->fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) +
           2 * s.Label->margin() + 2;
  };
  int reserved = 0;
  for (const Section& s : sections_)
    if (!s.Text.isEmpty()) reserved += least(s) + Spacing;
  int used = 0;
  for (Section& s : sections_) {
    if (s.Text.isEmpty()) {
      s.Label->clear();
      s.Label->setToolTip({});
      continue;
    }
    reserved -= least(s) + Spacing;
    const int width = std::max(least(s), std::min(s.Widest, room - used - reserved));
    used += width + Spacing;
    s.Label->setFixedWidth(width);
    if (width >= s.Widest) {
      s.Label->setText(s.Text);
      s.Label->setToolTip(s.Tip);
    } else {
      s.Label->setText(s.Label->fontMetrics().elidedText(s.Text, Qt::ElideRight,
                                                         width - 2 * s.Label->margin() - 2));
      s.Label->setToolTip(s.Tip.isEmpty() ? s.Text : s.Tip + QLatin1Char('\n') + s.Text);
    }
  }
}

}  // namespace kalvaro
