/*
 * Turns command-line strings into a SimOptions value and derives each channel's samples from it.
 * ParseSimArgs walks the arguments once and passes each value to a small parser that returns
 * nothing unless the whole text is valid and in range; the first failure ends the parse with a
 * message. ChannelSamples later combines the signal, the vertical settings, the timebase and the
 * seed, so equal options and record numbers give equal samples.
 */
#include "sim_options.h"

#include <charconv>
#include <string_view>

namespace kalvaro::sim {
namespace {

// Accepts the text only if from_chars consumes all of it, so "12x", an empty string, a leading
// space or a plus sign are refused. A number too large for Int comes back as an error code, not as
// a wrapped value, and unsigned types refuse a minus sign.
template <typename Int>
std::optional<Int> ParseInt(std::string_view text, Int lo, Int hi) {
  Int value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi) {
    return std::nullopt;
  }
  return value;
}

// Modes without a number must match exactly; the others need a number after the colon. A bad
// number falls through to the same empty result as an unknown name.
std::optional<FaultSpec> ParseFault(std::string_view text) {
  struct Named {
    std::string_view name;
    FaultMode mode;
  };
  static constexpr Named Plain[] = {
      {"silent", FaultMode::Silent},     {"nolf", FaultMode::NoLf},
      {"wake2", FaultMode::Wake2},       {"wakelong", FaultMode::WakeLong},
      {"nostatus", FaultMode::NoStatus}, {"garbage", FaultMode::Garbage}};
  for (const Named& p : Plain) {
    if (text == p.name) return FaultSpec{p.mode, 0};
  }
  if (text.starts_with("cut:")) {
    // N may not exceed the record length because SimDevice uses it directly as the number of
    // samples to send.
    const auto n = ParseInt<long>(text.substr(4), 0, static_cast<long>(SampleCount));
    if (n) return FaultSpec{FaultMode::Cut, *n};
  } else if (text.starts_with("hangup:")) {
    const auto n = ParseInt<long>(text.substr(7), 0, 1'000'000'000);
    if (n) return FaultSpec{FaultMode::Hangup, *n};
  } else if (text.starts_with("stall:")) {
    const auto n = ParseInt<long>(text.substr(6), 0, 1'000'000'000);
    if (n) return FaultSpec{FaultMode::Stall, *n};
  }
  return std::nullopt;
}

// "9600" keeps the default frame of 11 bits, about 1.15 ms per byte, while "9600:10" sets 10. A
// trailing colon leaves an empty frame field, which is refused. The lower limit of 1 keeps the
// baud rate usable as a divisor.
std::optional<PaceSpec> ParsePace(std::string_view text) {
  PaceSpec pace;
  const std::size_t colon = text.find(':');
  // Without a colon, find gives npos and substr(0, npos) is the whole text.
  const auto baud = ParseInt<long>(text.substr(0, colon), 1, 100'000'000);
  if (!baud) return std::nullopt;
  pace.baud = *baud;
  if (colon != std::string_view::npos) {
    const auto frame = ParseInt<int>(text.substr(colon + 1), 1, 64);
    if (!frame) return std::nullopt;
    pace.frameBits = *frame;
  }
  return pace;
}

std::optional<double> ParsePositive(std::string_view text, double hi) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Written as !(value > 0) so that NaN, which from_chars can parse, is refused as well; infinity
  // fails the upper limit.
  if (text.empty() || ec != std::errc() || ptr != end || !(value > 0) || value > hi)
    return std::nullopt;
  return value;
}

// "V" for both channels or "N=V[,N=V]" with N 1 or 2.
bool ParseVoltsPerDiv(std::string_view text, std::array<double, 2>& out) {
  // A value without '=' applies to both channels. An empty value also comes this way and is
  // refused by ParsePositive.
  if (text.find('=') == std::string_view::npos) {
    const auto v = ParsePositive(text, 1000.0);
    if (!v) return false;
    out = {*v, *v};
    return true;
  }
  // Each round takes one "N=V" item. For "1=0.05,2=0.2" the first sets out[0] to 0.05 and the
  // second out[1] to 0.2. A channel that is not named keeps its value, and a repeated one takes
  // the last. Items before a bad one have already been stored when false is returned, so the
  // caller must then discard the result.
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // The length is tested first, so that indexes 0 and 1 exist.
    if (item.size() < 3 || (item[0] != '1' && item[0] != '2') || item[1] != '=') return false;
    const auto v = ParsePositive(item.substr(2), 1000.0);
    if (!v) return false;
    out[item[0] - '1'] = *v;
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
    // Text that ends in a comma would otherwise end the loop as if it were complete.
    if (text.empty()) return false;
  }
  return true;
}

}  // namespace

