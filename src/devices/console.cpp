/*
 * Sends console text to the chosen port and emits its history line. When that port is closed, it
 * offers instead to open it from its `modem` row.
 */
#include "devices/console.h"

#include "devices/ports.h"
#include "devices/serialport.h"
#include "services/dialogs.h"

SerialConsole::SerialConsole(DbConnection &db, const std::array<SerialPort *, 3> &ports, QObject *parent)
    : QObject(parent)
    , db_(db)
    , ports_(ports)
{
    setObjectName(QStringLiteral("serialConsole"));
}

void SerialConsole::send(int index, const QString &text)
{
    // An index outside the list does nothing. The same index selects the port, because both arrays
    // follow the chooser's order.
    if (index < 0 || index >= int(kConsoleItems.size()))
        return;
    const ConsoleItem &item = kConsoleItems[size_t(index)];
    SerialPort &port = *ports_[size_t(index)];
    if (!port.isOpen()) {
        if (!dialogs::confirm(QStringLiteral("Порт закрыт\rХотите открыть порт?")))
            return;
        const bool opened = Open_port(db_, port, QString::fromLatin1(item.rowName));
        dialogs::inform(opened ? QStringLiteral("Порт отурыт") : QStringLiteral("Не удалось отткрыть порт"));
        // After the offer to open, the text is not sent; it has to be sent again.
        return;
    }
    port.sendText(text);
    Q_EMIT sent(QString::fromUtf8(item.prefix) + text);
}
