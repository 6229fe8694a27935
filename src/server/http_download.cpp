/*
 * Downloads files and text from the central server over HTTP through CurlEasy. Each public getter
 * goes through run, which takes the transfer turn and turns any exception into a log entry.
 * download resets the byte counter, sends a HEAD request through GetSize for the progress maximum,
 * and then fetch does the GET. The GET's header and body callbacks feed SynaProgress and write the
 * body into a QSaveFile or a memory buffer. A callback can signal failure only by returning a
 * short count, so its error travels in GetTransfer and is thrown after perform.
 */
#include "server/http_download.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <limits>

#include "server/curl_easy.h"
#include "services/log.h"
#include "services/wait.h"

namespace {

// The client's defaults: HTTP/1.0, at most 90 s for each wait for the server.
constexpr long waitSeconds = 90;

// Used for both the HEAD and the GET. With a limit of 1 byte/s for 90 s, a server that goes silent
// ends the transfer.
void setClientDefaults(CurlEasy &curl, const QByteArray &url)
{
    curl.set(CURLOPT_URL, url.constData());
    curl.set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl.set(CURLOPT_CONNECTTIMEOUT, waitSeconds);
    curl.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.set(CURLOPT_LOW_SPEED_TIME, waitSeconds);
}

// Removes every trailing CR and LF, so "Content-Length: 12\r\n" becomes "Content-Length: 12".
QByteArray stripLineEnd(const char *data, size_t size)
{
    QByteArray line(data, qsizetype(size));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

struct HeadReply {
    QList<QByteArray> lines;
    bool complete = false;   // the closing empty line came
};

// libcurl calls this once per header line; the empty line that closes the block marks the reply
// complete.
size_t onHeadLine(char *data, size_t size, size_t count, void *user)
{
    auto *reply = static_cast<HeadReply *>(user);
    const size_t bytes = size * count;
    const QByteArray line = stripLineEnd(data, bytes);
    reply->lines << line;
    if (line.isEmpty())
        reply->complete = true;
    return bytes;
}

// Shared by the GET's two callbacks; exactly one of `file` and `text` is set.
struct GetTransfer {
    HttpDownloads *downloads;
    CurlEasy *curl;
    QSaveFile *file;       // the target, or null
    QByteArray *text;      // the body in memory, or null
    QString error;         // a failure to report
};

// SynaProgress runs window events and may throw. The exception is caught so it does not cross
// libcurl's C frames; false makes the callback return 0, which aborts the transfer.
bool reportRead(GetTransfer *t, size_t bytes)
{
    try {
        t->downloads->SynaProgress(HR_ReadCount, QString::number(quint64(bytes)));
        return true;
    } catch (const std::exception &e) {
        t->error = QString::fromUtf8(e.what());
        return false;
    }
}

// Header bytes are counted into the progress as well.
size_t onGetHeader(char *, size_t size, size_t count, void *user)
{
    auto *t = static_cast<GetTransfer *>(user);
    const size_t bytes = size * count;
    return reportRead(t, bytes) ? bytes : 0;
}

size_t onGetBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<GetTransfer *>(user);
    const size_t bytes = size * count;
    if (!reportRead(t, bytes))
        return 0;
    // A body arriving with a reply other than 200 aborts the transfer without setting `error`, so
    // fetch returns false instead of throwing.
    if (t->curl->responseCode() != 200)
        return 0;   // not the file: nothing of it is kept
    if (t->text) {
        t->text->append(data, qsizetype(bytes));
        return bytes;
    }
    // The file is opened at the first body chunk, so a refused reply never creates its temporary
    // file.
    if (!t->file->isOpen() && !t->file->open(QIODevice::WriteOnly)) {
        t->error = t->file->errorString();
        return 0;
    }
    if (t->file->write(data, qint64(bytes)) != qint64(bytes)) {
        t->error = t->file->errorString();
        return 0;
    }
    return bytes;
}

} // namespace

// Worked case: lines "HTTP/1.0 200 OK", "Content-Length: 1234", "" have digits 1234 and a block of
// 16+21+1 = 38 bytes, so the result is 1272.
qint64 sizeFromHeaderLines(const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines) {
        if (!line.toLower().contains("content-length"))
            continue;
        QByteArray digits;
        for (const char c : line) {
            if (c >= '0' && c <= '9')
                digits += c;
        }
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        // A line with no digits gives an empty string, which toLongLong rejects.
        if (!ok || n > std::numeric_limits<qint32>::max())
            throw DownloadError(QStringLiteral("\"%1\" is not a valid integer")
                                    .arg(QString::fromLatin1(digits)).toStdString());
        qint64 blockLength = 0;
        // Counts every line of the block, before and after the length line.
        for (const QByteArray &l : lines)
            blockLength += l.size() + 1;
        return n + blockLength;
    }
    return -1;
}

HttpDownloads::HttpDownloads(Log &log, const QString &address, int port, const QString &executablePath,
                             QObject *parent)
    : QObject(parent)
    , log_(log)
    , address_(address)
    , port_(port)
    , executablePath_(executablePath)
{
}

QString HttpDownloads::executableDirectory() const
{
    return QFileInfo(executablePath_).absolutePath() + QLatin1Char('/');
}

QByteArray HttpDownloads::url(const QByteArray &path) const
{
    QByteArray u = "http://" + address_.toUtf8();
    if (port_ != 80)
        u += ':' + QByteArray::number(port_);
    return u + path;
}

