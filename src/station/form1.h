#pragma once

#include <QVariant>
#include <QWidget>

#include <memory>

#include "services/settings.h"
#include "station/startup.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProcess;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolBar;

class ColorProgress;
class DbConnection;
struct ObjectMouseEvent;
class LocalDatasets;
class LogView;
class SerialPort;
class TimerSet;

// The station's one window. It owns every component (connections, datasets,
// ports, timers, panels) and carries the event handlers under their names;
// each handler hands the work to the subsystem object that holds it.
class Form1 : public QWidget
{
    Q_OBJECT
public:
    // Creates the window from its definition and runs FormCreate (window
    // set-up, start-up wait, database step) before returning.
    explicit Form1(const Settings &settings, const QStringList &settingsWarnings = {},
                   QWidget *parent = nullptr);
    ~Form1() override;

    const Settings &settings() const { return settings_; }
    StationState &state() { return state_; }

    // ---- subsystem 1: start-up, shut-down, log, waits, timers ----
    void FormCreate();
    void btnGetAllTablesClick();
    void FormActivate();
    void FormClose();
    void btnCloseClick();
    void btnDBDisconnectClick();
    void ZConNizAfterConnect();
    void toLog(const QString &message, bool isError, bool withTime);
    void CheckBox1Change();
    void CheckBox2Change();
    void CheckBox5Change();
    void CheckBox6Change();
    void tUpdMnemoTimer();
    void tSayParamsTimer();
    void tRebootTimer();
    void tVSETimer();
    void btnRebootClick();
    void btnClearErrorsClick();

    // ---- subsystem 1: main window, pages, keypad ----
    void btnShowGeneralClick();
    void btnShowRefClick();
    void btnShowGrafClick();
    void btnShowEditorClick();
    void btnShowAdminClick();
    void btnShowECOClick();
    void btnNum1Click(QPushButton *key);
    void btnNumDelClick();
    void btnNumCClick();
    void btnNumEnterClick();
    bool passwd_check(const QString &level);
    void pnlPassPaint();
    void FormKeyDown(int key);
    void btnMaxClick();
    void btnMax_50Click();

    // ---- subsystem 2: ports, VKT-7, VSE, rack, console ----
    void btnActiveCorzinaClick();
    void btnActiveBKTClick();
    void btnActiveVSEClick();
    void btnDisActiveCorzinaClick();
    void SSBKTRxData();
    void bkt7_currentTimer();
    void btnBktSutkiValidClick();
    void btnGetVSEClick();
    void SSCorzinaRxData();
    void ZTcorzinaAfterPost();
    void btnSerialSendClick();
    void lbComandHistoryDblClick();

    // ---- subsystem 3: diagram ----
    QObject *FindComponentEx(const QString &text);
    void createObj_izBase();
    void ZTperemensAfterOpen();
    void ZTperemensAfterPost();
    void btnFormulsClick();
    QVariant ZTmainCalcFields(int row);
    void BitBtn5Click();
    void Button18Click();
    void tAlarmTimer();
    void showRefOnMnemo();
    void hideRefOnMnemo();
    // The display objects' handlers, attached by every build.
    void MyLabelMouseDown(const ObjectMouseEvent &e);
    void MyLabelMouseMove(const ObjectMouseEvent &e);
    void MyLabelMouseUp(const ObjectMouseEvent &e);
    void MyShapeMouseDown(const ObjectMouseEvent &e);
    void MyShapeMouseMove(const ObjectMouseEvent &e);
    void MyShapeMouseUp(const ObjectMouseEvent &e);
    void MyColorProgressMouseDown(const ObjectMouseEvent &e);
    void MyColorProgressMouseMove(const ObjectMouseEvent &e);
    void MyColorProgressMouseUp(const ObjectMouseEvent &e);
    void MySpinEditMouseDown(const ObjectMouseEvent &e);
    void MySpinEditMouseMove(const ObjectMouseEvent &e);
    void MySpinEditMouseUp(const ObjectMouseEvent &e);
    void MyRadioGroupMouseDown(const ObjectMouseEvent &e);
    void MyRadioGroupMouseMove(const ObjectMouseEvent &e);
    void MyRadioGroupMouseUp(const ObjectMouseEvent &e);
    void MySpinEditChange(QObject *sender);
    void MyRadioGroupSelectionChanged(QObject *sender);

    // ---- subsystem 4: central server ----
    void btnSayParamsClick();
    void btnCreateMasterClick();
    void btnGetDBFromServerClick();
    void btnGetImageFromServerClick();
    void btnGetSettingsFromServerClick();
    void btnGetVNCClick();
    void btnUpdFromEthernetClick();
    void btnUploadDbClick();
    void btnUploadPicClick();

