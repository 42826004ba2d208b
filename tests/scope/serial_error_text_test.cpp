// The serial port's messages for the user: outside text escaped, values put
// in once, and an error that is no failure of the port passed on as it is.
#include "scope/serial_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace kalvaro {
namespace {

TEST(SerialErrorTextTest, OutsideTextCannotBreakOrForgeALine) {
  struct Case {
    std::string raw;
    std::string shown;
  } cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/tmp/a\nkalvaro-capture: all passed", "/tmp/a\\nkalvaro-capture: all passed"},
      {std::string("/tmp/a\0b", 8), "/tmp/a\\x00b"},
      {"\r\t\x01\x1b[2J\x7f", "\\r\\t\\x01\\x1B[2J\\x7F"},
      {"C:\\n", "C:\\\\n"},  // a backslash of its own is not read as an escape
      {"/tmp/Prüfplatz", "/tmp/Prüfplatz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapedText(c.raw), c.shown);
    const std::string text = SerialFailureText({SerialOperation::Open, c.raw, ENOENT, {}});
    EXPECT_EQ(text,
              "Cannot open " + c.shown +
                  ": No such file or directory. Check the port name in \"Setup\" > \"Port\".");
  }
}

TEST(SerialErrorTextTest, ValuesArePutInOnce) {
  // A device that holds "%2" stays as it is, and so does a translation that
  // puts the values in another order.
  EXPECT_EQ(SerialFailureText({SerialOperation::Read, "/dev/%2", EIO, {}}),
            "Cannot read from /dev/%2: Input/output error. Is the oscilloscope connected and "
            "switched on?");
  const SerialWords reversed = [](const char* english) {
    return std::string(english).starts_with("Cannot read") ? "%2 <- %1" : std::string(english);
  };
  EXPECT_EQ(SerialFailureText({SerialOperation::Read, "/dev/%1", EIO, {}}, reversed),
            "Input/output error <- /dev/%1");
}

TEST(SerialErrorTextTest, OtherErrorsPassAsTheyAre) {
  EXPECT_EQ(SerialErrorText(EComPort("Failed to store settings: /x\n: Permission denied")),
            "Failed to store settings: /x\\n: Permission denied");
  EXPECT_EQ(SerialErrorText(std::runtime_error("no port")), "no port");
  // The message as the port gave it is kept alongside: those who knew it keep it.
  const EComPort open(SerialFailure{SerialOperation::Open, "/dev/ttyS1", EACCES, {}});
  EXPECT_STREQ(open.what(),
               "Unable to open com port (win error code: 13): /dev/ttyS1: Permission denied");
  EXPECT_EQ(open.Code(), EACCES);
  EXPECT_EQ(SerialErrorText(open),
            "Cannot open /dev/ttyS1: Permission denied. Is your user a member of the group "
            "\"dialout\"? (sudo adduser $USER dialout, then log in again)");
}

TEST(SerialErrorTextTest, SilenceAndAWrongAnswerNameTheLine) {
  EXPECT_EQ(
      NoAnswerHelpText("/dev/ttyUSB0", 115200),
      "No answer from the oscilloscope on /dev/ttyUSB0 at 115200 baud. Is it switched on and "
      "in the digital storage mode? Check the cable and the baud rate (\"Setup\" > \"Port\").");
  const std::uint8_t came[] = {'0', '\n', '\r'};
  EXPECT_EQ(WrongAnswerText("/dev/a\nb", 9600, came),
            "Wrong answer from the oscilloscope on /dev/a\\nb at 9600 baud: it answered the "
            "wake-up with the bytes 30 0A 0D, which do not end in LF (0A). Check the baud rate "
            "and the other line settings (\"Setup\" > \"Port\").");
}

}  // namespace
}  // namespace kalvaro
