#pragma once

#include <QVariant>
#include <QWidget>

#include <memory>
#include <vector>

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
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolBar;

class AlarmEvaluation;
class ColorProgress;
class ComponentOwner;
class DbConnection;
class DiagramEditor;
class DisplayObjects;
class FtpUploads;
class HttpDownloads;
class LayoutPublisher;
class LocalDatasets;
class LogView;
class RackListener;
class RackSlots;
class ReadingsSender;
class RowFormulas;
class SerialConsole;
class SerialPort;
class SetPointControls;
class TimerSet;
class ValueDisplay;
class VseClient;
class Vkt7Link;
class Vkt7Poll;
struct ObjectMouseEvent;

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
    void Button24Click();
    void createObj_nodel();
    void createObj_del();
    void Obj_del();
    void saveCordObj();
    void BitBtn1Click();
    void BitBtn8Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void BitBtn3Click();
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
    // Ownership: widgets (panels, buttons, grids, the diagram's objects)
    // belong to the window's widget tree and are held here as plain
    // pointers. Every other component is held by a unique_ptr below and
    // released by the destructor in the reverse order of declaration, all
    // of them before the widget tree: subsystem objects first, then the
    // child process, ports, timers, datasets and last the connections.
    std::unique_ptr<DbConnection> ZConNiz;
    std::unique_ptr<DbConnection> ZConServ;
    std::unique_ptr<LocalDatasets> datasets;
    std::unique_ptr<TimerSet> timers;
    std::unique_ptr<SerialPort> SSBKT;
    std::unique_ptr<SerialPort> SSVSE;
    std::unique_ptr<SerialPort> SSCorzina;
    std::unique_ptr<QProcess> topProcess;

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

    // administrator pages; the table grids exist once their page has shown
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

    // diagram editor panel
    QCheckBox *cbEditPosition = nullptr;
    QCheckBox *cbDelete = nullptr;
    QSpinBox *SpinEdit_Font = nullptr;
    QSpinBox *SpinEdit_radius = nullptr;
    QCheckBox *CheckBox4 = nullptr;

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
    std::unique_ptr<Vkt7Link> bkt7Link;   // exchanges on SSBKT
    std::unique_ptr<Vkt7Poll> bkt7Poll;   // poll tick and daily archive

    // ---- subsystem 2 objects: VSE, rack, serial console ----
    std::unique_ptr<VseClient> vse;
    std::unique_ptr<RackListener> rack;
    std::unique_ptr<RackSlots> rackSlots;
    std::unique_ptr<SerialConsole> serialConsole;

    // ---- subsystem 3 objects ----
    // The list of what the window owns, by name; also a child of the window,
    // where a lookup by form name finds it.
    std::unique_ptr<ComponentOwner> components;
    std::unique_ptr<DisplayObjects> displayObjects;
    std::unique_ptr<RowFormulas> Formul;   // formula variables and component
    std::unique_ptr<ValueDisplay> valueDisplay;
    std::unique_ptr<AlarmEvaluation> alarmEvaluation;
    std::unique_ptr<SetPointControls> setPoints;
    std::unique_ptr<DiagramEditor> diagramEditor;   // with the drag state

    // ---- subsystem 4 objects ----
    std::unique_ptr<ReadingsSender> readingsSender;
    std::unique_ptr<LayoutPublisher> layoutPublisher;
    std::unique_ptr<HttpDownloads> httpDownloads;
    std::unique_ptr<FtpUploads> ftpUploads;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void buildAdminPages();
    // Makes the grid and navigator of each table page that shows and has none.
    void buildShownTablePages();
    void buildEditorPanel();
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

    // Table pages whose grid is not made yet: the page and its table.
    struct UnbuiltTablePage {
        QWidget *page;
        size_t table;
    };
    std::vector<UnbuiltTablePage> unbuiltTablePages_;

    Settings settings_;
    QStringList settingsWarnings_;
    StationState state_;
};
