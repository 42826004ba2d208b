// The serial port's failures as the window shows them, one table of
// operation x system error x language: with the original texts the
// port's own messages as they always were, in English and Deutsch what
// failed, on which device, the system's reason and what to check.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "app/texts.h"
#include "scope/com_port_error.h"
#include "scope/protocol.h"

namespace kalvaro {
namespace {

// Checks the exact wording of serial port failures in three text settings: original, English and
// German. Each test hands a callable to InEach, which selects one language after the other, calls
// it anew under each and returns the three strings for comparison with a whole expected array. The
// selected language is state outside the fixture, so a message has to be built inside the
// callable, after the switch, and TearDown puts the original texts back for whatever test runs
// next.
class SerialMessagesTest : public ::testing::Test {
 protected:
  // InEach leaves the last language of its list selected. Restoring it here rather than at the end
  // of a test also covers a test that stops early.
  void TearDown() override { UseTexts(TextLanguage::Original); }

  // The message in each language: original texts, English, Deutsch.
  template <typename Show>
  static std::array<std::string, 3> InEach(Show show) {
    // The size must match AllTextLanguages, because the loop below takes its bound from that list
    // and writes shown[i].
    std::array<std::string, 3> shown;
    // Index i is also the column of the expected arrays, so the list has to keep the order
    // original, English, German.
    for (std::size_t i = 0; i < AllTextLanguages.size(); ++i) {
      // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
      // return the array. After a failed switch the loop goes on with the texts then in force.
      EXPECT_TRUE(UseTexts(AllTextLanguages[i]));
      // toStdString gives UTF-8, so the umlauts and German quotation marks in the expected
      // literals must be UTF-8 as well.
      shown[i] = show().toStdString();
    }
    return shown;
  }
};

TEST_F(SerialMessagesTest, EachFailureInEachLanguage) {
  using Op = SerialOperation;
  // The question that ends the English text of every purge, write and read row. It is a
  // std::string because two plain literals cannot be joined with +.
  const std::string Connected = "Is the oscilloscope connected and switched on?";
  const std::string Angeschlossen = "Ist das Oszilloskop angeschlossen und eingeschaltet?";
  const std::string CheckName = "Check the port name in \"Setup\" > \"Port\".";
  // Ends only the German ENOENT row. The row for a port that is not open leaves out "der
  // Schnittstelle" and therefore spells its sentence out.
  const std::string NamePruefen =
      "Bitte den Namen der Schnittstelle unter „Einrichtung“ > „Schnittstelle“ prüfen.";
  struct Row {
    // Operation, device, errno and an optional detail. A detail takes the place of the system's
    // reason: the EINVAL row shows the stop bits sentence, not "Invalid argument".
    SerialFailure failure;
    std::array<std::string, 3> shown;  // original texts, English, Deutsch
  };
  // For a failed open the advice depends on the errno: ENOENT asks for the name, EACCES for the
  // group, EBUSY for another program, ENOTTY says it is no serial port. The numbers in the
  // original texts are Linux errno values, such as 2 for ENOENT and 71 for EPROTO, and the English
  // reasons are the C library's, so the table holds only where both agree.
  const Row rows[] = {
      {{Op::Open, "/dev/ttyS9", ENOENT, {}},
       {"Unable to open com port (win error code: 2): /dev/ttyS9: No such file or directory",
        "Cannot open /dev/ttyS9: No such file or directory. " + CheckName,
        "/dev/ttyS9 lässt sich nicht öffnen: Datei oder Verzeichnis nicht gefunden. " +
            NamePruefen}},
      {{Op::Open, "/dev/ttyUSB0", EACCES, {}},
       {"Unable to open com port (win error code: 13): /dev/ttyUSB0: Permission denied",
        "Cannot open /dev/ttyUSB0: Permission denied. Is your user a member of the group "
        "\"dialout\"? (sudo adduser $USER dialout, then log in again)",
        "/dev/ttyUSB0 lässt sich nicht öffnen: Keine Berechtigung. Ist Ihr Benutzer Mitglied der "
        "Gruppe „dialout“? (sudo adduser $USER dialout, danach neu anmelden)"}},
      {{Op::Open, "/dev/ttyUSB0", EBUSY, {}},
       {"Unable to open com port (win error code: 16): /dev/ttyUSB0: Device or resource busy",
        "Cannot open /dev/ttyUSB0: Device or resource busy. Is another program using the port?",
        "/dev/ttyUSB0 lässt sich nicht öffnen: Das Gerät oder die Ressource ist belegt. Benutzt "
        "ein anderes Programm die Schnittstelle?"}},
      {{Op::Open, "/home/u/notes.txt", ENOTTY, {}},
       {"Unable to open com port (win error code: 25): /home/u/notes.txt: Inappropriate ioctl "
        "for device",
        "Cannot open /home/u/notes.txt: Inappropriate ioctl for device. It is not a serial port; "
        "check the port name in \"Setup\" > \"Port\".",
        "/home/u/notes.txt lässt sich nicht öffnen: Unpassender IOCTL (I/O-Control) für das "
        "Gerät. Das ist keine serielle Schnittstelle; bitte den Namen unter „Einrichtung“ > "
        "„Schnittstelle“ prüfen."}},
      {{Op::Configure, "/dev/ttyS0", EINVAL, "1.5 stop bits are not available on this system"},
       {"SetCommState function failed (win error code: 22): /dev/ttyS0: 1.5 stop bits are not "
        "available on this system",
        "Cannot set up the line on /dev/ttyS0: 1.5 stop bits are not available on this system. "
        "Check the settings in \"Setup\" > \"Port\".",
        "Die Leitung an /dev/ttyS0 lässt sich nicht einstellen: 1,5 Stoppbits sind auf diesem "
        "System nicht verfügbar. Bitte die Einstellungen unter „Einrichtung“ > „Schnittstelle“ "
        "prüfen."}},
      {{Op::Purge, "/dev/pts/0", EIO, {}},
       {"PurgeComm function failed (win error code: 5): /dev/pts/0: Input/output error",
        "Cannot clear the buffers of /dev/pts/0: Input/output error. " + Connected,
        "Die Puffer von /dev/pts/0 lassen sich nicht leeren: Eingabe-/Ausgabefehler. " +
            Angeschlossen}},
      {{Op::Write, "/dev/ttyUSB0", ENXIO, {}},
       {"WriteFile function failed (win error code: 6): /dev/ttyUSB0: No such device or address",
        "Cannot write to /dev/ttyUSB0: No such device or address. " + Connected,
        "Schreiben auf /dev/ttyUSB0 nicht möglich: Kein solches Gerät oder keine solche "
        "Adresse. " +
            Angeschlossen}},
      {{Op::Read, "/dev/ttyUSB0", EIO, {}},
       {"ReadFile function failed (win error code: 5): /dev/ttyUSB0: Input/output error",
        "Cannot read from /dev/ttyUSB0: Input/output error. " + Connected,
        "Lesen von /dev/ttyUSB0 nicht möglich: Eingabe-/Ausgabefehler. " + Angeschlossen}},
      // An error the table of reasons does not know keeps the C library's words.
      {{Op::Read, "/dev/ttyUSB0", EPROTO, {}},
       {"ReadFile function failed (win error code: 71): /dev/ttyUSB0: Protocol error",
        "Cannot read from /dev/ttyUSB0: Protocol error. " + Connected,
        "Lesen von /dev/ttyUSB0 nicht möglich: Protocol error. " + Angeschlossen}},
      // A device name cannot start a line of its own in the new texts.
      {{Op::Read, "/dev/tty\nUSB0", EIO, {}},
       {"ReadFile function failed (win error code: 5): /dev/tty\nUSB0: Input/output error",
        "Cannot read from /dev/tty\\nUSB0: Input/output error. " + Connected,
        "Lesen von /dev/tty\\nUSB0 nicht möglich: Eingabe-/Ausgabefehler. " + Angeschlossen}},
      {{Op::NotOpen, {}, 0, {}},
       {"Com port is not open", "The serial port is not open. " + CheckName,
        "Die serielle Schnittstelle ist nicht geöffnet. Bitte den Namen unter „Einrichtung“ > "
        "„Schnittstelle“ prüfen."}},
  };
  for (const Row& row : rows) {
    // The error is built straight from the row, so no port or device is needed to run the table.
    const EComPort error(row.failure);
    // Names the failing row in the output, for this pass of the loop only.
    SCOPED_TRACE(error.what());
    // Both the finished text and its parts are passed on. what() is the same in all three calls;
    // the English and German sentences are put together from the operation, device and reason in
    // Failure().
    EXPECT_EQ(InEach([&] { return SerialErrorMessage(error.what(), error.Failure()); }), row.shown);
  }
  // A message that carries no failure of the port is translated as before.
  EXPECT_EQ(InEach([] { return SerialErrorMessage("Com port is not open", std::nullopt); }),
            (std::array<std::string, 3>{"Com port is not open", "Com port is not open",
                                        "COM-Schnittstelle ist nicht geöffnet"}));
}

// A default WakeUpAnswer stands for silence and gives "No answer", while received bytes give
// "Wrong answer". The original text is the same for both and names neither device nor baud rate.
TEST_F(SerialMessagesTest, SilenceAndAWrongAnswer) {
  WakeUpAnswer none;
  EXPECT_EQ(InEach([&] { return NoAnswerMessage("/dev/ttyUSB0", 115200, none); }),
            (std::array<std::string, 3>{
                "Oszilloskop reagiert nicht",
                "No answer from the oscilloscope on /dev/ttyUSB0 at 115200 baud. Is it switched "
                "on and in the digital storage mode? Check the cable and the baud rate (\"Setup\" "
                "> \"Port\").",
                "Keine Antwort vom Oszilloskop an /dev/ttyUSB0 mit 115200 Baud. Ist es "
                "eingeschaltet und im Digitalspeicherbetrieb (Digitalmode)? Bitte Kabel und "
                "Baudrate prüfen („Einrichtung“ > „Schnittstelle“)."}));
  // The bytes 30 0A 0D contain an LF, but the last one is CR. The answer still counts as wrong, so
  // the LF must come last and not merely occur.
  const WakeUpAnswer wrong{{'0', '\n', '\r'}, 3};
  EXPECT_EQ(InEach([&] { return NoAnswerMessage("/dev/ttyS0", 9600, wrong); }),
            (std::array<std::string, 3>{
                "Oszilloskop reagiert nicht",
                "Wrong answer from the oscilloscope on /dev/ttyS0 at 9600 baud: it answered the "
                "wake-up with the bytes 30 0A 0D, which do not end in LF (0A). Check the baud "
                "rate and the other line settings (\"Setup\" > \"Port\").",
                "Falsche Antwort vom Oszilloskop an /dev/ttyS0 mit 9600 Baud: Auf das Wecken "
                "kamen die Bytes 30 0A 0D, die nicht auf LF (0A) enden. Bitte die Baudrate und "
                "die übrigen Leitungseinstellungen prüfen („Einrichtung“ > „Schnittstelle“)."}));
}

}  // namespace
}  // namespace kalvaro
