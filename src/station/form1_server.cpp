// The central-server exchange: readings, layout, downloads, uploads.
#include "station/form1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "server/ftp_upload.h"
#include "server/http_download.h"
#include "server/layout_publisher.h"
#include "server/readings_sender.h"
#include "services/dbconnection.h"
#include "widgets/colorprogress.h"
#include "widgets/logview.h"

namespace {

// The entry of the OS choice whose text the box shows; -1 for typed text
// that is none of them.
int osChoice(const QComboBox &box)
{
    const int index = box.findText(box.currentText());
    return index >= 0 && index < 4 ? index : -1;
}

} // namespace

void Form1::createServer()
{
    const QString program = QCoreApplication::applicationFilePath();
    readingsSender = std::make_unique<ReadingsSender>(*ZConNiz, *ZConServ, *SynEdit1);

    layoutPublisher = std::make_unique<LayoutPublisher>(*ZConNiz, *ZConServ, *SynEdit1);
    connect(layoutPublisher.get(), &LayoutPublisher::progressStarted, cp1, [this](int maximum) {
        cp1->setMaximum(maximum);
        cp1->setProgress(0);
    });
    connect(layoutPublisher.get(), &LayoutPublisher::progressStep, cp1,
            [this] { cp1->setProgress(cp1->progress() + 1); });

    httpDownloads = std::make_unique<HttpDownloads>(*SynEdit1, settings_.centralAddress, settings_.httpPort, program);
    connect(httpDownloads.get(), &HttpDownloads::progressMaximum, cp1, &ColorProgress::setMaximum);
    // A bar without a size (maximum 0) does not move.
    connect(httpDownloads.get(), &HttpDownloads::progressRead, cp1, [this](qint64 bytesRead) {
        if (cp1->maximum() != 0)
            cp1->setProgress(static_cast<qint32>(bytesRead));
    });

    FtpAccount account;
    account.host = settings_.centralAddress;
    account.port = settings_.ftpPort;
    account.user = settings_.ftpUser;
    account.password = settings_.ftpPassword;
    account.connectTimeoutSec = settings_.ftpConnectTimeoutSec;
    ftpUploads = std::make_unique<FtpUploads>(account, settings_.mysqlDataDir,
                                              QFileInfo(program).absolutePath() + QLatin1Char('/'));
}

void Form1::btnSayParamsClick()
{
    readingsSender->send(state_.objName, CheckBox10->isChecked());
}

void Form1::btnCreateMasterClick()
{
    layoutPublisher->publish(state_.objName);
}

void Form1::btnGetDBFromServerClick()
{
    httpDownloads->getDatabase(edtObjectName->text());
}

void Form1::btnGetImageFromServerClick()
{
    httpDownloads->getImage(edtObjectName->text());
}

void Form1::btnGetSettingsFromServerClick()
{
    if (const std::optional<QString> text = httpDownloads->getSettings())
        Memo5->setPlainText(*text);
}

void Form1::btnGetVNCClick()
{
    httpDownloads->getVnc(osChoice(*cbOS));
}

void Form1::btnUpdFromEthernetClick()
{
    httpDownloads->getProgram(osChoice(*cbOS));
}

void Form1::btnUploadDbClick()
{
    ftpUploads->uploadDatabase(state_.objName);
}

void Form1::btnUploadPicClick()
{
    ftpUploads->uploadPicture(state_.objName);
}
