// The database archive and the FTP uploads against the FTP stand-in.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <zip.h>

#include "server/ftp_upload.h"
#include "server_testing.h"
#include "support/central_servers.h"

namespace {

// Entry name -> content, every entry compressed with deflate.
QMap<QString, QByteArray> readArchive(const QString &path)
{
    // Entries are keyed by name, so an archive holding one name twice would show only its last
    // entry here and the duplicate would go unnoticed.
    QMap<QString, QByteArray> entries;
    int code = 0;
    // QFile::encodeName turns the path into the local 8-bit form that libzip expects. On failure,
    // code receives libzip's error number, which the failure message prints.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        // ADD_FAILURE marks the test as failed but does not stop it. The caller then compares an
        // empty map, which adds a second failure showing what was expected.
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << code;
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        // A stored (uncompressed) entry fails the test here, but it is still read, so the content
        // comparison in the caller also runs.
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
        // The buffer is sized from the uncompressed size st.size. Qt::Uninitialized skips
        // zero-filling because zip_fread overwrites every byte, and a short read is caught by the
        // next line.
        QByteArray content(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        EXPECT_EQ(zip_fread(file, content.data(), st.size), zip_int64_t(st.size));
        zip_fclose(file);
        entries.insert(QString::fromUtf8(st.name), content);
    }
    zip_close(archive);
    return entries;
}

// Members are initialised in declaration order. The server comes first so its port and password
// exist, and dir comes before the two paths built from it. uploads comes last because it needs the
// account, data and bin; moving it up would read members not yet built.
struct FtpRig {
    FtpTestServer server;
    QTemporaryDir dir;
    // Nothing creates the data directory here. It exists only once a test writes a file into it,
    // so uploadDatabase without such a file works on a missing directory.
    QString data = dir.path() + QStringLiteral("/mysql/niz");
    QString bin = dir.path() + QStringLiteral("/bin/");
    FtpUploads uploads{account(server.password()), data, bin};

    // bin must exist because uploadDatabase leaves its archive at bin + "niz.zip", as the upload
    // test reads it from there.
    FtpRig() { QDir().mkpath(bin); }
    FtpAccount account(const QString &password, int port = 0) const
    {
        FtpAccount a;
        a.host = QStringLiteral("127.0.0.1");
        // A port of 0 selects the rig's own server. The silent-server test passes another
        // listener's port instead.
        a.port = port ? port : server.port();
        a.user = QStringLiteral("prog");
        a.password = password;
        a.connectTimeoutSec = 10;
        return a;
    }
};

} // namespace

// The existing niz.zip must be replaced, not extended. Only the four top-level files may be
// packed, each entry named by its full path.
TEST(DatabaseArchive, OneEntryPerFileNamedByItsFullPath)
{
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/mysql/niz");
    const QMap<QString, QByteArray> files{{"db.opt", "default-character-set=utf8mb4\n"},
                                          {"main.frm", randomBytes(900)},
                                          {"main.ibd", randomBytes(200000)},
                                          {"bkt7_sutki.ibd", QByteArray(100000, 'x')}};
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFile(data + QLatin1Char('/') + it.key(), it.value());
    // This file lies in a subdirectory and must not appear in the archive, so packing does not
    // descend into subdirectories.
    writeFile(data + QStringLiteral("/sub/inner.frm"), "not packed");
    const QString zipPath = dir.path() + QStringLiteral("/niz.zip");
    writeFile(zipPath, "an older archive");

    // The path as configured, with a trailing "/".
    packDirectory(data + QLatin1Char('/'), zipPath);
    // Keys are data + "/" + name with a single slash. The trailing "/" passed to packDirectory
    // must therefore not produce "//" in entry names.
    QMap<QString, QByteArray> expected;
    for (auto it = files.begin(); it != files.end(); ++it)
        expected.insert(data + QLatin1Char('/') + it.key(), it.value());
    EXPECT_EQ(readArchive(zipPath), expected);
    // This confirms the temporary path is absolute, so the expectation above really shows that
    // entry names begin with "/".
    EXPECT_TRUE(data.startsWith(QLatin1Char('/')));
}

// The expected result is a zero-byte file, not an empty zip archive. An empty zip archive would
// still hold its 22-byte end record.
TEST(DatabaseArchive, EmptyOrMissingDirectoryGivesZeroBytes)
{
    QTemporaryDir dir;
    const QString zipPath = dir.path() + QStringLiteral("/niz.zip");
    QDir().mkpath(dir.path() + QStringLiteral("/empty"));
    for (const QString &data : {dir.path() + QStringLiteral("/empty"), dir.path() + QStringLiteral("/missing")}) {
        // The old content is rewritten before each case, so each pass proves that packDirectory
        // truncates the file itself.
        writeFile(zipPath, "an older archive");
        packDirectory(data, zipPath);
        ASSERT_TRUE(QFileInfo::exists(zipPath));
        EXPECT_EQ(QFileInfo(zipPath).size(), 0);
    }
}

