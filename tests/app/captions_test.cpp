// Captions that fit in each language: every dialog and box the window shows
// is wide enough for its title in a usual title bar, and no label or button
// of it is narrower than its text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "app/dialog_host.h"
#include "app/texts.h"
#include "app/vertical_dialog.h"
#include "scope/com_setup_form.h"
#include "scope/protocol.h"

namespace kalvaro {
namespace {

std::string LanguageName(TextLanguage l) {
  return l == TextLanguage::Original ? "original" : l == TextLanguage::English ? "English"
                                                                                : "Deutsch";
}

// Shows the dialog (not modal) and checks its title's room and each text of
// it against its own width.
void ExpectNothingCut(QDialog& dialog) {
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QApplication::processEvents();
  const std::string title = dialog.windowTitle().toStdString();
  EXPECT_GE(dialog.width(), TitleRoom(dialog.windowTitle())) << "title \"" << title << "\"";
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (!label->isVisible() || label->wordWrap() || label->text().isEmpty()) continue;
    EXPECT_GE(label->width(), label->sizeHint().width())
        << title << ": label \"" << label->text().toStdString() << "\"";
  }
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || button->text().isEmpty()) continue;
    EXPECT_GE(button->width(), button->sizeHint().width())
        << title << ": button \"" << button->text().toStdString() << "\"";
  }
  for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
    if (!group->isVisible()) continue;
    EXPECT_GE(group->width(), group->fontMetrics().horizontalAdvance(group->title()))
        << title << ": group \"" << group->title().toStdString() << "\"";
  }
  dialog.hide();
}

// The window's two boxes (a silent oscilloscope, the wrong mode), the error
// box, the port setup and the vertical settings, in each language.
TEST(Captions, EveryDialogHasRoomForItsTitleAndTexts) {
  for (const TextLanguage language : AllTextLanguages) {
    SCOPED_TRACE(LanguageName(language));
    ASSERT_TRUE(UseTexts(language));
    const std::pair<QString, QString> boxes[] = {
        {TranslatedMessage(NoAnswerText), TranslatedMessage(CommunicationErrorCaption)},
        {QCoreApplication::translate("kalvaro::TSpec", "Scope bitte im Digitalmode betreiben"),
         QCoreApplication::translate("kalvaro::TSpec", "Falscher Scope-Mode")}};
    for (const auto& [text, caption] : boxes) {
      ExpectNothingCut(*MakeMessageBox(nullptr, QMessageBox::NoIcon, text, caption));
    }
    ExpectNothingCut(*MakeMessageBox(nullptr, QMessageBox::Critical, "OK", "Kalvaro"));
    TComSetupFrm setup(PortSettings{}, {"ttyS0", "ttyUSB0"});
    ExpectNothingCut(setup);
    VerticalDialog vertical(VerticalChoice{});
    ExpectNothingCut(vertical);
  }
  ASSERT_TRUE(UseTexts(TextLanguage::Original));
}

}  // namespace
}  // namespace kalvaro
