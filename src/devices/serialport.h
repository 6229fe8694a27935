#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <functional>
#include <stdexcept>

// A failure of a serial port: the device cannot be opened, or a read on a
// closed port.
class SerialError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One serial port of the station (SSBKT, SSVSE, SSCorzina) over QSerialPort.
// The settings are kept until the next open. All calls run on the window's
// thread; the receive event comes there too and never runs nested in itself:
// bytes that arrive while it runs (also while it lets pending events run)
// start it again once it has returned.
//
// A line that fails under an open port (hung up, or an I/O error on a read
// or a write) closes the port: from that moment the port reads as closed,
// and once the read or write that met the failure has returned it is closed
// for good and the failure event runs.
class SerialPort : public QObject
{
    Q_OBJECT
public:
    explicit SerialPort(const QString &name, QObject *parent = nullptr);
    ~SerialPort() override;

    void setDevice(const QString &device) { device_ = device; }
    QString device() const { return device_; }
    void setBaudRate(qint32 baud) { baud_ = baud; }
    qint32 baudRate() const { return baud_; }
    void setDataBits(QSerialPort::DataBits bits) { dataBits_ = bits; }
    QSerialPort::DataBits dataBits() const { return dataBits_; }
    void setStopBits(QSerialPort::StopBits bits) { stopBits_ = bits; }
    QSerialPort::StopBits stopBits() const { return stopBits_; }
    void setParity(QSerialPort::Parity parity) { parity_ = parity; }
    QSerialPort::Parity parity() const { return parity_; }
    void setFlowControl(QSerialPort::FlowControl flow) { flow_ = flow; }
    QSerialPort::FlowControl flowControl() const { return flow_; }

    // Opens the device with the settings and raises DTR and RTS. Throws
    // SerialError when the device cannot be opened or refuses a setting. A
    // line that cannot refuse DTR/RTS or mark/space parity (a pseudo-terminal)
    // still opens.
    void open();
    // Closes; a closed port stays closed.
    void close();
    bool isOpen() const;

    // Raises or lowers DTR and RTS together; a refusal is ignored.
    void setDtrRts(bool on);
    // Discards what waits in the buffers of `directions`.
    void purge(QSerialPort::Directions directions = QSerialPort::AllDirections);

    // Sends; on a closed port nothing is sent and nothing is raised.
    void sendByte(quint8 byte);
    void sendBuffer(const QByteArray &bytes);
    // Sends the text as it stands (UTF-8) and returns its length in bytes.
    qint64 sendText(const QString &text);

    // One byte, waiting at most `timeoutMs`; 0 on a time-out or a closed port.
    quint8 recvByte(int timeoutMs);
    // How many bytes wait; 0 on a closed port.
    qint64 waitingBytes();
    // Up to `count` waiting bytes; empty on a closed port.
    QByteArray recvBuffer(qint64 count);
    // Everything that waits. Throws SerialError on a closed port.
    QByteArray recvAll();
    // Waits up to `timeoutMs` for new bytes; false on a time-out or a closed port.
    bool waitForData(int timeoutMs);

    // The receive event; runs on the window's thread whenever bytes arrive.
    void setReceiveHandler(std::function<void()> handler) { handler_ = std::move(handler); }
    // The failure event; `reason` names the device and what failed.
    void setFailureHandler(std::function<void(const QString &reason)> handler)
    {
        failureHandler_ = std::move(handler);
    }

private:
    void dispatchReceive();
    void pullPending();
    void flushOut();
    void onError(QSerialPort::SerialPortError error);
    void closeFailedLine();

    QSerialPort *port_;
    QString device_;
    qint32 baud_ = 300;
    QSerialPort::DataBits dataBits_ = QSerialPort::Data8;
    QSerialPort::StopBits stopBits_ = QSerialPort::OneStop;
    QSerialPort::Parity parity_ = QSerialPort::NoParity;
    QSerialPort::FlowControl flow_ = QSerialPort::NoFlowControl;
    std::function<void()> handler_;
    std::function<void(const QString &)> failureHandler_;
    bool inHandler_ = false;
    bool failed_ = false;
    QString failure_;
    qint64 leftover_ = 0;
};
