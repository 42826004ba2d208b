#include "scope/serial_port_link.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "scope/com_port_error.h"
#include "scope/port_device.h"

namespace kalvaro {
namespace {

// QSerialPort reports system failures by the text of errno only; find the
// number back. Its own refusals (a port locked by another program) carry no
// errno and get the nearest one.
int SystemErrorCode(const QSerialPort& port) {
  const QString text = port.errorString();
  for (int code = 1; code < 200; ++code) {
    if (text == QString::fromLocal8Bit(std::strerror(code))) return code;
  }
  switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
      return ENOENT;
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
      return EBUSY;
    case QSerialPort::UnsupportedOperationError:
      return EINVAL;
    case QSerialPort::TimeoutError:
      return ETIMEDOUT;
    default:
      return EIO;
  }
}

[[noreturn]] void Refuse(const PortSettings& settings, std::string_view why) {
  throw EComPort(SerialFailure{SerialOperation::Configure, DevicePath(settings.Port), EINVAL,
                               std::string(why)});
}

// Why a read failed. A line that hangs up ends in end-of-file, which sets no
// errno, so QSerialPort reports whatever errno an earlier call left (often
// ENOTTY from an ioctl); the line itself says what happened.
int ReadFailureCode(const QSerialPort& port) {
  const int fd = static_cast<int>(port.handle());
  pollfd line{fd, POLLIN, 0};
  if (fd >= 0 && ::poll(&line, 1, 0) == 1) {
    if ((line.revents & POLLNVAL) != 0) return EBADF;
    if ((line.revents & (POLLHUP | POLLERR)) != 0) {
      char byte = 0;
      if (::read(fd, &byte, 1) < 0 && errno != EAGAIN) return errno;
      return EIO;  // hung up: the data that was due will never come
    }
  }
  return SystemErrorCode(port);
}

std::optional<QSerialPort::FlowControl> QtFlowControl(const TComFlowControl& f) {
  const bool rtsLevel =
      f.ControlRTS == TRTSFlowControl::rtsDisable || f.ControlRTS == TRTSFlowControl::rtsEnable;
  if (f.ControlRTS == TRTSFlowControl::rtsHandshake && f.OutCTSFlow && !f.XonXoffIn &&
      !f.XonXoffOut) {
    return QSerialPort::HardwareControl;
  }
  if (rtsLevel && !f.OutCTSFlow && f.XonXoffIn == f.XonXoffOut) {
    return f.XonXoffIn ? QSerialPort::SoftwareControl : QSerialPort::NoFlowControl;
  }
  return std::nullopt;
}

QSerialPort::DataBits QtDataBits(TDataBits bits) {
  return static_cast<QSerialPort::DataBits>(DataBitCount(bits));
}

QSerialPort::StopBits QtStopBits(TStopBits bits) {
  return bits == TStopBits::sbOneStopBit ? QSerialPort::OneStop : QSerialPort::TwoStop;
}

QSerialPort::Parity QtParity(TParityBits bits) {
  switch (bits) {
    case TParityBits::prOdd:
      return QSerialPort::OddParity;
    case TParityBits::prEven:
      return QSerialPort::EvenParity;
    case TParityBits::prMark:
      return QSerialPort::MarkParity;
    case TParityBits::prSpace:
      return QSerialPort::SpaceParity;
    case TParityBits::prNone:
      break;
  }
  return QSerialPort::NoParity;
}

}  // namespace

void CheckLineSupported(const PortSettings& settings) {
  if (settings.StopBits == TStopBits::sbOne5StopBits) {
    Refuse(settings, "1.5 stop bits are not available on this system");
  }
  if (!QtFlowControl(settings.FlowControl)) {
    Refuse(settings, "this combination of flow control fields is not available on this system");
  }
  if (LineSpeed(settings) < 1) Refuse(settings, "the line speed must be at least 1 bit per second");
}

SerialPortLink::~SerialPortLink() {
  ClosePort();
}

void SerialPortLink::OpenPort(const PortSettings& settings) {
  if (port_.isOpen()) return;
  CheckLineSupported(settings);
  const std::string device = DevicePath(settings.Port);
  port_.setPortName(QString::fromLocal8Bit(device.c_str()));
  if (!port_.open(QIODevice::ReadWrite)) {
    const int code = SystemErrorCode(port_);
    port_.clearError();
    throw EComPort(SerialFailure{SerialOperation::Open, device, code, {}});
  }
  device_ = device;
  try {
    Configure(settings);
  } catch (...) {
    port_.close();
    port_.clearError();
    device_.clear();
    throw;
  }
}

void SerialPortLink::ClosePort() {
  if (!port_.isOpen()) return;
  // Dropping what is still queued keeps close() from waiting for a line that
  // a handshake holds back. Only then: on a pseudo-terminal the drop would
  // also take what has been sent but not yet read at the other end.
  int queued = 0;
  if (port_.bytesToWrite() > 0 ||
      ::ioctl(static_cast<int>(port_.handle()), TIOCOUTQ, &queued) != 0 || queued > 0) {
    port_.clear(QSerialPort::AllDirections);
  }
  port_.close();
  port_.clearError();
  device_.clear();
}

