// The window's start-up, shut-down, log and timer dispatch.
#include "station/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <csignal>
#include <stdexcept>

#include <sys/prctl.h>

#include "devices/console.h"
#include "devices/rack_listener.h"
#include "devices/rack_slots.h"
#include "devices/serialport.h"
#include "devices/vkt7.h"
#include "devices/vkt7_poll.h"
#include "devices/vse.h"
#include "diagram/alarms.h"
#include "diagram/components.h"
#include "diagram/display_objects.h"
#include "diagram/editor.h"
#include "diagram/rowformulas.h"
#include "diagram/setpoints.h"
#include "diagram/value_display.h"
#include "server/ftp_upload.h"
#include "server/http_download.h"
#include "server/layout_publisher.h"
#include "server/readings_sender.h"
#include "services/dbconnection.h"
#include "services/dialogs.h"
#include "services/localdatasets.h"
#include "services/system.h"
#include "services/timers.h"
#include "services/wait.h"
#include "widgets/logview.h"

// Construction order matters. The datasets take the local connection by reference, so `ZConNiz` is
// made first. `buildLayout` must run before anything that touches a widget: `SynEdit1` is
// dereferenced right after it, and `onClick` looks buttons up by object name. The create* steps
// run after `wireStation` and before `FormCreate`, so the database step at its end finds the
// ports, diagram and server objects already made.
Form1::Form1(const Settings &settings, const QStringList &settingsWarnings, QWidget *parent)
    : QWidget(parent)
    , settings_(settings)
    , settingsWarnings_(settingsWarnings)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("velmora1"));

    // `datasets` keeps a reference to `*ZConNiz`. It is declared after the connections, so it is
    // also released before them.
    ZConNiz = std::make_unique<DbConnection>(QStringLiteral("ZConNiz"), settings_.local);
    ZConServ = std::make_unique<DbConnection>(QStringLiteral("ZConServ"), settings_.server);
    datasets = std::make_unique<LocalDatasets>(*ZConNiz);
    timers = std::make_unique<TimerSet>();

    // The ports' settings in the window's definition; every opening replaces
    // them by those of the port's row in `modem`.
    SSBKT = std::make_unique<SerialPort>(QStringLiteral("SSBKT"));
    SSBKT->setDevice(QStringLiteral("COM1"));
    SSBKT->setBaudRate(300);
    SSVSE = std::make_unique<SerialPort>(QStringLiteral("SSVSE"));
    SSVSE->setDevice(QStringLiteral("/dev/ttyUSBqvor"));
    SSVSE->setBaudRate(9600);
    SSCorzina = std::make_unique<SerialPort>(QStringLiteral("SSCorzina"));
    SSCorzina->setDevice(QStringLiteral("COM1"));
    SSCorzina->setBaudRate(300);

    // Builds the widget tree whose object names `wireStation` and `createDiagram` look up. If a
    // named button is missing there, `onClick` throws `std::logic_error` out of this constructor.
    buildLayout();
    SynEdit1->setLineLimit(settings_.logMaxLines);
    // Hands the log view to `dialogs`; the destructor takes it back with nullptr.
    dialogs::setLog(SynEdit1);
    wireStation();
    createPortLinks();
    createRackLinks();
    createDiagram();
    createServer();

    // Runs inside the constructor, so the monitor start, the start-up wait and the first database
    // step are all done before the caller gets the window.
    FormCreate();
}

// Out of line, where every component's class is complete. The members go
// in the reverse order of their declaration, before the widget tree.
Form1::~Form1()
{
    // Detaches the log view from `dialogs` first, before the members and then the widget tree that
    // holds `SynEdit1` are destroyed.
    dialogs::setLog(nullptr);
}

// Finds the button by object name among the window's descendants and throws during construction if
// there is none. Each click then calls the member pointer on this window inside
// `dialogs::guarded`.
void Form1::onClick(const char *buttonName, void (Form1::*handler)())
{
    auto *button = findChild<QPushButton *>(QLatin1String(buttonName));
    if (!button)
        throw std::logic_error(std::string("no button ") + buttonName);
    connect(button, &QPushButton::clicked, this, [this, handler] {
        dialogs::guarded([this, handler] { (this->*handler)(); });
    });
}

