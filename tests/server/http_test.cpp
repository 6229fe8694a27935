// HTTP downloads against the HTTP stand-in on 127.0.0.1.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

#include "server/http_download.h"
#include "server_testing.h"
#include "support/central_servers.h"

namespace {

// The header block of the stand-in's usual reply, with CR LF line ends (as
// read) or LF (as the size rule counts it).
QByteArray usualHeader(qint64 length, const char *lineEnd)
{
    // For length 777 the LF form is 16 + 39 + 20 + 1 = 76 bytes. The CR LF form adds one byte to
    // each of its four lines, giving 80.
    return "HTTP/1.0 200 OK" + QByteArray(lineEnd) + "Content-Type: application/octet-stream" + lineEnd
        + "Content-Length: " + QByteArray::number(length) + lineEnd + lineEnd;
}

// A header block of exactly 200 characters whose length line carries 1234.
const QStringList headerOf200 = {"cOnTeNt-LeNgTh: 1234", "X-Pad: " + QString(154, 'a')};

// The program under test lives in <dir>/bin; its files land beside it.
struct HttpRig {
    // Declaration order matters: program needs dir, and http needs log, the server's port and
    // program. All of these are declared before http.
    HttpTestServer server;
    QTemporaryDir dir;
    RecordingLog log;
    QString program = dir.path() + QStringLiteral("/bin/velmora1");
    // The downloader is built for the directory holding program, so the tests look for its output
    // in dir/bin.
    HttpDownloads http{log, QStringLiteral("127.0.0.1"), server.port(), program};
    // The progress the downloads reported: the last maximum, the last count.
    qint64 maximum = 0;
    qint64 lastRead = 0;

    HttpRig()
    {
        QDir().mkpath(dir.path() + QStringLiteral("/bin"));
        writeFile(program, "the running program");
        // The maximum arrives as qint32. A reply without a length reports -1 here, as the last
        // test expects.
        QObject::connect(&http, &HttpDownloads::progressMaximum, [this](qint32 m) { maximum = m; });
        QObject::connect(&http, &HttpDownloads::progressRead, [this](qint64 n) { lastRead = n; });
    }
    // Serves an archive and a picture of these sizes for the object ZELM4.
    struct Served {
        QByteArray archive, picture;
    };
    // Both files are stored under the object name ZELM4, and their bytes are returned so tests can
    // compare what lands on disk.
    Served serveZelm4(int archiveSize, int pictureSize) const
    {
        Served served{randomBytes(archiveSize), randomBytes(pictureSize)};
        server.putFile(QStringLiteral("/niz/ZELM4.zip"), served.archive);
        server.putFile(QStringLiteral("/images/ZELM4.jpg"), served.picture);
        return served;
    }
    QString bin(const QString &name) const { return dir.path() + QStringLiteral("/bin/") + name; }
    QStringList binFiles() const
    {
        // Hidden entries are listed and sorted by name. Any leftover hidden file would therefore
        // break the exact list comparisons.
        return QDir(dir.path() + QStringLiteral("/bin")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                                                   QDir::Name);
    }
};

} // namespace

