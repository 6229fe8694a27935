#pragma once

#include <QObject>
#include <QString>

#include <array>

class DbConnection;
class SerialPort;

// The chooser's items of the manual serial console, in their order: the
// `modem` row that opens the port and the prefix of its history lines.
struct ConsoleItem {
    const char *rowName;
    const char *prefix;
};
inline const std::array<ConsoleItem, 3> kConsoleItems{{
    {"corzina", "Корзина: "},
    {"bkt", "ВКТ: "},
    {"qvor", "ВСЕ: "},
}};

// The manual console of the page "Админ": sends the typed text to the chosen
// port as it stands; every text sent becomes a history line.
class SerialConsole : public QObject
{
    Q_OBJECT
public:
    // `ports` in the chooser's order: rack, VKT-7, VSE.
    SerialConsole(DbConnection &db, const std::array<SerialPort *, 3> &ports, QObject *parent = nullptr);

    // Sends `text` to the port of chooser entry `index` (none for an index
    // out of the list); on a closed port offers to open it instead.
    void send(int index, const QString &text);

Q_SIGNALS:
    // A text went out: the history line, the port's prefix and the text.
    void sent(const QString &historyLine);

private:
    DbConnection &db_;
    std::array<SerialPort *, 3> ports_;
};
