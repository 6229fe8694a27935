#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>

class Log;

// A failure of a download that is reported: the size line cannot be read,
// the target cannot be written.
class DownloadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The size rule of a reply's header block. `lines` are the block's lines in
// order, the status line first and the closing empty line last, without
// their line ends. At the first line whose lower-case form contains
// "content-length": every decimal digit of that line, in order, read as one
// number, plus the length of the whole block as text (every line followed by
// one line feed). -1 when no line names the length. Throws DownloadError when
// that line holds no digit or a number beyond a 32-bit signed integer.
qint64 sizeFromHeaderLines(const QList<QByteArray> &lines);

// Reasons of a status report of the download's connection.
enum HttpStatusReason {
    HR_ReadCount,   // bytes were read; the value is their count
    HR_Other,
};

// The downloads of the page "Интернет" over HTTP/1.0 from the central
// server: a size query (HEAD), then the GET, whose every read reports its
// progress and lets the window handle its pending events; both let it handle
// them while they wait for the server too. A download asked for while
// another transfer runs does nothing (TransferTurn). A reply other than 200
// writes nothing and logs nothing; a reported failure is logged with the
// download's own message. A file is written beside its target under a
// temporary name and renamed into place only when the whole body arrived.
class HttpDownloads : public QObject
{
    Q_OBJECT
public:
    // `executablePath`: the running program's full path; the files land in
    // its directory.
    HttpDownloads(Log &log, const QString &address, int port, const QString &executablePath,
                  QObject *parent = nullptr);

    // "/niz/<object>.zip" to niz.zip, "/images/<object>.jpg" to pic.jpg; the
    // object name is percent-encoded in the path.
    void getDatabase(const QString &objectName);
    void getImage(const QString &objectName);
    // "/config/my.conf": its text, for the memo; nothing when the download
    // failed.
    std::optional<QString> getSettings();
    // By the OS choice 0..3 (Windows, Raspberry, Linux x32, Linux x64): the
    // VNC package to vnc.deb, the program build to the program's path + "-n".
    // Any other choice downloads nothing and logs the download's message.
    void getVnc(int osIndex);
    void getProgram(int osIndex);

    // The expected size of the download at `url` by the header rule; -1
    // when no reply came or it names no length. Blocks until the reply.
    qint64 GetSize(const QByteArray &url);

    // A status report of the GET's connection.
    void SynaProgress(HttpStatusReason reason, const QString &value);

    // Bytes read by the current download (headers included); a download
    // started inside another one's event handling starts it again at 0.
    qint64 httpBytesRead = 0;

    QByteArray url(const QByteArray &path) const;
    const QString &executablePath() const { return executablePath_; }
    QString executableDirectory() const;

Q_SIGNALS:
    // A download starts: the size the header rule gave (-1 for none), as
    // the progress bar's maximum.
    void progressMaximum(qint32 maximum);
    // A read of the GET: the bytes read so far (httpBytesRead).
    void progressRead(qint64 bytesRead);

private:
    // One download; the body goes to `target` (a file) or into `text`.
    // False when no 200 reply came; throws DownloadError on a reported
    // failure.
    bool download(const QByteArray &path, const QString &target, QByteArray *text);
    bool fetch(const QByteArray &url, const QString &target, QByteArray *text);
    // download(), a reported failure logged as `failure`.
    bool run(const QByteArray &path, const QString &target, QByteArray *text, const QString &failure);
    // run() for the path of the OS choice; another choice only logs `failure`.
    void runChoice(const char *const (&paths)[4], int osIndex, const QString &target, const QString &failure);

    Log &log_;
    QString address_;
    int port_;
    QString executablePath_;
};
