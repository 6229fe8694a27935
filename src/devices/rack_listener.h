#pragma once

#include <QObject>
#include <QString>

class Dataset;
class DbConnection;
class Log;
class QCheckBox;
class QPlainTextEdit;
class SerialPort;

// The controls of the rack monitor the listener writes to and reads.
struct RackMonitor {
    QPlainTextEdit *lastMessage = nullptr;   // Memo3: the last message (all of them when listening)
    QPlainTextEdit *workText = nullptr;      // Memo2: the parse's working text
    QPlainTextEdit *trace = nullptr;         // Memo4: set-point and parse traces
    QCheckBox *listenAll = nullptr;          // "Слушать все"
    QCheckBox *readSetpoints = nullptr;      // "Читать уставки"
    QCheckBox *parseResults = nullptr;       // "результаты парса"
    QCheckBox *decode = nullptr;             // "Расшифровка корзины": parse trace to the log
};

// The rack on SSCorzina: collects each message up to its "}", answers a
// set-point request and writes every configured slot's channels into `main`.
class RackListener : public QObject
{
    Q_OBJECT
public:
    RackListener(SerialPort &port, DbConnection &db, Dataset &corzina, Log &log,
                 const RackMonitor &monitor, QObject *parent = nullptr);

    // How long one message may take from its first bytes to its "}". A
    // message still open then is dropped unparsed, so a rack that stops in
    // the middle of a message holds the window no longer than this.
    static constexpr int kMessageWaitMs = 3000;
    // How long bytes that hold only blanks or line ends wait for more.
    static constexpr int kBlankWaitMs = 100;

    // The port's receive event.
    void SSCorzinaRxData();
    // Sends the set-points of slot 11 to the rack.
    void setUstavki();
    // Writes every configured slot's segment of `message` into `main`.
    // Throws when a slot write fails (a field that is not a number, the
    // database); the slots written before stay written.
    void Zapis(const QString &message);
    // Writes one slot's fields into its rows of `main`; `slot` is the slot
    // number as text. A segment of the wrong length writes nothing.
    void Adding(const QString &segment, const QString &slot, int width, int count);

private:
    void traceLine(const QString &line);
    void showWork();
    bool ticked(QCheckBox *box) const;

    SerialPort &port_;
    DbConnection &db_;
    Dataset &corzina_;
    Log &log_;
    RackMonitor monitor_;
    QString work_;
    bool workShown_ = false;
};