// The transfer's result code is ignored; only a complete header block yields a size.
qint64 HttpDownloads::GetSize(const QByteArray &url)
{
    CurlEasy curl;
    HeadReply reply;
    setClientDefaults(curl, url);
    curl.set(CURLOPT_NOBODY, 1L);
    curl.set(CURLOPT_HEADERFUNCTION, &onHeadLine);
    curl.set(CURLOPT_HEADERDATA, &reply);
    curl.perform();
    if (!reply.complete)
        return -1;
    return sizeFromHeaderLines(reply.lines);
}

// Other reasons are ignored. Each read adds to the total, signals it, and lets pending events run
// before the transfer continues.
void HttpDownloads::SynaProgress(HttpStatusReason reason, const QString &value)
{
    if (reason != HR_ReadCount)
        return;
    httpBytesRead += value.toLongLong();
    Q_EMIT progressRead(httpBytesRead);
    processPendingEvents();
}

// QSaveFile writes to a temporary file beside the target; commit renames it into place.
bool HttpDownloads::fetch(const QByteArray &url, const QString &target, QByteArray *text)
{
    CurlEasy curl;
    std::optional<QSaveFile> file;
    if (!text)
        file.emplace(target);
    GetTransfer transfer{this, &curl, file ? &*file : nullptr, text, QString()};
    setClientDefaults(curl, url);
    curl.set(CURLOPT_HEADERFUNCTION, &onGetHeader);
    curl.set(CURLOPT_HEADERDATA, &transfer);
    curl.set(CURLOPT_WRITEFUNCTION, &onGetBody);
    curl.set(CURLOPT_WRITEDATA, &transfer);
    const CURLcode rc = curl.perform();

    if (!transfer.error.isEmpty())
        throw DownloadError(transfer.error.toStdString());
    if (rc != CURLE_OK || curl.responseCode() != 200)
        return false;   // the unfinished temporary file goes with `file`
    // A 200 reply with an empty body never reached onGetBody, so the file is opened here and
    // commit creates an empty target.
    if (file) {
        if (!file->isOpen() && !file->open(QIODevice::WriteOnly))
            throw DownloadError(file->errorString().toStdString());
        if (!file->commit())
            throw DownloadError(file->errorString().toStdString());
    }
    return true;
}

bool HttpDownloads::download(const QByteArray &path, const QString &target, QByteArray *text)
{
    const QByteArray u = url(path);
    // Reset before the size query; the HEAD request's callback does not count bytes.
    httpBytesRead = 0;
    const qint64 size = GetSize(u);
    // -1 from the size query passes through unchanged.
    Q_EMIT progressMaximum(static_cast<qint32>(size));
    return fetch(u, target, text);
}

bool HttpDownloads::run(const QByteArray &path, const QString &target, QByteArray *text, const QString &failure)
{
    const TransferTurn turn;
    if (!turn.taken())
        return false;
    try {
        return download(path, target, text);
    } catch (const std::exception &) {
        log_.toLog(failure, true, true);
        return false;
    }
}

void HttpDownloads::getDatabase(const QString &objectName)
{
    run("/niz/" + QUrl::toPercentEncoding(objectName) + ".zip", executableDirectory() + QStringLiteral("niz.zip"),
        nullptr, QStringLiteral("Ошибка загрузки локальной базы данных"));
}

void HttpDownloads::getImage(const QString &objectName)
{
    run("/images/" + QUrl::toPercentEncoding(objectName) + ".jpg",
        executableDirectory() + QStringLiteral("pic.jpg"), nullptr, QStringLiteral("Ошибка загрузки мнемосхемы"));
}

std::optional<QString> HttpDownloads::getSettings()
{
    QByteArray text;
    // An empty target is enough here, since text mode creates no file.
    if (!run("/config/my.conf", QString(), &text, QStringLiteral("Ошибка загрузки файла конфигурации")))
        return std::nullopt;
    return QString::fromUtf8(text);
}

void HttpDownloads::runChoice(const char *const (&paths)[4], int osIndex, const QString &target,
                              const QString &failure)
{
    // Checked before the range, so a refused click logs nothing even with a bad choice.
    if (TransferTurn::busy())
        return;
    if (osIndex < 0 || osIndex > 3) {
        log_.toLog(failure, true, true);
        return;
    }
    run(paths[osIndex], target, nullptr, failure);
}

void HttpDownloads::getVnc(int osIndex)
{
    static const char *const paths[4] = {"/myprog/vnc-win.exe", "/myprog/vnc-pi.deb", "/myprog/vnc-lnx32.deb",
                                         "/myprog/vnc-lnx64.deb"};
    // Every choice lands in vnc.deb, the Windows build included.
    runChoice(paths, osIndex, executableDirectory() + QStringLiteral("vnc.deb"), QStringLiteral("Ошибка загрузки VNC"));
}

void HttpDownloads::getProgram(int osIndex)
{
    static const char *const paths[4] = {"/myprog/velmora1-vin", "/myprog/velmora1", "/myprog/velmora1-lnx",
                                         "/myprog/velmora1-lnx64"};
    // Lands beside the running program with "-n" appended, so the running file itself is not
    // overwritten.
    runChoice(paths, osIndex, executablePath_ + QStringLiteral("-n"),
              QStringLiteral("Ошибка скачивания новой версии программы"));
}
