// The port setup dialog: what it shows, and that only "OK" applies the lists.
#include "scope/com_setup_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "scope/port_device.h"

namespace kalvaro {
namespace {

// The form gets this fixed list instead of the machine's own ports, so the expected entries and
// counts do not depend on the hardware. It holds three names, and a stored port outside it makes
// the shown list four long.
const QStringList SystemPorts{"ttyS0", "ttyS1", "ttyUSB0"};

// The name must be the object name of a list in the form: findChild returns null for any other,
// and the callers use the result at once.
QComboBox* List(const QWidget& form, const char* name) {
  return form.findChild<QComboBox*>(QString::fromLatin1(name));
}

QStringList Entries(const QComboBox* list) {
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
  return entries;
}

// Puts the visible choice of the six lists in one fixed order, so a single comparison covers the
// whole form. An expected list has to follow the same order.
QStringList Shown(const QWidget& form) {
  QStringList shown;
  for (const char* name : {"Port", "BaudRate", "DataBits", "StopBits", "Parity", "FlowControl"}) {
    shown << List(form, name)->currentText();
  }
  return shown;
}

// The starting point of the tests. It is built anew on each call, so a test can change its copy
// and still compare with an unchanged Current().
PortSettings Current() {
  PortSettings s;
  s.Port = "COM2";  // the device of ttyS1
  s.BaudRate = TBaudRate::br9600;
  s.DataBits = TDataBits::dbSeven;
  s.StopBits = TStopBits::sbOneStopBit;
  s.Parity.Bits = TParityBits::prEven;
  SetFlowState(s.FlowControl, TFlowControl::fcSoftware);
  return s;
}

TEST(ComSetupFrmTest, ShowsTheSixListsWithTheCurrentValues) {
  TComSetupFrm form(Current(), SystemPorts);
  EXPECT_EQ(form.windowTitle(), "Setup");
  EXPECT_TRUE(form.isModal());
  const auto* group = form.findChild<QGroupBox*>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), " Settings ");

  QStringList labels;
  // The comparison with the expected texts is ordered, so it pins the order of the labels in the
  // group as well as their wording.
  for (const auto* label : group->findChildren<QLabel*>()) labels << label->text();
  EXPECT_EQ(labels,
            (QStringList{"Port", "Baud rate", "Data bits", "Stop bits", "Parity", "Flow control"}));
  for (const auto* list : form.findChildren<QComboBox*>()) EXPECT_FALSE(list->isEditable());

  EXPECT_EQ(Entries(List(form, "Port")), SystemPorts);
  EXPECT_EQ(Entries(List(form, "BaudRate")).size(), 16);
  EXPECT_EQ(Entries(List(form, "BaudRate")).front(), "Custom");
  EXPECT_EQ(Entries(List(form, "BaudRate")).back(), "256000");
  EXPECT_EQ(Entries(List(form, "DataBits")), (QStringList{"5", "6", "7", "8"}));
  EXPECT_EQ(Entries(List(form, "StopBits")), (QStringList{"1", "1.5", "2"}));
  EXPECT_EQ(Entries(List(form, "Parity")), (QStringList{"None", "Odd", "Even", "Mark", "Space"}));
  EXPECT_EQ(Entries(List(form, "FlowControl")),
            (QStringList{"Hardware", "Software", "None", "Custom"}));

  EXPECT_EQ(Shown(form), (QStringList{"ttyS1", "9600", "7", "1", "Even", "Software"}));

  QStringList buttons;
  for (const auto* button : form.findChildren<QPushButton*>()) {
    // The star puts the default state into the text, so one comparison checks wording, order and
    // which button is the default.
    buttons << button->text() + (button->isDefault() ? "*" : "");
  }
  EXPECT_EQ(buttons, (QStringList{"OK*", "Cancel"}));
}

