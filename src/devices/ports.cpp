/*
 * Opens a serial port from its row in table `modem`. The row stores each setting as an ordinal,
 * the converters here map ordinals to Qt serial settings, and Open_port reads the row, converts it
 * and reopens the port. An ordinal outside its list gives no value, and Open_port then refuses.
 */
#include "devices/ports.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "devices/serialport.h"
#include "services/columns.h"
#include "services/dbconnection.h"

std::optional<qint32> baudRateFromOrdinal(int ordinal)
{
    // The ordinal indexes the list: 5 gives 9600 and 9 gives 115200, while -1 or 13 give none.
    static const qint32 rates[] = {300, 600, 1200, 2400, 4800, 9600, 19200,
                                   38400, 57600, 115200, 230400, 460800, 921600};
    if (ordinal < 0 || ordinal >= int(std::size(rates)))
        return std::nullopt;
    return rates[ordinal];
}

std::optional<QSerialPort::DataBits> dataBitsFromOrdinal(int ordinal)
{
    // Ordinal 0 is eight data bits, counting down to five at ordinal 3.
    static const QSerialPort::DataBits bits[] = {QSerialPort::Data8, QSerialPort::Data7,
                                                 QSerialPort::Data6, QSerialPort::Data5};
    if (ordinal < 0 || ordinal >= int(std::size(bits)))
        return std::nullopt;
    return bits[ordinal];
}

std::optional<QSerialPort::StopBits> stopBitsFromOrdinal(int ordinal)
{
    // Only ordinals 0 and 1 are known; one-and-a-half stop bits has no ordinal.
    if (ordinal == 0)
        return QSerialPort::OneStop;
    if (ordinal == 1)
        return QSerialPort::TwoStop;
    return std::nullopt;
}

std::optional<QSerialPort::Parity> parityFromOrdinal(int ordinal)
{
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    if (ordinal < 0 || ordinal >= int(std::size(parities)))
        return std::nullopt;
    return parities[ordinal];
}

std::optional<QSerialPort::FlowControl> flowControlFromOrdinal(int ordinal)
{
    static const QSerialPort::FlowControl flows[] = {QSerialPort::NoFlowControl, QSerialPort::SoftwareControl,
                                                     QSerialPort::HardwareControl};
    if (ordinal < 0 || ordinal >= int(std::size(flows)))
        return std::nullopt;
    return flows[ordinal];
}

bool Open_port(DbConnection &db, SerialPort &port, const QString &rowName)
{
    try {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM modem WHERE name = ?"), {rowName});
        // Exactly one row must match, so a missing or duplicated name refuses.
        if (q.size() != 1 || !q.next())
            return false;
        const QSqlRecord row = q.record();
        const auto baud = baudRateFromOrdinal(readInt(row.value(QStringLiteral("baudrate"))));
        const auto dataBits = dataBitsFromOrdinal(readInt(row.value(QStringLiteral("databits"))));
        const auto stopBits = stopBitsFromOrdinal(readInt(row.value(QStringLiteral("stopbits"))));
        const auto parity = parityFromOrdinal(readInt(row.value(QStringLiteral("parity"))));
        const auto flow = flowControlFromOrdinal(readInt(row.value(QStringLiteral("flowcontrol"))));
        const QString device = readText(row.value(QStringLiteral("device")));
        const bool lines = readInt(row.value(QStringLiteral("rtsdts"))) == 1;
        // A setting the row cannot name refuses the opening rather than guess.
        if (!baud || !dataBits || !stopBits || !parity || !flow)
            return false;

        // The port is closed before it is set up, and its device is set before it is reopened.
        port.close();
        port.setBaudRate(*baud);
        port.setDataBits(*dataBits);
        port.setStopBits(*stopBits);
        port.setParity(*parity);
        port.setFlowControl(*flow);
        port.setDevice(device);
        port.open();
        // Any rtsdts other than 1 drops DTR and RTS once the port is open.
        if (!lines)
            port.setDtrRts(false);
        // Purging right after opening discards whatever was pending before use.
        port.purge();
        return true;
    } catch (...) {
        return false;
    }
}
