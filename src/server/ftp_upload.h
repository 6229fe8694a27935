#pragma once

#include <QString>

#include <stdexcept>

// A failure of packing or uploading that reaches the window's failure box.
class UploadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Packs every file directly inside `dir` whose name matches "*.*" (no
// subdirectories) into the zip archive `zipPath` (deflate), in the order the
// directory lists them; each entry is named by the file's full path
// ("<dir>/<name>", leading "/" included). An existing archive is replaced;
// an empty or missing directory gives a file of zero bytes. Throws
// UploadError when a file cannot be read or the archive written.
void packDirectory(const QString &dir, const QString &zipPath);

// The central server's FTP account.
struct FtpAccount {
    QString host;
    int port = 5802;
    QString user;
    QString password;
    int connectTimeoutSec = 10;   // connect and log-in; 0: the client's default
};

// The uploads of the page "Интернет": the local database packed into
// niz.zip and the diagram picture pic.jpg, both in the program's directory,
// stored by FTP (passive, binary) under "/niz/<object>.zip" and
// "/images/<object>.jpg". The window handles its events while the upload
// waits for the server; an upload asked for while another transfer runs
// does nothing (TransferTurn).
class FtpUploads
{
public:
    // `executableDirectory` ends with "/"; `dataDir` is the local database's
    // data directory.
    FtpUploads(const FtpAccount &account, const QString &dataDir, const QString &executableDirectory);

    // "Отправить БД на сервер": packs niz.zip anew, then uploads it.
    void uploadDatabase(const QString &objName);
    // "Отправить мнемосхему на сервер": uploads pic.jpg as it stands.
    void uploadPicture(const QString &objName);

    // Logs in, reads `fileName` and stores it under the remote name of the
    // picture or the archive, logs out. A refused log-in or store reports
    // nothing; a missing or unreadable local file throws UploadError (after
    // the log-in, and after the log-out).
    void UploadFile(const QString &fileName, bool isPicture, const QString &objName);

private:
    FtpAccount account_;
    QString dataDir_;
    QString executableDirectory_;
};
