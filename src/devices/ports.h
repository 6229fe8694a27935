#pragma once

#include <QSerialPort>
#include <QString>

#include <optional>

class DbConnection;
class SerialPort;

// The port settings of a row of table `modem`, each stored as the ordinal of
// the setting: baud rate 0..12 (300 .. 921600), data bits 0..3 (8 .. 5), stop
// bits 0..1 (one, two), parity 0..4 (none, odd, even, mark, space), flow
// control 0..2 (none, XON/XOFF, hardware). An ordinal outside its range gives
// no setting.
std::optional<qint32> baudRateFromOrdinal(int ordinal);
std::optional<QSerialPort::DataBits> dataBitsFromOrdinal(int ordinal);
std::optional<QSerialPort::StopBits> stopBitsFromOrdinal(int ordinal);
std::optional<QSerialPort::Parity> parityFromOrdinal(int ordinal);
std::optional<QSerialPort::FlowControl> flowControlFromOrdinal(int ordinal);

// Opens `port` with the settings of the `modem` row named `rowName`. True
// only when exactly one row matched, its settings are valid and the device
// opened. With no such row, several, or an invalid setting the port is left
// as it was; a device that does not open leaves the port closed. Never
// throws, never logs.
bool Open_port(DbConnection &db, SerialPort &port, const QString &rowName);
