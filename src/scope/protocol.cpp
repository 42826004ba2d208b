#include "scope/protocol.h"

#include <algorithm>
#include <span>

namespace kalvaro {
namespace {

// Reads `count` bytes one at a time into the discard byte; stops at the first
// read that times out empty, since the rest of that answer is not coming either.
bool DiscardAnswer(SerialLink& link, std::size_t count) {
  std::uint8_t discard = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (link.ReceiveBytes(std::span(&discard, 1)) != 1) return false;
  }
  return true;
}

bool FetchWaveform(SerialLink& link, std::span<const std::uint8_t> request,
                   std::array<std::uint8_t, SampleCount>& samples) {
  link.PurgeBuffers();
  link.SendText(request);
  return DiscardAnswer(link, WaveformHeaderSize) && link.ReceiveBytes(samples) == samples.size();
}

}  // namespace

std::string_view ResultText(HamegResult result) {
  switch (result) {
    case HamegResult::NoAnswer:
      return NoAnswerText;
    case HamegResult::Incomplete:
      return IncompleteText;
    case HamegResult::Ok:
      break;
  }
  return {};
}

bool GetDDF(SerialLink& link, ScopeStatus& status) {
  link.PurgeBuffers();
  link.SendText(StatusCommand);
  return DiscardAnswer(link, StatusHeaderSize) && link.ReceiveBytes(status) == status.size();
}

HamegResult ReadHameg(SerialLink& link, int channels, SampleBlock& Samples1, SampleBlock& Samples2,
                      ScopeStatus& status, WakeUpAnswer* wakeUp) {
  const bool fetch1 = FetchesChannel1(channels);
  const bool fetch2 = FetchesChannel2(channels);

  link.PurgeBuffers();
  link.SendText(WakeUpCommand);
  // All three reads, each into the same byte: an answer of two bytes ending in
  // LF followed by silence still counts as an answer.
  std::uint8_t discard = 0;  // anything but LF before the first read
  WakeUpAnswer answer;
  for (std::size_t i = 0; i < WakeUpAnswerSize; ++i) {
    if (link.ReceiveBytes(std::span(&discard, 1)) == 1) answer.Bytes[answer.Count++] = discard;
  }
  if (wakeUp) *wakeUp = answer;
  if (discard != LF) return HamegResult::NoAnswer;

  // Answers land here first, so that a short one never mixes new and old data.
  std::array<std::uint8_t, SampleCount> new1;
  std::array<std::uint8_t, SampleCount> new2;
  ScopeStatus newStatus;
  bool complete = !fetch1 || FetchWaveform(link, WaveformCommand1, new1);
  complete = complete && (!fetch2 || FetchWaveform(link, WaveformCommand2, new2));
  complete = complete && GetDDF(link, newStatus);

  // The instrument is released however the requests went; no purge before the
  // closing command, its answer is read but not examined.
  link.SendText(ClosingCommand);
  DiscardAnswer(link, ClosingAnswerSize);

  // Only an exchange that ran to its end without an error changes the data.
  if (!complete) return HamegResult::Incomplete;
  if (fetch1) std::copy(new1.begin(), new1.end(), Samples1.begin());
  if (fetch2) std::copy(new2.begin(), new2.end(), Samples2.begin());
  status = newStatus;
  return HamegResult::Ok;
}

HamegResult FetchRecord(SerialLink& link, int channels, const std::string& port,
                        SampleRecord& record, ScopeStatus& status, WakeUpAnswer* wakeUp) {
  SampleRecord fetched;
  ScopeStatus fetchedStatus{};
  const HamegResult result =
      ReadHameg(link, channels, fetched.Samples1, fetched.Samples2, fetchedStatus, wakeUp);
  if (result != HamegResult::Ok) return result;
  fetched.Has1 = FetchesChannel1(channels);
  fetched.Has2 = FetchesChannel2(channels);
  fetched.TimebaseCode = TimebaseCode(fetchedStatus);
  fetched.Source = {RecordSource::Kind::Oscilloscope, port, std::chrono::system_clock::now()};
  record = fetched;
  status = fetchedStatus;
  return result;
}

}  // namespace kalvaro
