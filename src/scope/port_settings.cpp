#include "scope/port_settings.h"

namespace kalvaro {

TFlowControl NamedFlowState(const TComFlowControl& fields) {
  for (std::size_t i = 0; i < NamedFlowRows.size(); ++i) {
    if (NamedFlowRows[i] == fields) return static_cast<TFlowControl>(i);
  }
  return TFlowControl::fcCustom;
}

void SetFlowState(TComFlowControl& fields, TFlowControl state) {
  const auto row = static_cast<std::size_t>(state);
  if (row < NamedFlowRows.size()) fields = NamedFlowRows[row];
}

int LineSpeed(const PortSettings& settings) {
  if (settings.BaudRate == TBaudRate::brCustom) return settings.CustomBaudRate;
  return BaudRateSpeeds[static_cast<std::size_t>(settings.BaudRate)];
}

int DataBitCount(TDataBits bits) {
  return 5 + static_cast<int>(bits);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace kalvaro
