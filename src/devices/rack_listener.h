#pragma once

#include <QObject>
#include <QString>

class Dataset;
class DbConnection;
class Log;
class SerialPort;

// The switches of the rack monitor.
struct RackMonitorOptions {
    bool listenAll = false;       // "Слушать все": only show every message
    bool readSetpoints = false;   // "Читать уставки": trace set-point requests
    bool parseResults = false;    // "результаты парса": trace each slot's segment
    bool decode = false;          // "Расшифровка корзины": parse trace to the log
};

// The rack on SSCorzina: collects each message up to its "}", answers a
// set-point request and writes every configured slot's channels into `main`.
// What the monitor shows comes out as signals.
class RackListener : public QObject
{
    Q_OBJECT
public:
    RackListener(SerialPort &port, DbConnection &db, Dataset &corzina, Log &log, QObject *parent = nullptr);

    RackMonitorOptions &options() { return options_; }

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

Q_SIGNALS:
    // A message as it came: the last one to show, or, while listening to
    // every message, one more to add.
    void messageShown(const QString &text);
    void messageHeard(const QString &text);
    // The parse's working text as it stands now.
    void workTextChanged(const QString &text);
    // One line of the set-point and parse trace.
    void traced(const QString &line);

private:
    void traceLine(const QString &line);
    void showWork();

    SerialPort &port_;
    DbConnection &db_;
    Dataset &corzina_;
    Log &log_;
    RackMonitorOptions options_;
    QString work_;
    bool workShown_ = false;
};
