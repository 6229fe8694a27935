#include "devices/serialport.h"

#include <QTimer>

#include "services/dialogs.h"

SerialPort::SerialPort(const QString &name, QObject *parent)
    : QObject(parent)
    , port_(new QSerialPort(this))
{
    setObjectName(name);
    connect(port_, &QSerialPort::readyRead, this, &SerialPort::dispatchReceive);
}

SerialPort::~SerialPort()
{
    handler_ = nullptr;
    if (port_->isOpen())
        port_->close();
}

void SerialPort::open()
{
    if (port_->isOpen())
        port_->close();
    port_->setPortName(device_);
    // Open plainly first, then apply each setting, so that a line which cannot
    // take one of the optional settings still opens.
    port_->setBaudRate(QSerialPort::Baud9600);
    port_->setDataBits(QSerialPort::Data8);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setParity(QSerialPort::NoParity);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite))
        throw SerialError(QStringLiteral("%1: %2").arg(device_, port_->errorString()).toStdString());

    auto refuse = [this](const char *what) {
        const QString text = QStringLiteral("%1: %2: %3").arg(device_, QLatin1String(what), port_->errorString());
        port_->close();
        throw SerialError(text.toStdString());
    };
    if (!port_->setBaudRate(baud_))
        refuse("baud rate");
    if (!port_->setDataBits(dataBits_))
        refuse("data bits");
    if (!port_->setStopBits(stopBits_))
        refuse("stop bits");
    if (!port_->setParity(parity_)) {
        const bool optional = parity_ == QSerialPort::MarkParity || parity_ == QSerialPort::SpaceParity;
        if (!optional)
            refuse("parity");
    }
    if (!port_->setFlowControl(flow_))
        refuse("flow control");
    port_->clearError();
    setDtrRts(true);
}

void SerialPort::close()
{
    if (port_->isOpen())
        port_->close();
    leftover_ = 0;
}

bool SerialPort::isOpen() const
{
    return port_->isOpen();
}

void SerialPort::setDtrRts(bool on)
{
    if (!port_->isOpen())
        return;
    port_->setDataTerminalReady(on);
    if (flow_ != QSerialPort::HardwareControl)
        port_->setRequestToSend(on);
    port_->clearError();
}

void SerialPort::purge()
{
    if (!port_->isOpen())
        return;
    port_->clear(QSerialPort::AllDirections);
    // Bytes already taken from the line into the port's own buffer go too.
    port_->readAll();
}

void SerialPort::flushOut()
{
    port_->flush();
    if (port_->bytesToWrite() > 0)
        port_->waitForBytesWritten(1000);
}

void SerialPort::sendByte(quint8 byte)
{
    if (!port_->isOpen())
        return;
    port_->putChar(char(byte));
    flushOut();
}

void SerialPort::sendBuffer(const QByteArray &bytes)
{
    if (!port_->isOpen() || bytes.isEmpty())
        return;
    port_->write(bytes);
    flushOut();
}

qint64 SerialPort::sendText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    sendBuffer(bytes);
    return bytes.size();
}

void SerialPort::pullPending()
{
    // Move whatever the line holds into the port's buffer without waiting.
    if (port_->isOpen())
        port_->waitForReadyRead(0);
}

quint8 SerialPort::recvByte(int timeoutMs)
{
    if (!port_->isOpen())
        return 0;
    if (port_->bytesAvailable() == 0 && !port_->waitForReadyRead(timeoutMs))
        return 0;
    char c = 0;
    if (!port_->getChar(&c))
        return 0;
    return quint8(c);
}

qint64 SerialPort::waitingBytes()
{
    if (!port_->isOpen())
        return 0;
    pullPending();
    return port_->bytesAvailable();
}

QByteArray SerialPort::recvBuffer(qint64 count)
{
    if (!port_->isOpen() || count <= 0)
        return QByteArray();
    return port_->read(count);
}

QByteArray SerialPort::recvAll()
{
    if (!port_->isOpen())
        throw SerialError(QStringLiteral("%1: port is closed").arg(device_).toStdString());
    pullPending();
    return port_->readAll();
}

bool SerialPort::waitForData(int timeoutMs)
{
    if (!port_->isOpen())
        return false;
    return port_->waitForReadyRead(timeoutMs);
}

void SerialPort::dispatchReceive()
{
    if (!handler_ || inHandler_)
        return;
    inHandler_ = true;
    dialogs::guarded(handler_);
    inHandler_ = false;
    // Bytes taken from the line while the handler ran (it may let pending
    // events run) raise no event of their own: give them one, after this one
    // has returned. Bytes the handler leaves unread start it again only once.
    const qint64 left = port_->isOpen() ? port_->bytesAvailable() : 0;
    if (left > 0 && left != leftover_)
        QTimer::singleShot(0, this, &SerialPort::dispatchReceive);
    leftover_ = left;
}
