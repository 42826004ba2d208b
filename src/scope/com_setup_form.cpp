/*
 * Lets the user edit a PortSettings in a modal dialog of drop-down lists. The constructor selects
 * the rows that match the settings passed in, and ApplyTo writes the selected rows back.
 * ShowPortSetup calls ApplyTo only after OK, so a cancelled dialog leaves the caller's settings as
 * they were. Except for the port, a row's index is cast straight to and from the setting's enum
 * value, so the text arrays must keep the order of their enums.
 */
#include "scope/com_setup_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "scope/port_device.h"

namespace kalvaro {
namespace {

// Adds the texts in array order, so that row i stands for enum value i. The length is passed along
// because a string_view need not end in a null.
template <std::size_t N>
void Fill(QComboBox* list, const std::array<std::string_view, N>& texts, std::size_t current) {
  for (const auto text : texts) {
    list->addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
  list->setCurrentIndex(static_cast<int>(current));
}

// "ttyS10" -> ("ttyS", 10), so that numbered ports sort by their number.
std::pair<QString, long long> NaturalKey(const QString& name) {
  // Walks back over the trailing digits: for "ttyS10" it goes from 6 to 4, which splits the name
  // into "ttyS" and "10".
  qsizetype digits = name.size();
  while (digits > 0 && name[digits - 1].isDigit()) --digits;
  // A name without a number gets -1 and so sorts before the numbered ones with the same prefix.
  // Longer digit runs stay part of the name, as 15 digits are sure to fit a long long.
  if (digits == name.size() || name.size() - digits > 15) return {name, -1};
  return {name.left(digits), name.mid(digits).toLongLong()};
}

}  // namespace

TComSetupFrm::TComSetupFrm(const PortSettings& current, const QStringList& systemPorts,
                           QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(tr("Setup"));
  setModal(true);

  auto* group = new QGroupBox(tr(" Settings "), this);
  // Must exist before the first AddList, which places its widgets in it.
  grid_ = new QGridLayout(group);
  port_ = AddList("Port", tr("Port"), 0);
  baudRate_ = AddList("BaudRate", tr("Baud rate"), 1);
  dataBits_ = AddList("DataBits", tr("Data bits"), 2);
  stopBits_ = AddList("StopBits", tr("Stop bits"), 3);
  parity_ = AddList("Parity", tr("Parity"), 4);
  flowControl_ = AddList("FlowControl", tr("Flow control"), 5);

  port_->addItems(systemPorts);
  // Both sides go through DevicePath, so two spellings of one device count as a match; the first
  // match wins.
  const std::string device = DevicePath(current.Port);
  int selected = -1;
  for (int i = 0; i < systemPorts.size() && selected < 0; ++i) {
    if (DevicePath(systemPorts[i].toStdString()) == device) selected = i;
  }
  // A stored port the system does not report (unplugged, or named otherwise)
  // is shown all the same, so that it can be seen and kept or changed.
  if (selected < 0 && !current.Port.empty()) {
    port_->addItem(QString::fromStdString(current.Port));
    selected = port_->count() - 1;
  }
  // Adding items to an empty list selects its first row. With no stored port and no match, the -1
  // clears that, so no port looks chosen, and ApplyTo then leaves Port alone.
  port_->setCurrentIndex(selected);

  Fill(baudRate_, BaudRateTexts, static_cast<std::size_t>(current.BaudRate));
  Fill(dataBits_, DataBitsTexts, static_cast<std::size_t>(current.DataBits));
  Fill(stopBits_, StopBitsTexts, static_cast<std::size_t>(current.StopBits));
  Fill(parity_, ParityTexts, static_cast<std::size_t>(current.Parity.Bits));
  Fill(flowControl_, FlowControlTexts,
       static_cast<std::size_t>(NamedFlowState(current.FlowControl)));

  auto* ok = new QPushButton(tr("OK"), this);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  // A fixed dialog frame: the dialog keeps the size its contents need.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QComboBox* TComSetupFrm::AddList(const char* name, const QString& label, int row) {
  auto* list = new QComboBox(this);
  // Stays untranslated, unlike the label, so the list can be found by name in every language.
  list->setObjectName(QString::fromLatin1(name));
  list->setEditable(false);
  auto* caption = new QLabel(label, this);
  caption->setBuddy(list);
  grid_->addWidget(caption, row, 0);
  grid_->addWidget(list, row, 1);
  return list;
}

// Expects the settings the dialog was opened with, since their Port decides whether the name is
// replaced.
void TComSetupFrm::ApplyTo(PortSettings& settings) const {
  // An entry for the same device keeps the name the port had ("COM1" stays "COM1").
  const std::string port = port_->currentText().toStdString();
  if (port_->currentIndex() >= 0 && DevicePath(port) != DevicePath(settings.Port)) {
    settings.Port = port;
  }
  settings.BaudRate = static_cast<TBaudRate>(baudRate_->currentIndex());
  settings.DataBits = static_cast<TDataBits>(dataBits_->currentIndex());
  settings.StopBits = static_cast<TStopBits>(stopBits_->currentIndex());
  settings.Parity.Bits = static_cast<TParityBits>(parity_->currentIndex());
  SetFlowState(settings.FlowControl, static_cast<TFlowControl>(flowControl_->currentIndex()));
}

QStringList SystemPortNames() {
  QStringList names;
  for (const auto& info : QSerialPortInfo::availablePorts()) names << info.portName();
  // Puts ttyS2 before ttyS10, which plain text order would reverse.
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return NaturalKey(a) < NaturalKey(b); });
  return names;
}

bool ShowPortSetup(PortSettings& settings, QWidget* parent) {
  return ShowPortSetup(settings, SystemPortNames(), parent);
}

bool ShowPortSetup(PortSettings& settings, const QStringList& systemPorts, QWidget* parent) {
  TComSetupFrm form(settings, systemPorts, parent);
  // Blocks in a local event loop until the dialog closes; closing it without OK counts as rejected
  // too.
  if (form.exec() != QDialog::Accepted) return false;
  form.ApplyTo(settings);
  return true;
}

}  // namespace kalvaro
