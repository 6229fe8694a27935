/*
 * Packs the data directory into a zip archive with libzip and uploads files to the central server
 * by FTP through CurlEasy. uploadDatabase packs niz.zip and then calls UploadFile; uploadPicture
 * calls it directly. UploadFile holds the transfer turn for its whole run. It logs in with a
 * request that transfers no body, then stores the file over the same handle, reading it through
 * readSource. Local failures become UploadError.
 */
#include "server/ftp_upload.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <zip.h>

#include "server/curl_easy.h"

namespace {

// How long an upload may go without a byte moving before it ends.
constexpr long stallSeconds = 90;

// The message is read from the archive before zip_discard frees it. zip_discard closes without
// writing, so the archive file is not written.
[[noreturn]] void failZip(zip_t *archive, const QString &what)
{
    const QString text = what + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(archive));
    zip_discard(archive);
    throw UploadError(text.toStdString());
}

// Carries the file in, and its read error out, of the libcurl callback, which can return only a
// byte count or an abort code.
struct Source {
    QFile *file;
    QString error;
};

// Returns the bytes read; 0 at the end of the file ends the upload. A read error is kept in
// `source` and aborts the transfer.
size_t readSource(char *buffer, size_t size, size_t count, void *user)
{
    auto *source = static_cast<Source *>(user);
    const qint64 got = source->file->read(buffer, qint64(size * count));
    if (got < 0) {
        source->error = source->file->errorString();
        return CURL_READFUNC_ABORT;
    }
    return size_t(got);
}

} // namespace

void packDirectory(const QString &dir, const QString &zipPath)
{
    // cleanPath drops a trailing slash, so "/var/db/" becomes "/var/db" and the entries get
    // exactly one separator, as in "/var/db/t.frm".
    const QString base = QDir::cleanPath(dir);
    // "*.*" matches only names that contain a dot. Hidden files are included.
    const QStringList names = QDir(base).entryList({QStringLiteral("*.*")}, QDir::Files | QDir::Hidden,
                                                   QDir::Unsorted);
    int code = 0;
    // ZIP_TRUNCATE empties an existing archive, so earlier entries never survive.
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        // A failed open yields only an error code, which is turned into text here.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = zipPath + QStringLiteral(": ") + QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw UploadError(text.toStdString());
    }
    for (const QString &name : names) {
        const QString path = base + QLatin1Char('/') + name;
        // Lengths 0, 0 take the whole file; it is read at zip_close, not here.
        zip_source_t *source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, 0);
        if (!source)
            failZip(archive, path);
        const zip_int64_t index = zip_file_add(archive, path.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // A source that was not added still belongs to the caller and is freed here; once added,
        // the archive owns it.
        if (index < 0) {
            zip_source_free(source);
            failZip(archive, path);
        }
        // Compression level 0 is libzip's default for deflate.
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
            failZip(archive, path);
    }
    // The files are read here.
    if (zip_close(archive) != 0)
        failZip(archive, zipPath);
    if (names.isEmpty()) {
        // An archive without entries is no file at all for libzip.
        QFile empty(zipPath);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw UploadError((zipPath + QStringLiteral(": ") + empty.errorString()).toStdString());
    }
}

FtpUploads::FtpUploads(const FtpAccount &account, const QString &dataDir, const QString &executableDirectory)
    : account_(account)
    , dataDir_(dataDir)
    , executableDirectory_(executableDirectory)
{
}

// Checked before packing, so niz.zip is not rewritten while another transfer holds the turn.
void FtpUploads::uploadDatabase(const QString &objName)
{
    if (TransferTurn::busy())
        return;
    const QString archive = executableDirectory_ + QStringLiteral("niz.zip");
    packDirectory(dataDir_, archive);
    UploadFile(archive, false, objName);
}

// No check here: the turn check in UploadFile alone refuses a busy upload.
void FtpUploads::uploadPicture(const QString &objName)
{
    UploadFile(executableDirectory_ + QStringLiteral("pic.jpg"), true, objName);
}

void FtpUploads::UploadFile(const QString &fileName, bool isPicture, const QString &objName)
{
    // Held until the function leaves, by return or throw, and released in that order after the
    // handle's log-out.
    const TransferTurn turn;
    if (!turn.taken())
        return;
    // The handle's release logs out, also when a step below throws.
    CurlEasy curl;
    const QByteArray server = "ftp://" + account_.host.toUtf8() + ':' + QByteArray::number(account_.port);
    const QByteArray user = account_.user.toUtf8();
    const QByteArray password = account_.password.toUtf8();
    curl.set(CURLOPT_USERNAME, user.constData());
    curl.set(CURLOPT_PASSWORD, password.constData());
    curl.set(CURLOPT_CONNECTTIMEOUT, long(account_.connectTimeoutSec));
    // A server that stops answering in the middle ends the upload, as it
    // ends a download, instead of holding the transfer turn for good.
    curl.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.set(CURLOPT_LOW_SPEED_TIME, stallSeconds);
    // NOCWD makes libcurl send the store with the whole path instead of changing directories
    // first.
    curl.set(CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));

    // Connect and log in; the store below goes over this connection.
    const QByteArray home = server + '/';
    // With NOBODY set, a directory URL only connects and logs in.
    curl.set(CURLOPT_URL, home.constData());
    curl.set(CURLOPT_NOBODY, 1L);
    // A failed log-in leaves quietly; the turn and handle are released on return.
    if (curl.perform() != CURLE_OK)
        return;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw UploadError((fileName + QStringLiteral(": ") + file.errorString()).toStdString());
    Source source{&file, QString()};

    // For example, objName "Pump 1" gives "/niz/Pump%201.zip". Joined after the extra "/", it
    // makes a URL path starting "//", which libcurl reads as absolute from the server root.
    const QByteArray remote = (isPicture ? QByteArray("/images/") : QByteArray("/niz/"))
        + QUrl::toPercentEncoding(objName) + (isPicture ? ".jpg" : ".zip");
    const QByteArray target = server + '/' + remote;
    curl.set(CURLOPT_URL, target.constData());
    // NOBODY must be cleared because the log-in request set it; UPLOAD turns the request into a
    // store.
    curl.set(CURLOPT_NOBODY, 0L);
    curl.set(CURLOPT_UPLOAD, 1L);
    curl.set(CURLOPT_READFUNCTION, &readSource);
    curl.set(CURLOPT_READDATA, &source);
    // The size is announced to libcurl before the data is read.
    curl.set(CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    // The store's outcome is not examined: a refused store reports nothing.
    curl.perform();
    // A read error recorded by the callback is raised after the transfer ends; the handle's
    // release still runs during unwinding.
    if (!source.error.isEmpty())
        throw UploadError((fileName + QStringLiteral(": ") + source.error).toStdString());
}