void Form1::wireStation()
{
    onClick("btnGetAllTables", &Form1::btnGetAllTablesClick);
    onClick("btnDBDisconnect", &Form1::btnDBDisconnectClick);
    onClick("btnClose", &Form1::btnCloseClick);
    onClick("btnReboot", &Form1::btnRebootClick);
    onClick("btnClearErrors", &Form1::btnClearErrorsClick);
    onClick("btnMax", &Form1::btnMaxClick);
    onClick("btnMax_50", &Form1::btnMax_50Click);
    onClick("btnFormuls", &Form1::btnFormulsClick);

    onClick("btnShowGeneral", &Form1::btnShowGeneralClick);
    onClick("btnShowRef", &Form1::btnShowRefClick);
    onClick("btnShowGraf", &Form1::btnShowGrafClick);
    onClick("btnShowEditor", &Form1::btnShowEditorClick);
    onClick("btnShowAdmin", &Form1::btnShowAdminClick);
    // The ten keys `btnNum0`..`btnNum9` share one handler. It gets the pressed button itself,
    // which is how it tells the digits apart.
    for (int digit = 0; digit <= 9; ++digit) {
        auto *key = findChild<QPushButton *>(QStringLiteral("btnNum%1").arg(digit));
        connect(key, &QPushButton::clicked, this, [this, key] {
            dialogs::guarded([this, key] { btnNum1Click(key); });
        });
    }
    onClick("btnNumDel", &Form1::btnNumDelClick);
    onClick("btnNumC", &Form1::btnNumCClick);
    onClick("btnNumEnter", &Form1::btnNumEnterClick);

    onClick("btnActiveCorzina", &Form1::btnActiveCorzinaClick);
    onClick("btnActiveBKT", &Form1::btnActiveBKTClick);
    onClick("btnActiveVSE", &Form1::btnActiveVSEClick);
    onClick("btnDisActiveCorzina", &Form1::btnDisActiveCorzinaClick);
    onClick("btnBktSutkiValid", &Form1::btnBktSutkiValidClick);
    onClick("btnGetVSE", &Form1::btnGetVSEClick);
    onClick("btnSerialSend", &Form1::btnSerialSendClick);

    onClick("btnSayParams", &Form1::btnSayParamsClick);
    onClick("btnCreateMaster", &Form1::btnCreateMasterClick);
    onClick("btnGetDBFromServer", &Form1::btnGetDBFromServerClick);
    onClick("btnGetImageFromServer", &Form1::btnGetImageFromServerClick);
    onClick("btnGetSettingsFromServer", &Form1::btnGetSettingsFromServerClick);
    onClick("btnGetVNC", &Form1::btnGetVNCClick);
    onClick("btnUpdFromEthernet", &Form1::btnUpdFromEthernetClick);
    onClick("btnUploadDb", &Form1::btnUploadDbClick);
    onClick("btnUploadPic", &Form1::btnUploadPicClick);

    // The four switches: their change events follow every change of state,
    // by a click or by code.
    connect(CheckBox1, &QCheckBox::toggled, this, &Form1::CheckBox1Change);
    connect(CheckBox2, &QCheckBox::toggled, this, &Form1::CheckBox2Change);
    connect(CheckBox5, &QCheckBox::toggled, this, &Form1::CheckBox5Change);
    connect(CheckBox6, &QCheckBox::toggled, this, &Form1::CheckBox6Change);

    // Timer ticks get the same guarded call as button clicks, so a failing tick goes through
    // `dialogs::guarded` like a failing click.
    auto onTimer = [this](QTimer *timer, void (Form1::*handler)()) {
        connect(timer, &QTimer::timeout, this, [this, handler] {
            dialogs::guarded([this, handler] { (this->*handler)(); });
        });
    };
    onTimer(timers->tUpdMnemo, &Form1::tUpdMnemoTimer);
    onTimer(timers->tAlarm, &Form1::tAlarmTimer);
    onTimer(timers->bkt7_current, &Form1::bkt7_currentTimer);
    onTimer(timers->tVSE, &Form1::tVSETimer);
    onTimer(timers->tSayParams, &Form1::tSayParamsTimer);
    onTimer(timers->tReboot, &Form1::tRebootTimer);

    // Only the BKT and Corzina ports get receive handlers here; `SSVSE` gets none in this
    // function.
    SSBKT->setReceiveHandler([this] { SSBKTRxData(); });
    SSCorzina->setReceiveHandler([this] { SSCorzinaRxData(); });

    // `ZConNizAfterConnect` is empty, so this connection currently does nothing.
    connect(ZConNiz.get(), &DbConnection::afterConnect, this, &Form1::ZConNizAfterConnect);
    // An outage of the local database is said once, and so is its end.
    connect(ZConNiz.get(), &DbConnection::linkLost, this, [this](const QString &text) {
        toLog(QStringLiteral("Потеряна связь с локальной БД: ") + text, true, true);
    });
    connect(ZConNiz.get(), &DbConnection::linkRestored, this,
            [this] { toLog(QStringLiteral("Связь с локальной БД восстановлена"), false, false); });
    // Opening or posting `ZTperemens` reloads the formula variables through `btnFormulsClick`, so
    // `Formul` follows every change of that table.
    datasets->ZTperemens.setAfterOpen([this] { ZTperemensAfterOpen(); });
    datasets->ZTperemens.setAfterPost([this] { ZTperemensAfterPost(); });
    datasets->ZTcorzina.setAfterPost([this] { ZTcorzinaAfterPost(); });
}

