/*
 * Builds the "Analysis" menu once and later answers for its state by reading the check marks back
 * from the actions. The three choices out of a list (window, averaging, unit) share one pattern:
 * an exclusive group holds the actions, each action carries its index into the matching All...
 * array, and the getter turns the checked action's index back into a value. Retranslate walks the
 * same arrays in the same order, so an action's position, its data and its caption must keep to
 * one index. The signals carry no value for these choices; a receiver asks the getter afterwards.
 */
#include "app/analysis_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "app/texts.h"
#include "display/db_grid.h"

namespace kalvaro {

// The menu bar owns the menu and, through it, the actions, while this object owns just the three
// groups. The public pointers are therefore good only as long as `bar` lives.
AnalysisMenu::AnalysisMenu(QMenuBar* bar, QObject* parent) : QObject(parent) {
  Menu = bar->addMenu("Analysis");
  Menu->setObjectName("Analysis1");
  DbView1 = Menu->addAction("dB view");
  DbView1->setObjectName("DbView1");
  CoarseScale1 = Menu->addAction("20 dB/div");
  CoarseScale1->setObjectName("CoarseScale1");
  for (QAction* a : {DbView1, CoarseScale1}) {
    a->setCheckable(true);
    // toggled, unlike triggered, also fires when code calls setChecked, so a choice set by program
    // redraws the view like a click.
    connect(a, &QAction::toggled, this, &AnalysisMenu::ViewChanged);
  }

  Window1 = Menu->addMenu("Window");
  Window1->setObjectName("Window1");
  windowGroup_ = new QActionGroup(this);
  windowGroup_->setExclusive(true);
  for (std::size_t i = 0; i < AllWindows.size(); ++i) {
    const WindowInfo& info = InfoOf(AllWindows[i]);
    QAction* a = Window1->addAction(info.Caption);
    a->setCheckable(true);
    // The mark is set before the action joins the group, which takes over an action already
    // checked as its current one. Without it the group would start with nothing chosen.
    a->setChecked(AllWindows[i] == WindowKind::Hann);
    a->setData(static_cast<int>(i));
    windowGroup_->addAction(a);
    Windows[i] = a;
  }
  // triggered comes from a user's choice and not from setChecked. Picking the entry that is
  // already checked sends it too, so a receiver may be told of a window that has not changed.
  connect(windowGroup_, &QActionGroup::triggered, this, &AnalysisMenu::WindowChanged);

  Snap1 = Menu->addAction("Snap markers to peaks");
  Snap1->setObjectName("Snap1");
  Snap1->setCheckable(true);
  RemoveMarkers1 = Menu->addAction("Remove markers", this, &AnalysisMenu::RemoveMarkersChosen);
  RemoveMarkers1->setObjectName("RemoveMarkers1");
  Menu->addSeparator();
  Measurements1 = Menu->addAction("Measurements");
  Measurements1->setObjectName("Measurements1");
  Measurements1->setCheckable(true);
  connect(Measurements1, &QAction::toggled, this, &AnalysisMenu::MeasurementsToggled);
  Averaging1 = Menu->addMenu("Averaging");
  Averaging1->setObjectName("Averaging1");
  averageGroup_ = new QActionGroup(this);
  averageGroup_->setExclusive(true);
  for (std::size_t i = 0; i < AllAverageModes.size(); ++i) {
    QAction* a = Averaging1->addAction(AverageCaption(AllAverageModes[i]));
    a->setCheckable(true);
    a->setChecked(AllAverageModes[i] == AverageMode::Off);
    a->setData(static_cast<int>(i));
    averageGroup_->addAction(a);
    Averages[i] = a;
  }
  connect(averageGroup_, &QActionGroup::triggered, this, &AnalysisMenu::AverageChanged);
  ClearAverage1 = Menu->addAction("Clear average", this, &AnalysisMenu::ClearAverageChosen);
  ClearAverage1->setObjectName("ClearAverage1");
  Units1 = Menu->addMenu("Units");
  Units1->setObjectName("Units1");
  unitGroup_ = new QActionGroup(this);
  unitGroup_->setExclusive(true);
  for (std::size_t i = 0; i < AllLevelUnits.size(); ++i) {
    QAction* a = Units1->addAction(UnitCaption(AllLevelUnits[i]));
    a->setCheckable(true);
    a->setChecked(AllLevelUnits[i] == LevelUnit::Dbfs);
    a->setData(static_cast<int>(i));
    unitGroup_->addAction(a);
    Units[i] = a;
  }
  connect(unitGroup_, &QActionGroup::triggered, this, &AnalysisMenu::UnitChanged);
  Vertical1 = Menu->addAction("Vertical settings...", this, &AnalysisMenu::VerticalChosen);
  Vertical1->setObjectName("Vertical1");
  ExportSpectrum1 = Menu->addAction("Export spectrum...", this, &AnalysisMenu::ExportChosen);
  ExportSpectrum1->setObjectName("ExportSpectrum1");
}

// The constructor sets plain source texts without tr, so this must run once before a translation
// shows, and again after each change of language. Check marks and data stay as they are.
void AnalysisMenu::Retranslate() {
  Menu->setTitle(tr("Analysis"));
  DbView1->setText(tr("dB view"));
  CoarseScale1->setText(tr("20 dB/div"));
  Window1->setTitle(tr("Window"));
  for (std::size_t i = 0; i < AllWindows.size(); ++i) {
    Windows[i]->setText(TranslatedCaption(InfoOf(AllWindows[i]).Caption));
  }
  Snap1->setText(tr("Snap markers to peaks"));
  RemoveMarkers1->setText(tr("Remove markers"));
  Measurements1->setText(tr("Measurements"));
  Averaging1->setTitle(tr("Averaging"));
  for (std::size_t i = 0; i < AllAverageModes.size(); ++i) {
    Averages[i]->setText(TranslatedCaption(AverageCaption(AllAverageModes[i])));
  }
  ClearAverage1->setText(tr("Clear average"));
  ExportSpectrum1->setText(tr("Export spectrum..."));
  Units1->setTitle(tr("Units"));
  for (std::size_t i = 0; i < AllLevelUnits.size(); ++i) {
    Units[i]->setText(TranslatedCaption(UnitCaption(AllLevelUnits[i])));
  }
  Vertical1->setText(tr("Vertical settings..."));
}

// With the third unit checked, data holds 2 and the result is AllLevelUnits[2]. No checked action
// gives the same unit the constructor marks.
LevelUnit AnalysisMenu::Unit() const {
  const QAction* chosen = unitGroup_->checkedAction();
  return chosen == nullptr ? LevelUnit::Dbfs : AllLevelUnits[chosen->data().toInt()];
}

bool AnalysisMenu::DbView() const {
  return DbView1->isChecked();
}

// The scale is kept apart from the dB view: it answers with the coarse step even while the linear
// view is on.
int AnalysisMenu::DbPerDivision() const {
  return CoarseScale1->isChecked() ? CoarseDbPerDivision : FineDbPerDivision;
}

WindowKind AnalysisMenu::Window() const {
  const QAction* chosen = windowGroup_->checkedAction();
  return chosen == nullptr ? WindowKind::Hann : AllWindows[chosen->data().toInt()];
}

AverageMode AnalysisMenu::Average() const {
  const QAction* chosen = averageGroup_->checkedAction();
  return chosen == nullptr ? AverageMode::Off : AllAverageModes[chosen->data().toInt()];
}

bool AnalysisMenu::Snap() const {
  return Snap1->isChecked();
}

}  // namespace kalvaro
