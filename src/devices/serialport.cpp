#include "devices/serialport.h"

#include <QTimer>

#include <cerrno>
#include <cstring>
#include <poll.h>

#include "services/dialogs.h"

namespace {

// Whether the line under an open descriptor is gone: hung up, in error or
// no longer valid.
bool lineHungUp(int fd)
{
    pollfd p{fd, POLLIN | POLLOUT, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace

SerialPort::SerialPort(const QString &name, QObject *parent)
    : QObject(parent)
    , port_(new QSerialPort(this))
{
    setObjectName(name);
    connect(port_, &QSerialPort::readyRead, this, &SerialPort::dispatchReceive);
    connect(port_, &QSerialPort::errorOccurred, this, &SerialPort::onError);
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
    failed_ = false;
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
    failed_ = false;
    leftover_ = 0;
}

bool SerialPort::isOpen() const
{
    return port_->isOpen() && !failed_;
}

void SerialPort::onError(QSerialPort::SerialPortError error)
{
    if (failed_ || !port_->isOpen())
        return;
    if (error != QSerialPort::ReadError && error != QSerialPort::WriteError && error != QSerialPort::ResourceError)
        return;
    // A read that finds nothing reports an error too: only a line that is
    // gone, or a real I/O error, closes the port.
    const bool hungUp = lineHungUp(int(port_->handle()));
    const bool ioError = port_->errorString() == QString::fromLocal8Bit(std::strerror(EIO));
    if (!hungUp && !ioError)
        return;
    failed_ = true;
    failure_ = device_ + QStringLiteral(": ") + (hungUp ? QStringLiteral("обрыв линии") : QStringLiteral("ошибка ввода-вывода"));
    // QSerialPort is inside its own read or write here: it is closed once
    // that has returned. Until then the port reads as closed.
    QMetaObject::invokeMethod(this, &SerialPort::closeFailedLine, Qt::QueuedConnection);
}

void SerialPort::closeFailedLine()
{
    if (!failed_)
        return;   // opened again or closed meanwhile
    const QString reason = failure_;
    close();
    if (failureHandler_)
        failureHandler_(reason);
}

void SerialPort::setDtrRts(bool on)
{
    if (!isOpen())
        return;
    port_->setDataTerminalReady(on);
    if (flow_ != QSerialPort::HardwareControl)
        port_->setRequestToSend(on);
    port_->clearError();
}

void SerialPort::purge(QSerialPort::Directions directions)
{
    if (!isOpen())
        return;
    port_->clear(directions);
    // Bytes already taken from the line into the port's own buffer go too.
    if (directions & QSerialPort::Input)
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
    if (!isOpen())
        return;
    port_->putChar(char(byte));
    flushOut();
}

void SerialPort::sendBuffer(const QByteArray &bytes)
{
    if (!isOpen() || bytes.isEmpty())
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
    if (isOpen())
        port_->waitForReadyRead(0);
}

quint8 SerialPort::recvByte(int timeoutMs)
{
    if (!isOpen())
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
    if (!isOpen())
        return 0;
    pullPending();
    return port_->bytesAvailable();
}

QByteArray SerialPort::recvBuffer(qint64 count)
{
    if (!isOpen() || count <= 0)
        return QByteArray();
    return port_->read(count);
}

QByteArray SerialPort::recvAll()
{
    if (!isOpen())
        throw SerialError(QStringLiteral("%1: port is closed").arg(device_).toStdString());
    pullPending();
    return port_->readAll();
}

bool SerialPort::waitForData(int timeoutMs)
{
    if (!isOpen())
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
    const qint64 left = isOpen() ? port_->bytesAvailable() : 0;
    if (left > 0 && left != leftover_)
        QTimer::singleShot(0, this, &SerialPort::dispatchReceive);
    leftover_ = left;
}