void Form1::FormCreate()
{
    // Warnings gathered while reading the settings are the first entries in the log, each marked
    // as an error with a time.
    for (const QString &w : settingsWarnings_)
        toLog(w, true, true);

    // Borderless and as large as the screen.
    setWindowFlag(Qt::FramelessWindowHint, true);
    // Maximizes the window, then sizes it to the primary screen. Without a primary screen, only
    // the maximized state applies.
    setWindowState(Qt::WindowMaximized);
    move(0, 0);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->size());

    pnlPassPaint();

    // The monitor child process: its output is thrown away, so nothing piles
    // up in memory however long it runs.
    topProcess = std::make_unique<QProcess>();
    topProcess->setObjectName(QStringLiteral("topProcess"));
    // The command is split into a program and its arguments. An empty `monitorCommand` gives an
    // empty program, the start fails and the return below is taken.
    QStringList args = QProcess::splitCommand(settings_.monitorCommand);
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    topProcess->setProcessChannelMode(QProcess::MergedChannels);
    topProcess->setStandardOutputFile(QProcess::nullDevice());
    // When the station ends without its destructors (a crash, a kill), the
    // child ends with it instead of running on alone; a restarted station
    // then never finds monitors of earlier runs beside its own.
    topProcess->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    topProcess->start(program, args);
    // `waitForStarted` blocks for up to Qt's default 30 seconds. On failure, the return skips
    // everything below: the tooltip attribute, the picture, the start-up wait and the database
    // step.
    if (!topProcess->waitForStarted()) {
        dialogs::reportFailure(QStringLiteral("%1: %2").arg(settings_.monitorCommand, topProcess->errorString()));
        return;
    }

    setAttribute(Qt::WA_AlwaysShowToolTips, true);

    QPixmap picture;
    // The picture is looked up in the current working directory. If it fails to load, the image
    // stays empty and only a log line records it.
    if (picture.load(QDir::currentPath() + QStringLiteral("/pic.jpg")))
        Image1->setPixmap(picture);
    else
        toLog(QStringLiteral("Загрузка картинки"), true, true);

    // The window is not on screen yet and handles nothing during this wait.
    if (settings_.startupWaitMs > 0)
        QThread::msleep(ulong(settings_.startupWaitMs));

    // Only `std::exception` is caught here and logged as a local database failure; anything else
    // leaves the constructor.
    try {
        btnGetAllTablesClick();
    } catch (const std::exception &) {
        toLog(QStringLiteral("Подключение к локальной БД"), true, true);
    }
}