TEST(FtpUploads, DatabaseAndPictureStoredUnderTheObjectName)
{
    FtpRig rig;
    writeFile(rig.data + QStringLiteral("/main.ibd"), randomBytes(50000));
    const QByteArray picture = randomBytes(30000);
    writeFile(rig.bin + QStringLiteral("pic.jpg"), picture);

    // The upload packs data into bin/niz.zip, which stays on disk afterwards and is read back
    // below as the bytes the server should hold.
    rig.uploads.uploadDatabase(QStringLiteral("ZELM4"));
    rig.uploads.uploadPicture(QStringLiteral("ZELM4"));
    const QByteArray archive = readFile(rig.bin + QStringLiteral("niz.zip"));
    EXPECT_EQ(readArchive(rig.bin + QStringLiteral("niz.zip")).keys(), QStringList{rig.data + QStringLiteral("/main.ibd")});
    EXPECT_EQ(rig.server.file(QStringLiteral("/niz/ZELM4.zip")), archive);
    EXPECT_EQ(rig.server.file(QStringLiteral("/images/ZELM4.jpg")), picture);

    const QStringList commands = rig.server.commands();
    // The recorded PASS shows "****", so only the order is checked: USER first, then PASS.
    EXPECT_EQ(commands.mid(0, 2), (QStringList{"USER prog", "PASS ****"}));
    EXPECT_TRUE(commands.contains(QStringLiteral("TYPE I")));
    // Either passive mode is accepted, as long as one was requested.
    EXPECT_TRUE(commands.contains(QStringLiteral("EPSV")) || commands.contains(QStringLiteral("PASV")));
    EXPECT_TRUE(commands.contains(QStringLiteral("STOR /niz/ZELM4.zip")));
    EXPECT_TRUE(commands.contains(QStringLiteral("STOR /images/ZELM4.jpg")));
    // Two QUITs mean each upload ran its own session, and a final QUIT means nothing was sent
    // after the last logout.
    EXPECT_EQ(commands.count(QStringLiteral("QUIT")), 2);
    EXPECT_EQ(commands.last(), QStringLiteral("QUIT"));

    // A second upload replaces the first, a smaller one too.
    writeFile(rig.bin + QStringLiteral("pic.jpg"), "tiny");
    // A smaller second file must replace the first fully; an overwrite in place would leave the
    // tail of the larger picture behind.
    rig.uploads.uploadPicture(QStringLiteral("ZELM4"));
    EXPECT_EQ(rig.server.file(QStringLiteral("/images/ZELM4.jpg")), QByteArray("tiny"));
}

TEST(FtpUploads, EmptyObjectNameGivesBareExtensions)
{
    FtpRig rig;
    writeFile(rig.bin + QStringLiteral("pic.jpg"), "picture");
    // With no data directory the archive is zero bytes, and it is still stored under the name
    // "/niz/.zip".
    rig.uploads.uploadDatabase(QString());   // no data directory: a zero-byte archive
    rig.uploads.uploadPicture(QString());
    // The file is checked on the server's disk because an empty file and a missing one both read
    // as empty bytes.
    EXPECT_TRUE(QFileInfo::exists(rig.server.root() + QStringLiteral("/niz/.zip")));
    EXPECT_EQ(QFileInfo(rig.server.root() + QStringLiteral("/niz/.zip")).size(), 0);
    EXPECT_EQ(rig.server.file(QStringLiteral("/images/.jpg")), QByteArray("picture"));
}

TEST(FtpUploads, AMissingPictureFailsAfterTheLoginAndLogsOut)
{
    FtpRig rig;
    // The failure is thrown only after USER and PASS have been sent, and QUIT still follows it.
    EXPECT_THROW(rig.uploads.uploadPicture(QStringLiteral("ZELM4")), UploadError);
    const QStringList commands = rig.server.commands();
    EXPECT_EQ(commands.mid(0, 2), (QStringList{"USER prog", "PASS ****"}));
    EXPECT_EQ(commands.last(), QStringLiteral("QUIT"));
    EXPECT_FALSE(commands.join(' ').contains(QStringLiteral("STOR")));
}

TEST(FtpUploads, ARefusedLoginOrStoreReportsNothing)
{
    FtpRig rig;
    writeFile(rig.bin + QStringLiteral("pic.jpg"), "picture");
    // A second uploader logs in to the same server with a wrong password.
    FtpUploads refused(rig.account(QStringLiteral("wrong")), rig.data, rig.bin);
    // A refused login neither throws nor reaches any STOR.
    EXPECT_NO_THROW(refused.uploadPicture(QStringLiteral("ZELM4")));
    EXPECT_FALSE(rig.server.commands().join(' ').contains(QStringLiteral("STOR")));

    // No remote directory for the picture: the store is refused.
    QDir(rig.server.root() + QStringLiteral("/images")).removeRecursively();
    EXPECT_NO_THROW(rig.uploads.uploadPicture(QStringLiteral("ZELM4")));
    EXPECT_TRUE(rig.server.commands().contains(QStringLiteral("STOR /images/ZELM4.jpg")));
    // The refused STOR must not make the server create the missing directory.
    EXPECT_FALSE(QFileInfo::exists(rig.server.root() + QStringLiteral("/images")));
}

TEST(FtpUploads, ASilentServerEndsAtTheConnectTimeOut)
{
    FtpRig rig;
    writeFile(rig.bin + QStringLiteral("pic.jpg"), "picture");
    SilentListener silent;
    // The account keeps the right password, but its port points at the listener that never
    // answers.
    FtpAccount account = rig.account(rig.server.password(), silent.port());
    account.connectTimeoutSec = 1;
    FtpUploads uploads(account, rig.data, rig.bin);
    QElapsedTimer timer;
    timer.start();
    // With connectTimeoutSec at 1 the call should return within seconds and without throwing; the
    // 30-second bound only catches a much longer wait.
    EXPECT_NO_THROW(uploads.uploadPicture(QStringLiteral("ZELM4")));
    // The client's own default would wait for minutes.
    EXPECT_LT(timer.elapsed(), 30000);
}