// A port the system does not report is shown as an extra entry, selected, so
// the user sees what is stored and can keep it or choose another.
TEST(ComSetupFrmTest, PortListShowsAStoredPortTheSystemDoesNotReport) {
  const struct {
    const char* port;
    QString shown;
    // 3 means the system's list alone, 4 means the stored name was added. COM1 names the device of
    // ttyS0, so it selects that entry and adds none.
    int entries;
  } cases[] = {
      {"COM1", "ttyS0", 3},
      {"ttyUSB0", "ttyUSB0", 3},
      {"/dev/ttyUSB0", "ttyUSB0", 3},
      {"/dev/pts/4", "/dev/pts/4", 4},  // an extra entry, so that it can be kept
      {"COM9", "COM9", 4},
      {"ttyUSB7", "ttyUSB7", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    auto current = Current();
    current.Port = c.port;
    TComSetupFrm form(current, SystemPorts);
    EXPECT_EQ(List(form, "Port")->currentText(), c.shown);
    EXPECT_EQ(List(form, "Port")->count(), c.entries);
    // Starts as a copy of the stored settings, so a rewritten name would show: COM1 must stay COM1
    // although the list displays ttyS0.
    auto applied = current;
    form.ApplyTo(applied);
    EXPECT_EQ(applied.Port, c.port);  // OK without a new choice keeps the name
    List(form, "Port")->setCurrentText("ttyUSB0");
    form.ApplyTo(applied);
    // Compared as a device path because the spelling may differ: a stored "/dev/ttyUSB0" already
    // means the chosen port.
    EXPECT_EQ(DevicePath(applied.Port), "/dev/ttyUSB0");
  }
}

// Runs the dialog modally; `act` gets the dialog once it is shown and must close it.
bool RunDialog(PortSettings& settings, const std::function<void(TComSetupFrm&)>& act) {
  // A named std::function, since the lambda schedules itself again every 10 ms until the active
  // modal widget is the setup form. It captures by reference, which holds because this frame stays
  // alive while the dialog runs.
  std::function<void()> whenShown = [&] {
    auto* form = qobject_cast<TComSetupFrm*>(QApplication::activeModalWidget());
    if (form == nullptr) {
      QTimer::singleShot(10, whenShown);
      return;
    }
    act(*form);
  };
  // Must be queued before the next call: ShowPortSetup returns only after the dialog is closed, so
  // the timer has to fire inside the dialog's own event loop.
  QTimer::singleShot(0, whenShown);
  return ShowPortSetup(settings, SystemPorts, nullptr);
}

// Each choice differs from what Current() shows, so a list that is applied after a cancel, or
// forgotten after "OK", makes the comparison fail.
void ChooseEverythingElse(TComSetupFrm& form) {
  List(form, "Port")->setCurrentText("ttyUSB0");
  List(form, "BaudRate")->setCurrentText("Custom");
  List(form, "DataBits")->setCurrentText("8");
  List(form, "StopBits")->setCurrentText("2");
  List(form, "Parity")->setCurrentText("Space");
  List(form, "FlowControl")->setCurrentText("None");
}

TEST(ComSetupFrmTest, AppliesOnlyOnOk) {
  auto settings = Current();
  EXPECT_FALSE(RunDialog(settings, [](TComSetupFrm& form) {
    ChooseEverythingElse(form);
    form.reject();
  }));
  // Besides checking the cancel, this makes sure the second run starts from the same values.
  EXPECT_EQ(settings, Current());

  EXPECT_TRUE(RunDialog(settings, [](TComSetupFrm& form) {
    ChooseEverythingElse(form);
    // Without a name findChild gives the first button, which is "OK" in the order the first test
    // pins.
    form.findChild<QPushButton*>()->click();  // "OK"
  }));
  // Built from Current() so that fields without a list of their own must come through unchanged.
  auto expected = Current();
  expected.Port = "ttyUSB0";
  expected.BaudRate = TBaudRate::brCustom;
  expected.DataBits = TDataBits::dbEight;
  expected.StopBits = TStopBits::sbTwoStopBits;
  expected.Parity.Bits = TParityBits::prSpace;
  SetFlowState(expected.FlowControl, TFlowControl::fcNone);
  EXPECT_EQ(settings, expected);
}

TEST(ComSetupFrmTest, CustomFlowControlKeepsTheFlowFields) {
  auto settings = Current();
  // A combination that the list shows as "Custom", so the entry has no fixed fields to write and
  // accepting it must leave these four as they were.
  settings.FlowControl = {TRTSFlowControl::rtsEnable, false, false, false};
  const auto before = settings;
  EXPECT_TRUE(RunDialog(settings, [](TComSetupFrm& form) {
    EXPECT_EQ(List(form, "FlowControl")->currentText(), "Custom");
    form.accept();
  }));
  EXPECT_EQ(settings, before);
}

}  // namespace
}  // namespace kalvaro