// The hooks let `DatabaseStep` call back into the window to build the diagram and open the three
// ports. `tickSendTimer` checks `CheckBox2`; its toggled signal reaches `CheckBox2Change`, which
// enables `tSayParams`. No signal fires if the box is already checked.
void Form1::btnGetAllTablesClick()
{
    DatabaseStep::Hooks hooks;
    hooks.createDiagram = [this] { createObj_izBase(); };
    hooks.connectCorzina = [this] { btnActiveCorzinaClick(); };
    hooks.connectBkt = [this] { btnActiveBKTClick(); };
    hooks.connectVse = [this] { btnActiveVSEClick(); };
    hooks.tickSendTimer = [this] { CheckBox2->setChecked(true); };
    DatabaseStep(*ZConNiz, *datasets, state_, *SynEdit1, hooks).run();
}

void Form1::FormActivate()
{
    // Called on every activation, not once. `changeEvent` runs it each time the window becomes
    // active again.
    gpioExportLine17(settings_.gpioDir);
}

void Form1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void Form1::FormClose()
{
    // Unexports the line, waits one second, then closes the VSE and Corzina ports; `SSBKT` is not
    // closed here.
    gpioUnexportLine17(settings_.gpioDir);
    MySleep(1000);
    SSVSE->close();
    SSCorzina->close();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Guarded, so a failure inside `FormClose` is reported and the close is still accepted.
    dialogs::guarded([this] { FormClose(); });
    event->accept();
}

void Form1::btnCloseClick()
{
    // Both connections are dropped before `close()`, which then runs `closeEvent` and so
    // `FormClose`.
    ZConNiz->disconnectDb();
    ZConServ->disconnectDb();
    close();
}

void Form1::btnDBDisconnectClick()
{
    ZConServ->disconnectDb();
    ZConNiz->disconnectDb();
}

void Form1::ZConNizAfterConnect()
{
}

void Form1::toLog(const QString &message, bool isError, bool withTime)
{
    SynEdit1->toLog(message, isError, withTime);
}

void Form1::CheckBox1Change()
{
    // Each switch enables or disables one timer: 1 drives `tAlarm`, 2 drives `tSayParams`, 5
    // drives `bkt7_current` and 6 drives `tVSE`.
    TimerSet::setEnabled(timers->tAlarm, CheckBox1->isChecked());
}

void Form1::CheckBox2Change()
{
    TimerSet::setEnabled(timers->tSayParams, CheckBox2->isChecked());
}

void Form1::CheckBox5Change()
{
    TimerSet::setEnabled(timers->bkt7_current, CheckBox5->isChecked());
}

void Form1::CheckBox6Change()
{
    TimerSet::setEnabled(timers->tVSE, CheckBox6->isChecked());
}

void Form1::tUpdMnemoTimer()
{
    // No trap between the two: a failed value display leaves the alarm
    // evaluation out for this tick.
    BitBtn5Click();
    Button18Click();
}

void Form1::tSayParamsTimer()
{
    btnSayParamsClick();
}

void Form1::tRebootTimer()
{
    btnRebootClick();
}

void Form1::tVSETimer()
{
    // With the VSE port closed, unchecking `CheckBox6` fires `CheckBox6Change`, which disables
    // `tVSE`. The timer thus stops itself instead of polling a closed port each tick.
    if (!SSVSE->isOpen()) {
        CheckBox6->setChecked(false);
        return;
    }
    btnGetVSEClick();
}

void Form1::btnRebootClick()
{
    // The reboot button and `tRebootTimer` both end here.
    runShellCommand(settings_.rebootCommand);
}

void Form1::btnClearErrorsClick()
{
    SynEdit1->clearLog();
}

void Form1::keyPressEvent(QKeyEvent *event)
{
    // The key code goes to `FormKeyDown` first; the base class then still gets the event.
    FormKeyDown(event->key());
    QWidget::keyPressEvent(event);
}
