/*
 * Turns the enum-coded line settings into numbers, and flow fields into named states and back.
 * Enumerators serve directly as table indices, so their order and the tables must change together.
 * Speed and frame length feed one line-time calculation, to which both time-outs add their fixed
 * margin.
 */
#include "scope/port_settings.h"

#include <algorithm>

namespace kalvaro {

TFlowControl NamedFlowState(const TComFlowControl& fields) {
  for (std::size_t i = 0; i < NamedFlowRows.size(); ++i) {
    if (NamedFlowRows[i] == fields) return static_cast<TFlowControl>(i);
  }
  return TFlowControl::fcCustom;
}

void SetFlowState(TComFlowControl& fields, TFlowControl state) {
  const auto row = static_cast<std::size_t>(state);
  // fcCustom is 3, one past the last row, so it leaves the fields alone.
  if (row < NamedFlowRows.size()) fields = NamedFlowRows[row];
}

int LineSpeed(const PortSettings& settings) {
  if (settings.BaudRate == TBaudRate::brCustom) return settings.CustomBaudRate;
  return BaudRateSpeeds[static_cast<std::size_t>(settings.BaudRate)];
}

int DataBitCount(TDataBits bits) {
  return 5 + static_cast<int>(bits);
}

int FrameBits(const PortSettings& settings) {
  const int parity = settings.Parity.Bits == TParityBits::prNone ? 0 : 1;
  const int stop = settings.StopBits == TStopBits::sbOneStopBit ? 1 : 2;
  // For 8N2 this gives 1 + 8 + 0 + 2 = 11 bits.
  return 1 + DataBitCount(settings.DataBits) + parity + stop;
}

namespace {

std::int64_t LineTimeMs(std::size_t n, const PortSettings& settings) {
  // A speed below 1 never reaches the line (the port refuses it); count it as 1.
  const std::int64_t speed = std::max(LineSpeed(settings), 1);
  const std::int64_t bits = static_cast<std::int64_t>(n) * FrameBits(settings) * 1000;
  // Adding speed - 1 rounds up: 2048 bytes of 8N2 at 115200 give 22528000 / 115200 = 195.6, so 196
  // ms.
  return (bits + speed - 1) / speed;
}

}  // namespace

std::int64_t ReadTimeoutMs(std::size_t n, const PortSettings& settings) {
  return LineTimeMs(n, settings) + FixedSettings.ReadTotalConstant;
}

std::int64_t WriteTimeoutMs(std::size_t n, const PortSettings& settings) {
  return LineTimeMs(n, settings) + FixedSettings.WriteTotalConstant;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Equal lengths also keep b[i] in range below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace kalvaro