bool SerialPortLink::IsOpen() const {
  return port_.isOpen();
}

void SerialPortLink::ApplySettings(const PortSettings& settings) {
  // A refused setting must leave the line as it was; on a closed port too,
  // since no later opening could take it.
  CheckLineSupported(settings);
  if (!port_.isOpen()) return;
  if (DevicePath(settings.Port) != device_) {
    ClosePort();
    OpenPort(settings);
    return;
  }
  Configure(settings);
}

void SerialPortLink::Configure(const PortSettings& settings) {
  const auto flow = *QtFlowControl(settings.FlowControl);
  if (!port_.setBaudRate(LineSpeed(settings)) ||
      !port_.setDataBits(QtDataBits(settings.DataBits)) ||
      !port_.setStopBits(QtStopBits(settings.StopBits)) ||
      !port_.setParity(QtParity(settings.Parity.Bits)) || !port_.setFlowControl(flow)) {
    Fail(SerialOperation::Configure);
  }
  line_ = settings;
  // With the RTS handshake the driver owns RTS; otherwise hold it at its level.
  if (flow != QSerialPort::HardwareControl) {
    SetModemLine(
        port_.setRequestToSend(settings.FlowControl.ControlRTS == TRTSFlowControl::rtsEnable));
  }
  SetModemLine(port_.setDataTerminalReady(FixedSettings.ControlDTR != TDTRFlowControl::dtrDisable));
  port_.setReadBufferSize(FixedSettings.InputSize);
}

void SerialPortLink::SetModemLine(bool ok) {
  if (ok) return;
  // A pseudo-terminal has no modem lines; that alone must not make it unusable.
  if (SystemErrorCode(port_) == ENOTTY) {
    port_.clearError();
    return;
  }
  Fail(SerialOperation::Configure);
}

void SerialPortLink::RequireOpen() const {
  if (!port_.isOpen()) throw EComPort(SerialFailure{SerialOperation::NotOpen, {}, 0, {}});
}

void SerialPortLink::Fail(SerialOperation operation) {
  Fail(operation, SystemErrorCode(port_));
}

void SerialPortLink::Fail(SerialOperation operation, int code) {
  port_.clearError();
  throw EComPort(SerialFailure{operation, device_, code, {}});
}

void SerialPortLink::PurgeBuffers() {
  RequireOpen();
  if (!port_.clear(QSerialPort::AllDirections)) Fail(SerialOperation::Purge);
}

std::size_t SerialPortLink::SendText(std::span<const std::uint8_t> bytes) {
  RequireOpen();
  if (bytes.empty()) return 0;
  const QDeadlineTimer deadline(WriteTimeoutMs(bytes.size(), line_));
  const auto size = static_cast<qint64>(bytes.size());
  if (port_.write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
    Fail(SerialOperation::Write);
  }
  while (port_.bytesToWrite() > 0) {
    if (watch_ && !watch_(static_cast<std::size_t>(size - port_.bytesToWrite()))) break;
    const qint64 left = deadline.remainingTime();
    if (left <= 0) break;
    if (!port_.waitForBytesWritten(WaitMs(left))) {
      if (port_.error() != QSerialPort::TimeoutError && port_.error() != QSerialPort::NoError) {
        Fail(SerialOperation::Write);
      }
      port_.clearError();
    }
  }
  return static_cast<std::size_t>(size - std::min(size, port_.bytesToWrite()));
}

std::size_t SerialPortLink::ReceiveBytes(std::span<std::uint8_t> destination) {
  RequireOpen();
  const QDeadlineTimer deadline(ReadTimeoutMs(destination.size(), line_));
  std::size_t got = 0;
  for (;;) {
    const qint64 read = port_.read(reinterpret_cast<char*>(destination.data() + got),
                                   static_cast<qint64>(destination.size() - got));
    if (read < 0) Fail(SerialOperation::Read, ReadFailureCode(port_));
    got += static_cast<std::size_t>(read);
    if (got == destination.size()) return got;
    if (watch_ && !watch_(got)) return got;
    const qint64 left = deadline.remainingTime();
    if (left <= 0) return got;
    if (!port_.waitForReadyRead(WaitMs(left))) {
      if (port_.error() != QSerialPort::TimeoutError && port_.error() != QSerialPort::NoError) {
        Fail(SerialOperation::Read, ReadFailureCode(port_));
      }
      port_.clearError();
    }
  }
}

int SerialPortLink::WaitMs(qint64 left) const {
  return static_cast<int>(watch_ ? std::min<qint64>(left, WatchIntervalMs) : left);
}

void SerialPortLink::Drain(int maxMs) {
  if (!port_.isOpen()) return;
  const QDeadlineTimer deadline(maxMs);
  while (port_.bytesToWrite() > 0 && !deadline.hasExpired()) port_.waitForBytesWritten(5);
  const int fd = static_cast<int>(port_.handle());
  int queued = 0;
  while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && !deadline.hasExpired()) {
    QThread::msleep(2);
  }
}

}  // namespace kalvaro
