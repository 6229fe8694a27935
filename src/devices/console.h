#pragma once

#include <QObject>
#include <QString>

#include <array>

class DbConnection;
class QComboBox;
class QLineEdit;
class QListWidget;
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
// port as it stands and keeps a history of what was sent.
class SerialConsole : public QObject
{
    Q_OBJECT
public:
    // `ports` in the chooser's order: rack, VKT-7, VSE.
    SerialConsole(DbConnection &db, const std::array<SerialPort *, 3> &ports, QComboBox *chooser,
                  QLineEdit *command, QListWidget *history, QObject *parent = nullptr);

    // Sends the text; on a closed port offers to open it instead.
    void send();
    // Puts the selected history line, prefix included, into the edit.
    void recall();

private:
    DbConnection &db_;
    std::array<SerialPort *, 3> ports_;
    QComboBox *chooser_;
    QLineEdit *command_;
    QListWidget *history_;
};