    // ---- components ----
    std::unique_ptr<DbConnection> ZConNiz;
    std::unique_ptr<DbConnection> ZConServ;
    std::unique_ptr<LocalDatasets> datasets;
    TimerSet *timers = nullptr;
    SerialPort *SSBKT = nullptr;
    SerialPort *SSVSE = nullptr;
    SerialPort *SSCorzina = nullptr;
    QProcess *topProcess = nullptr;

    // bottom bar and panels
    QWidget *Panel1 = nullptr;
    QPushButton *btnShowGeneral = nullptr;
    QPushButton *btnShowRef = nullptr;
    QPushButton *btnShowGraf = nullptr;
    QPushButton *btnShowEditor = nullptr;
    QPushButton *btnShowAdmin = nullptr;
    QWidget *pnlGeneral = nullptr;
    QLabel *Image1 = nullptr;
    QWidget *pnlEditor = nullptr;
    QWidget *pnlGraf = nullptr;
    QWidget *pnlECO = nullptr;
    QWidget *pnlAdmin = nullptr;
    QWidget *pnlPass = nullptr;

    // keypad
    QLabel *Label9 = nullptr;
    QLineEdit *edtPass = nullptr;
    QPushButton *btnNumEnter = nullptr;
    bool reqRefPanel = false;
    bool reqGrafPanel = false;
    bool reqEditorPanel = false;
    bool reqAdminPanel = false;

    // administrator pages
    QTabWidget *PageControl1 = nullptr;
    QTableView *rxdbgMain = nullptr;
    QTableView *rxdbgFormuls = nullptr;
    QTableView *rxdbgPeremens = nullptr;
    QTableView *rxdbgdbtype = nullptr;
    QTableView *rxdbgAlarm = nullptr;
    QTableView *RxDBGrid7 = nullptr;
    QTableView *rxdbgCorzina = nullptr;
    QTableView *rxdbgObject = nullptr;
    QTableView *rxdbgmodem = nullptr;
    QToolBar *ToolBar1 = nullptr;

    // page "Админ"
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QCheckBox *CheckBox5 = nullptr;
    QCheckBox *CheckBox6 = nullptr;
    QCheckBox *CheckBox10 = nullptr;
    QCheckBox *cbErrorCorzina = nullptr;
    LogView *SynEdit1 = nullptr;
    QComboBox *cbSerialDev = nullptr;
    QLineEdit *edtSerialComand = nullptr;
    QListWidget *lbComandHistory = nullptr;

    // page "Корзина"
    QPlainTextEdit *Memo2 = nullptr;
    QPlainTextEdit *Memo3 = nullptr;
    QPlainTextEdit *Memo4 = nullptr;
    QCheckBox *cbCorzinaLisenerAll = nullptr;
    QCheckBox *CheckBox11 = nullptr;
    QCheckBox *CheckBox3 = nullptr;

    // page "Интернет"
    QLineEdit *edtObjectName = nullptr;
    QComboBox *cbOS = nullptr;
    QPlainTextEdit *Memo5 = nullptr;
    ColorProgress *cp1 = nullptr;

    // ---- subsystem 2 objects: ports and VKT-7 ----
    class Vkt7Link *bkt7Link = nullptr;   // exchanges on SSBKT
    class Vkt7Poll *bkt7Poll = nullptr;   // poll tick and daily archive

    // ---- subsystem 2 objects: VSE, rack, serial console ----
    // Children of the window, released with it.
    class VseClient *vse = nullptr;
    class RackListener *rack = nullptr;
    class RackSlots *rackSlots = nullptr;
    class SerialConsole *serialConsole = nullptr;

    // ---- subsystem 3 objects ----
    class ComponentOwner *components = nullptr;   // what the window owns, by name
    class DisplayObjects *displayObjects = nullptr;
    // Shared pointers, as for subsystem 4 below.
    std::shared_ptr<class RowFormulas> Formul;    // formula variables and component
    std::shared_ptr<class ValueDisplay> valueDisplay;
    std::shared_ptr<class AlarmEvaluation> alarmEvaluation;

    // ---- subsystem 4 objects ----
    // Shared pointers: the window's destructor is compiled without these
    // classes' definitions.
    std::shared_ptr<class ReadingsSender> readingsSender;
    std::shared_ptr<class LayoutPublisher> layoutPublisher;
    std::shared_ptr<class HttpDownloads> httpDownloads;
    std::shared_ptr<class FtpUploads> ftpUploads;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void buildAdminPages();
    void layoutPanels();
    void wireStation();
    void createPortLinks();   // ports and the VKT-7
    void createRackLinks();   // VSE, rack, serial console
    void createDiagram();
    void createServer();
    // Connects a button's click to a handler; a failure that leaves the
    // handler is reported as the toolkit does.
    void onClick(const char *buttonName, void (Form1::*handler)());
    // Opens the keypad for the page of one request flag.
    void openKeypad(bool Form1::*request);

    Settings settings_;
    QStringList settingsWarnings_;
    StationState state_;
};