TEST(HttpSizeRule, DigitsOfTheFirstLengthLinePlusTheHeaderBlock)
{
    // headerOf200 sums as 16 + 21 + 162 + 1 = 200 characters, counting LF endings. The length
    // line's 1234 plus 200 gives 1434, and the mixed case shows the header name is matched
    // case-insensitively.
    QList<QByteArray> lines{"HTTP/1.0 200 OK"};
    for (const QString &l : headerOf200)
        lines << l.toLatin1();
    lines << "";
    EXPECT_EQ(sizeFromHeaderLines(lines), 1434);

    const struct {
        QList<QByteArray> lines;
        qint64 size;
    } cases[] = {
        {{"HTTP/1.0 200 OK", "Content-Length: 1234", ""}, 1234 + 16 + 21 + 1},
        {{"HTTP/1.0 200 OK", "CONTENT-LENGTH:0", ""}, 0 + 16 + 17 + 1},
        {{"HTTP/1.0 200 OK", "Server: x", ""}, -1},
        {{"HTTP/1.0 200 OK", "X-Content-Length-Note: 7", "Content-Length: 1234", ""}, 7 + 16 + 25 + 21 + 1},
        {{"HTTP/1.0 200 OK", "Content-Length: 1 2 3", ""}, 123 + 16 + 22 + 1},
        {{"HTTP/1.0 200 OK", "Content-Length: 2147483647", ""}, 2147483647LL + 16 + 27 + 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sizeFromHeaderLines(c.lines), c.size) << c.lines.join('|').toStdString();

    // A length line with no digits throws. So does 2147483648, one past the largest 32-bit signed
    // value that the case above still accepts.
    EXPECT_THROW(sizeFromHeaderLines({"HTTP/1.0 200 OK", "Content-Length: abc", ""}), DownloadError);
    EXPECT_THROW(sizeFromHeaderLines({"HTTP/1.0 200 OK", "Content-Length: 2147483648", ""}), DownloadError);
}

TEST(HttpDownloads, GetSizeAsksTheServer)
{
    HttpRig rig;
    rig.server.putFile(QStringLiteral("/a.bin"), randomBytes(1234));
    rig.server.setHeaders(QStringLiteral("/a.bin"), headerOf200);
    rig.server.putFile(QStringLiteral("/b.bin"), randomBytes(10));
    rig.server.setHeaders(QStringLiteral("/b.bin"), {"Content-Type: text/plain"});
    rig.server.putFile(QStringLiteral("/c.bin"), randomBytes(777));

    // a.bin uses the 200-character header, b.bin has no length line, and c.bin uses the default
    // header. Each call sends exactly one HEAD and no GET.
    EXPECT_EQ(rig.http.GetSize(rig.http.url("/a.bin")), 1434);
    EXPECT_EQ(rig.http.GetSize(rig.http.url("/b.bin")), -1);
    EXPECT_EQ(rig.http.GetSize(rig.http.url("/c.bin")), 777 + usualHeader(777, "\n").size());
    EXPECT_EQ(rig.server.requests(),
              (QStringList{"HEAD /a.bin HTTP/1.0", "HEAD /b.bin HTTP/1.0", "HEAD /c.bin HTTP/1.0"}));

    // A refused connection is reported as -1, not thrown.
    HttpDownloads nowhere(rig.log, QStringLiteral("127.0.0.1"), closedPort(), rig.program);
    EXPECT_EQ(nowhere.GetSize(nowhere.url("/a.bin")), -1);
}

TEST(HttpDownloads, DatabaseAndPictureLandBesideTheProgram)
{
    HttpRig rig;
    // Both files land in dir/bin beside program, with fixed names: niz.zip and pic.jpg.
    const auto [archive, picture] = rig.serveZelm4(300000, 5000);

    rig.http.getDatabase(QStringLiteral("ZELM4"));
    EXPECT_EQ(readFile(rig.bin("niz.zip")), archive);
    // Every byte the GET read, its header block included, reported as it
    // came; the bar's maximum is the size the HEAD promised.
    EXPECT_EQ(rig.http.httpBytesRead, archive.size() + usualHeader(archive.size(), "\r\n").size());
    EXPECT_EQ(rig.lastRead, rig.http.httpBytesRead);
    EXPECT_EQ(rig.maximum, archive.size() + usualHeader(archive.size(), "\n").size());

    rig.http.getImage(QStringLiteral("ZELM4"));
    EXPECT_EQ(readFile(rig.bin("pic.jpg")), picture);
    EXPECT_EQ(rig.http.httpBytesRead, picture.size() + usualHeader(picture.size(), "\r\n").size());

    // A second download of the same kind replaces the file.
    const QByteArray smaller = randomBytes(100);
    rig.server.putFile(QStringLiteral("/niz/ZELM4.zip"), smaller);
    rig.http.getDatabase(QStringLiteral("ZELM4"));
    EXPECT_EQ(readFile(rig.bin("niz.zip")), smaller);

    // Each download sends one HEAD for the size and then one GET, in that order.
    EXPECT_EQ(rig.server.requests(),
              (QStringList{"HEAD /niz/ZELM4.zip HTTP/1.0", "GET /niz/ZELM4.zip HTTP/1.0",
                           "HEAD /images/ZELM4.jpg HTTP/1.0", "GET /images/ZELM4.jpg HTTP/1.0",
                           "HEAD /niz/ZELM4.zip HTTP/1.0", "GET /niz/ZELM4.zip HTTP/1.0"}));
    EXPECT_EQ(rig.binFiles(), (QStringList{"niz.zip", "pic.jpg", "velmora1"}));
    // A successful download writes nothing to the log.
    EXPECT_TRUE(rig.log.lines.isEmpty()) << rig.log.lines.join('\n').toStdString();
}

TEST(HttpDownloads, TheWindowRunsDuringTheTransferButNoSecondDownloadStartsInIt)
{
    HttpRig rig;
    const auto [archive, picture] = rig.serveZelm4(200000, 70000);

    bool ran = false;
    // A zero-timeout timer fires only when the event loop runs. ran being true proves that
    // getDatabase processed events during its transfer.
    QTimer::singleShot(0, [&] {
        ran = true;
        rig.http.getImage(QStringLiteral("ZELM4"));
    });
    rig.http.getDatabase(QStringLiteral("ZELM4"));
    EXPECT_TRUE(ran);
    EXPECT_EQ(readFile(rig.bin("niz.zip")), archive);
    // The nested getImage call during the transfer was dropped: no pic.jpg exists and no /images/
    // request reached the server.
    EXPECT_EQ(rig.binFiles(), (QStringList{"niz.zip", "velmora1"}));
    EXPECT_TRUE(rig.server.requests().filter(QStringLiteral("/images/")).isEmpty());

    // Once the first one has ended, the next click downloads.
    rig.http.getImage(QStringLiteral("ZELM4"));
    EXPECT_EQ(readFile(rig.bin("pic.jpg")), picture);
    EXPECT_TRUE(rig.log.lines.isEmpty()) << rig.log.lines.join('\n').toStdString();
}

TEST(HttpDownloads, SettingsTextForTheMemo)
{
    HttpRig rig;
    rig.server.putFile(QStringLiteral("/config/my.conf"), "sudo apt-get update\nстрока 2\n");
    // The UTF-8 text, Cyrillic included, comes back byte for byte. A missing file gives nullopt
    // and writes nothing to the log.
    EXPECT_EQ(rig.http.getSettings(), std::optional<QString>(QStringLiteral("sudo apt-get update\nстрока 2\n")));
    QFile::remove(rig.server.root() + QStringLiteral("/config/my.conf"));
    EXPECT_EQ(rig.http.getSettings(), std::nullopt);
    EXPECT_TRUE(rig.log.lines.isEmpty());
}

TEST(HttpDownloads, ARefusedOrLostReplyWritesAndLogsNothing)
{
    // Every case starts from an old niz.zip. The failure must leave that file unchanged, add no
    // file and write no log line.
    const struct {
        const char *name;
        bool reachable;
        QStringList headers;   // with a file served; empty: none served
    } cases[] = {
        {"404", true, {}},
        {"unreachable", false, {}},
        {"body shorter than its length", true, {"Content-Length: 100000"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRig rig;
        writeFile(rig.bin("niz.zip"), "old archive");
        if (!c.headers.isEmpty()) {
            rig.server.putFile(QStringLiteral("/niz/ZELM4.zip"), randomBytes(5000));
            rig.server.setHeaders(QStringLiteral("/niz/ZELM4.zip"), c.headers);
        }
        // other points at a closed port. It is built on every pass but used only for the
        // unreachable case.
        HttpDownloads other(rig.log, QStringLiteral("127.0.0.1"), closedPort(), rig.program);
        (c.reachable ? rig.http : other).getDatabase(QStringLiteral("ZELM4"));
        EXPECT_EQ(readFile(rig.bin("niz.zip")), QByteArray("old archive"));
        EXPECT_EQ(rig.binFiles(), (QStringList{"niz.zip", "velmora1"}));
        EXPECT_TRUE(rig.log.lines.isEmpty()) << rig.log.lines.join('\n').toStdString();
    }
}

TEST(HttpDownloads, ReportedFailuresKeepTheOldFile)
{
    HttpRig rig;
    // The first length line holds no number: the size query fails, no GET
    // is sent.
    writeFile(rig.bin("niz.zip"), "old archive");
    rig.server.putFile(QStringLiteral("/niz/ZELM4.zip"), randomBytes(100));
    // The first line containing "content-length" is the X- line, which has no digits, so the size
    // rule throws before any GET.
    rig.server.setHeaders(QStringLiteral("/niz/ZELM4.zip"), {"X-Content-Length: unknown", "Content-Length: 100"});
    rig.http.getDatabase(QStringLiteral("ZELM4"));
    EXPECT_EQ(rig.log.lines, QStringList{"ET Ошибка загрузки локальной базы данных"});
    EXPECT_EQ(rig.server.requests(), QStringList{"HEAD /niz/ZELM4.zip HTTP/1.0"});
    EXPECT_EQ(readFile(rig.bin("niz.zip")), QByteArray("old archive"));

    // The target cannot be written: a directory stands in its place.
    rig.log.lines.clear();
    // A directory now sits at the target path. The download must fail and leave that directory's
    // contents alone.
    QDir().mkpath(rig.bin("pic.jpg"));
    writeFile(rig.bin("pic.jpg/kept"), "kept");
    rig.server.putFile(QStringLiteral("/images/ZELM4.jpg"), randomBytes(100));
    rig.http.getImage(QStringLiteral("ZELM4"));
    EXPECT_EQ(rig.log.lines, QStringList{"ET Ошибка загрузки мнемосхемы"});
    EXPECT_EQ(readFile(rig.bin("pic.jpg/kept")), QByteArray("kept"));

    // The disk refuses the writing half-way (a file size limit): the old
    // file stays whole and no part of the new one is left.
    rig.log.lines.clear();
    rig.server.putFile(QStringLiteral("/niz/ZELM4.zip"), randomBytes(1000000));
    // This drops the headers set for this path above, so HEAD reports the real length and the
    // failure happens while writing.
    QFile::remove(rig.server.root() + QStringLiteral("/niz/ZELM4.zip.headers"));
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the test
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The 65536-byte limit lets the 11-byte old file stay readable, while the 1000000-byte body
    // fails part-way through.
    small.rlim_cur = 65536;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    rig.http.getDatabase(QStringLiteral("ZELM4"));
    // The old limit is restored before any check, so later writes in this process are unaffected.
    // ASSERT only stops the test if the limit was never lowered.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(rig.log.lines, QStringList{"ET Ошибка загрузки локальной базы данных"});
    EXPECT_EQ(readFile(rig.bin("niz.zip")), QByteArray("old archive"));
    // No partial file remains; pic.jpg is the directory created above.
    EXPECT_EQ(rig.binFiles(), (QStringList{"niz.zip", "pic.jpg", "velmora1"}));
}

TEST(HttpDownloads, OsChoicePathsAndTargets)
{
    HttpRig rig;
    const char *vnc[] = {"/myprog/vnc-win.exe", "/myprog/vnc-pi.deb", "/myprog/vnc-lnx32.deb", "/myprog/vnc-lnx64.deb"};
    const char *program[] = {"/myprog/velmora1-vin", "/myprog/velmora1", "/myprog/velmora1-lnx",
                             "/myprog/velmora1-lnx64"};
    // Index i selects the same position in both tables, so choice 2, for example, fetches the
    // third package and the third build.
    for (int i = 0; i < 4; ++i) {
        rig.server.putFile(QString::fromLatin1(vnc[i]), QByteArray("vnc ") + vnc[i]);
        rig.server.putFile(QString::fromLatin1(program[i]), QByteArray("build ") + program[i]);
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Whatever the choice, the package is saved as vnc.deb.
        rig.http.getVnc(i);
        EXPECT_EQ(readFile(rig.bin("vnc.deb")), QByteArray("vnc ") + vnc[i]);
        // The build lands beside the program under its name + "-n".
        rig.http.getProgram(i);
        EXPECT_EQ(readFile(rig.program + QStringLiteral("-n")), QByteArray("build ") + program[i]);
        EXPECT_EQ(readFile(rig.program), QByteArray("the running program"));
        // Each pass adds four requests, so mid(4 * i) holds exactly this pass's HEAD/GET pairs.
        EXPECT_EQ(rig.server.requests().mid(4 * i),
                  (QStringList{QStringLiteral("HEAD %1 HTTP/1.0").arg(vnc[i]), QStringLiteral("GET %1 HTTP/1.0").arg(vnc[i]),
                               QStringLiteral("HEAD %1 HTTP/1.0").arg(program[i]),
                               QStringLiteral("GET %1 HTTP/1.0").arg(program[i])}));
    }
    EXPECT_TRUE(rig.log.lines.isEmpty());

    // Typed text instead of an entry: nothing is fetched, the message says so.
    rig.http.getVnc(-1);
    rig.http.getProgram(4);
    EXPECT_EQ(rig.log.lines, (QStringList{"ET Ошибка загрузки VNC", "ET Ошибка скачивания новой версии программы"}));
    EXPECT_EQ(rig.server.requests().size(), 16);
}

TEST(HttpDownloads, ObjectNameIsPercentEncodedInThePath)
{
    HttpRig rig;
    const QByteArray archive = randomBytes(100);
    rig.server.putFile(QStringLiteral("/niz/.zip"), archive);
    rig.http.getDatabase(QString());
    EXPECT_EQ(readFile(rig.bin("niz.zip")), archive);
    // The space and "/" are percent-encoded as %20 and %2F, so the name stays one path segment.
    // The Cyrillic name is sent as its percent-encoded UTF-8 bytes.
    rig.http.getImage(QStringLiteral("A B/../x"));
    rig.http.getImage(QStringLiteral("Котёл"));
    EXPECT_EQ(rig.server.requests(),
              (QStringList{"HEAD /niz/.zip HTTP/1.0", "GET /niz/.zip HTTP/1.0", "HEAD /images/A%20B%2F..%2Fx.jpg HTTP/1.0",
                           "GET /images/A%20B%2F..%2Fx.jpg HTTP/1.0",
                           "HEAD /images/%D0%9A%D0%BE%D1%82%D1%91%D0%BB.jpg HTTP/1.0",
                           "GET /images/%D0%9A%D0%BE%D1%82%D1%91%D0%BB.jpg HTTP/1.0"}));
}

TEST(HttpDownloads, AReplyWithoutLengthStillDownloads)
{
    HttpRig rig;
    const QByteArray picture = randomBytes(40000);
    rig.server.putFile(QStringLiteral("/images/ZELM4.jpg"), picture);
    // Without a length line the size is -1, yet the GET still runs and saves the whole body.
    rig.server.setHeaders(QStringLiteral("/images/ZELM4.jpg"), {"Content-Type: image/jpeg"});
    rig.http.getImage(QStringLiteral("ZELM4"));
    EXPECT_EQ(readFile(rig.bin("pic.jpg")), picture);
    EXPECT_EQ(rig.maximum, -1);
    EXPECT_TRUE(rig.log.lines.isEmpty());
}