// A repeated option overrides its earlier value. --help only sets a flag and parsing goes on, so a
// bad argument after it still makes the call fail.
std::optional<SimOptions> ParseSimArgs(const std::vector<std::string>& args, std::string* error) {
  SimOptions o;
  auto fail = [&](const std::string& message) -> std::optional<SimOptions> {
    if (error) *error = message;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& opt = args[i];
    if (opt == "--help" || opt == "-h") {
      o.help = true;
      continue;
    }
    if (opt == "--analog") {
      o.digital = false;
      continue;
    }
    // An option that takes a value must be listed here and also have a branch below: without the
    // entry it is reported as unknown, and without the branch its value is silently dropped.
    static constexpr std::string_view WithValue[] = {
        "--link",  "--ch1",         "--ch2", "--timebase",   "--pace",
        "--fault", "--fault-count", "--log", "--write-file", "--seed",
        "--vdiv",  "--codes-per-div", "--ch1-then"};
    bool known = false;
    for (std::string_view w : WithValue) known = known || opt == w;
    if (!known) return fail("unknown option '" + opt + "'");
    if (i + 1 >= args.size()) return fail("option '" + opt + "' needs a value");
    // The next argument is taken as the value whatever it looks like, even if it begins with "--".
    const std::string& value = args[++i];
    const std::string bad = "bad value '" + value + "' for " + opt;
    if (opt == "--link") {
      if (value.empty()) return fail(bad);
      o.link = value;
    } else if (opt == "--ch1" || opt == "--ch2") {
      const auto signal = ParseSignal(value);
      if (!signal) return fail(bad);
      (opt == "--ch1" ? o.ch1 : o.ch2) = *signal;
    } else if (opt == "--ch1-then") {
      // Only the first colon separates the exchange number, since the signal has colons of its
      // own: "3:sine:1000:50" gives 3 and "sine:1000:50".
      const std::size_t colon = value.find(':');
      const auto from = ParseInt<long>(value.substr(0, colon), 1, 1'000'000'000);
      // The check for a missing colon comes first because npos + 1 wraps to 0, and substr would
      // return the whole value as the signal.
      const auto signal =
          colon == std::string::npos ? std::nullopt : ParseSignal(value.substr(colon + 1));
      if (!from || !signal) return fail(bad + " (N:SIGNAL)");
      o.ch1ThenFrom = *from;
      o.ch1Then = *signal;
    } else if (opt == "--timebase") {
      const auto code = ParseInt<int>(value, 0, 255);
      if (!code) return fail(bad + " (0..255)");
      o.timebase = static_cast<std::uint8_t>(*code);
    } else if (opt == "--pace") {
      const auto pace = ParsePace(value);
      if (!pace) return fail(bad + " (BAUD[:FRAME])");
      o.pace = *pace;
    } else if (opt == "--fault") {
      const auto fault = ParseFault(value);
      if (!fault) return fail(bad);
      o.fault = *fault;
    } else if (opt == "--fault-count") {
      // Zero is allowed and makes no exchange faulty, which differs from leaving the option out,
      // where all of them are.
      const auto count = ParseInt<long>(value, 0, 1'000'000'000);
      if (!count) return fail(bad);
      o.faultCount = *count;
    } else if (opt == "--log") {
      if (value.empty()) return fail(bad);
      o.logPath = value;
    } else if (opt == "--write-file") {
      if (value.empty()) return fail(bad);
      o.writeFile = value;
    } else if (opt == "--seed") {
      const auto seed = ParseInt<std::uint64_t>(value, 0, UINT64_MAX);
      if (!seed) return fail(bad);
      o.seed = *seed;
    } else if (opt == "--vdiv") {
      // The array is filled in place, so a later --vdiv that names one channel keeps the other's
      // earlier setting.
      if (!ParseVoltsPerDiv(value, o.voltsPerDiv)) return fail(bad + " (V or N=V[,N=V])");
    } else if (opt == "--codes-per-div") {
      const auto codes = ParsePositive(value, 1000.0);
      if (!codes) return fail(bad);
      o.codesPerDiv = *codes;
    }
  }
  return o;
}

// The result depends only on the arguments, so SimDevice can produce any record without having
// produced those before it. Any channel number other than 1 selects channel 2.
SampleRecord ChannelSamples(const SimOptions& options, int channel, std::uint64_t record) {
  const bool first = channel == 1;
  // Doubling the seed leaves the lowest bit for the channel: seed 1 gives stream 2 for channel 1
  // and stream 3 for channel 2. Unsigned arithmetic wraps for large seeds.
  std::uint64_t stream = options.seed * 2 + (first ? 0 : 1);
  // The first record keeps the stream of the seed itself; later ones mix the
  // record's number in.
  if (record > 0) stream = SimRandom(stream ^ (record * 0xD1B54A32D192ED03ull)).Next();
  // With 25 codes per division and 0.05 V per division there are 500 codes per volt, so an
  // amplitude of 0.1 V becomes 50 sample units.
  const double codesPerVolt = options.codesPerDiv / options.voltsPerDiv[first ? 0 : 1];
  // Records count from 0 but exchanges from 1: with "3:SIGNAL" the change comes at record 2, where
  // 2 + 1 >= 3. The test for ch1Then comes first because ch1ThenFrom is 0 while none is set.
  const bool then = first && options.ch1Then && record + 1 >= std::uint64_t(options.ch1ThenFrom);
  return GenerateSamples(InCodes(then ? *options.ch1Then : first ? options.ch1 : options.ch2, codesPerVolt),
                         options.timebase, stream);
}

const char* SimUsage() {
  // In a raw string the line breaks and indentation are printed as they stand. The defaults and
  // ranges quoted in the text are written by hand and must be changed together with SimOptions and
  // the parsers.
  return R"(usage: scope-sim [options]
A simulated Hameg HM407 on a pseudo-terminal. Prints "PTY <slave path>" and
serves until SIGTERM or SIGINT.
  --link PATH          also make symlink PATH to the pty slave (removed on exit)
  --ch1 SIGNAL         channel 1 signal (default sine:1000:50)
  --ch2 SIGNAL         channel 2 signal (default square:250:40)
  --ch1-then N:SIGNAL  channel 1 sends SIGNAL from exchange N on (1: the first)
      SIGNAL = sine:FREQ[:AMP[:OFFSET]] | square:FREQ[:AMP[:OFFSET]]
             | triangle:FREQ[:AMP[:OFFSET]] | noise[:AMP[:OFFSET]]
             | twotone:F1:F2[:AMP[:OFFSET]] | const:VALUE
      FREQ in Hz, AMP peak in sample units (0..255, default 100), OFFSET added
      to 128 (-255..255, default 0); the result is clipped to 0..255.
      Options after the signal: ,hN=DBC (sine: harmonic N = 2..10 at DBC dB
      relative to the fundamental) and ,noise=RMS (Gaussian, sample units),
      e.g. sine:1000:100,h2=-40,h3=-50,noise=0.3
      AMP, OFFSET and RMS in volts at the input instead: a number followed
      by V, mV or uV (sine:1000:0.1V,noise=2mV), turned into sample units by
      the channel's --vdiv and --codes-per-div
  --vdiv V | N=V[,N=V] volts per division of both channels or of channel N
                       (1 or 2), e.g. 1=0.05,2=0.2 (default 1)
  --codes-per-div C    sample codes per division (default 25)
  --timebase CODE      status byte 3, 0..255 (default 13 = 1 ms/div); its low
                       five bits set the sample spacing T/200
  --analog             clear the digital-mode bit 0x10 of status byte 5
  --pace BAUD[:FRAME]  every byte in either direction takes FRAME/BAUD seconds
                       (FRAME default 11)
  --fault MODE         silent | nolf | wake2 | wakelong | cut:N | nostatus
                       | garbage | hangup:N | stall:N
      silent: no answers at all; nolf: the wake-up answer's 3rd byte is not LF;
      wake2: a 2-byte wake-up answer ending in LF, then silence until the next
      wake-up; wakelong: the wake-up answer is followed by 3 more bytes;
      cut:N: waveform answers end after N samples; nostatus: no status answer;
      garbage: random sample bytes; hangup:N: the pty is closed after N answer
      bytes of the exchange, and the simulator ends; stall:N: silence after N
      answer bytes of the exchange until the next wake-up
  --fault-count K      only the first K exchanges (each begins with a wake-up)
                       are faulty
  --log FILE           append every received byte to FILE
  --write-file PATH    write a 2049-byte waveform file (timebase code, then the
                       channel 1 samples) and exit
  --seed N             seed for noise and garbage (default 1); the noise differs
                       from record to record, the same seed repeats the run
)";
}

}  // namespace kalvaro::sim
