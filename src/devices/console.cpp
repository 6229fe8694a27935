#include "devices/console.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "devices/ports.h"
#include "devices/serialport.h"
#include "services/dialogs.h"

SerialConsole::SerialConsole(DbConnection &db, const std::array<SerialPort *, 3> &ports, QComboBox *chooser,
                             QLineEdit *command, QListWidget *history, QObject *parent)
    : QObject(parent)
    , db_(db)
    , ports_(ports)
    , chooser_(chooser)
    , command_(command)
    , history_(history)
{
    setObjectName(QStringLiteral("serialConsole"));
}

void SerialConsole::send()
{
    const int index = chooser_->currentIndex();
    if (index < 0 || index >= int(kConsoleItems.size()))
        return;
    const ConsoleItem &item = kConsoleItems[size_t(index)];
    SerialPort &port = *ports_[size_t(index)];
    if (!port.isOpen()) {
        if (!dialogs::confirm(QStringLiteral("Порт закрыт\rХотите открыть порт?")))
            return;
        const bool opened = Open_port(db_, port, QString::fromLatin1(item.rowName));
        dialogs::inform(opened ? QStringLiteral("Порт отурыт") : QStringLiteral("Не удалось отткрыть порт"));
        return;
    }
    const QString text = command_->text();
    port.sendText(text);
    history_->addItem(QString::fromUtf8(item.prefix) + text);
}

void SerialConsole::recall()
{
    QListWidgetItem *line = history_->currentItem();
    if (!line || !line->isSelected())
        return;
    command_->setText(line->text());
}
