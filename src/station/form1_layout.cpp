// The window's definition: panels, page keys, keypad and the administrator
// pages with every control under its name.
#include "station/form1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <iterator>
#include <limits>

#include "services/localdatasets.h"
#include "station/tablepages.h"
#include "widgets/colorprogress.h"
#include "widgets/logview.h"

namespace {

// Starting window size in pixels. The content area is this size minus the bottom bar, e.g. 783 -
// 29 = 754 pixels high at the design size.
constexpr int kDesignWidth = 1432;
constexpr int kDesignHeight = 783;
// Height of the page-key bar. The panels above it get the remaining window height.
constexpr int kBarHeight = 29;
// Each page key has this width, and visible keys sit side by side at multiples of it.
constexpr int kPageKeyWidth = 200;
// Width of the editor column on the right while pnlEditor is shown; at design size the rest gets
// 1432 - 170 = 1262 pixels.
constexpr int kEditorWidth = 170;
// Fixed keypad size. pnlPassPaint centres the keypad in the window from these dimensions.
constexpr int kPassWidth = 238;
constexpr int kPassHeight = 440;
// Keypad key size. Three keys take 234 pixels, leaving 2 pixels on each side of the 238-pixel
// keypad.
constexpr int kKeyWidth = 78;
constexpr int kKeyHeight = 68;

// Creates a push button owned by parent and gives it the object name, read as Latin-1.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Same as makeButton, for a check box.
QCheckBox *makeCheck(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// Background auto-fill makes the panel paint its palette background. The panels are stacked on the
// same rectangle, so this lets the upper one hide what lies under it.
QWidget *makePanel(QWidget *parent, const char *name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setAutoFillBackground(true);
    return w;
}

// A plain-text memo with an object name, starting empty unless text is given.
QPlainTextEdit *makeMemo(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setPlainText(text);
    return m;
}

// The administrator's table pages, in the order of their tabs.
struct TablePage {
    bool inSettings;   // a tab of "Настройки" itself, else of "Таблица"
    const char *caption;
    // Pointer to a LocalDatasets member, read through datasets in buildShownTablePages.
    Dataset LocalDatasets::*dataset;
    QList<GridColumn> (*columns)();
    const char *grid;
    const char *navigator;
    // Pointer to the Form1 member that buildShownTablePages assigns; until the page is built this
    // method does not set it.
    QTableView *Form1::*member;
};
// Each entry's position is stored in unbuiltTablePages_, so reordering the entries changes which
// tab gets which table. The first entry must stay a "Таблица" tab, because buildAdminPages takes
// PageControl3's widget(0) as the "Основная" page.
const TablePage kTablePages[] = {
    {false, "Основная", &LocalDatasets::ZTmain, mainGridColumns, "rxdbgMain", "DBNavigator2", &Form1::rxdbgMain},
    {false, "Формулы", &LocalDatasets::ZTformuls, formulsGridColumns, "rxdbgFormuls", "DBNavigator3",
     &Form1::rxdbgFormuls},
    {false, "Переменные", &LocalDatasets::ZTperemens, peremensGridColumns, "rxdbgPeremens", "DBNavigator4",
     &Form1::rxdbgPeremens},
    {false, "Тип кнопок", &LocalDatasets::ZTdbtype, dbtypeGridColumns, "rxdbgdbtype", "DBNavigator5",
     &Form1::rxdbgdbtype},
    {false, "Аварии", &LocalDatasets::ZQAlarm, alarmGridColumns, "rxdbgAlarm", "DBNavigator6", &Form1::rxdbgAlarm},
    {false, "Виды слотов", &LocalDatasets::ZTdevice_type, deviceTypeGridColumns, "RxDBGrid7", "DBNavigator7",
     &Form1::RxDBGrid7},
    {false, "Корзина", &LocalDatasets::ZTcorzina, corzinaGridColumns, "rxdbgCorzina", "DBNavigator8",
     &Form1::rxdbgCorzina},
    {false, "Объект", &LocalDatasets::ZTobject, objectGridColumns, "rxdbgObject", "DBNavigator10",
     &Form1::rxdbgObject},
    {true, "Устройства", &LocalDatasets::ZTmodem, modemGridColumns, "rxdbgmodem", "DBNavigator1",
     &Form1::rxdbgmodem},
};

} // namespace

void Form1::buildLayout()
{
    // The window starts at the design size, but layoutPanels places every panel from the actual
    // width and height, so later resizes do not depend on these constants.
    resize(kDesignWidth, kDesignHeight);

    // pnlGeneral is created first. Later siblings stack above earlier ones, so the overlay panels
    // and the keypad cover it when shown.
    pnlGeneral = makePanel(this, "pnlGeneral");
    Image1 = new QLabel(pnlGeneral);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    // Tool tips on the image show even when the window is not active.
    Image1->setAttribute(Qt::WA_AlwaysShowToolTips);

    pnlGraf = makePanel(this, "pnlGraf");
    pnlECO = makePanel(this, "pnlECO");
    pnlAdmin = makePanel(this, "pnlAdmin");
    pnlEditor = makePanel(this, "pnlEditor");
    // The four overlays start hidden. The event filter lets eventFilter react when pnlEditor or
    // pnlAdmin is shown or hidden.
    for (QWidget *w : {pnlGraf, pnlECO, pnlAdmin, pnlEditor}) {
        w->hide();
        w->installEventFilter(this);
    }

    // Bottom bar with the page keys.
    Panel1 = makePanel(this, "Panel1");
    // Copy of the form's font, made bold at 16 pixels for the page keys.
    QFont keyFont = font();
    keyFont.setBold(true);
    keyFont.setPixelSize(16);
    btnShowGeneral = makeButton(Panel1, "btnShowGeneral", QStringLiteral("Главная"));
    btnShowRef = makeButton(Panel1, "btnShowRef", QStringLiteral(" Уставки"));
    btnShowGraf = makeButton(Panel1, "btnShowGraf", QStringLiteral("Графики"));
    btnShowEditor = makeButton(Panel1, "btnShowEditor", QStringLiteral("Редактор"));
    btnShowAdmin = makeButton(Panel1, "btnShowAdmin", QStringLiteral("Админ"));
    for (QPushButton *b : {btnShowGeneral, btnShowRef, btnShowGraf, btnShowEditor, btnShowAdmin}) {
        b->setFont(keyFont);
        // With NoFocus, clicking a key leaves keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
    }
    // The hidden key keeps its place in the list, but layoutPanels gives it no room, so the keys
    // after it close up.
    btnShowGraf->hide();

    // Keypad: the prompt, the code field, four rows of three keys, ENTER.
    pnlPass = makePanel(this, "pnlPass");
    // The size is fixed here and the position is set by pnlPassPaint on each paint.
    pnlPass->resize(kPassWidth, kPassHeight);
    pnlPass->hide();
    // Filtering the keypad lets eventFilter recentre it whenever it is painted.
    pnlPass->installEventFilter(this);
    Label9 = new QLabel(QStringLiteral(" Введите код"), pnlPass);
    Label9->setObjectName(QStringLiteral("Label9"));
    QFont promptFont = font();
    promptFont.setPixelSize(32);
    Label9->setFont(promptFont);
    Label9->setStyleSheet(QStringLiteral("color: red;"));
    // Text area spans the keypad width less 4 pixels on each side: 230 pixels.
    Label9->setGeometry(4, 2, kPassWidth - 8, 40);
    edtPass = new QLineEdit(pnlPass);
    edtPass->setObjectName(QStringLiteral("edtPass"));
    QFont codeFont = font();
    codeFont.setPixelSize(43);
    codeFont.setBold(true);
    edtPass->setFont(codeFont);
    edtPass->setEchoMode(QLineEdit::Password);
    edtPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    edtPass->setMaxLength(std::numeric_limits<int>::max());   // no length limit
    edtPass->setGeometry(4, 44, kPassWidth - 8, 58);
    // Names and captions run row by row: 1 2 3, 4 5 6, 7 8 9, C 0 del.
    const char *keyNames[12] = {"btnNum1", "btnNum2", "btnNum3", "btnNum4", "btnNum5", "btnNum6",
                                "btnNum7", "btnNum8", "btnNum9", "btnNumC", "btnNum0", "btnNumDel"};
    const char *keyCaptions[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", "del"};
    // (238 - 3 * 78) / 2 = 2 pixels from the left edge.
    const int keysLeft = (kPassWidth - 3 * kKeyWidth) / 2;
    const int keysTop = 104;
    // Column is i % 3 and row is i / 3. E.g. i = 10 ("0") lands at column 1, row 3: x = 2 + 78 =
    // 80, y = 104 + 3 * 68 = 308.
    for (int i = 0; i < 12; ++i) {
        QPushButton *k = makeButton(pnlPass, keyNames[i], QString::fromLatin1(keyCaptions[i]));
        QFont f = codeFont;
        // Index 11 is the "del" key; it alone gets 37 pixels instead of 43.
        if (i == 11)
            f.setPixelSize(37);
        k->setFont(f);
        k->setFocusPolicy(Qt::NoFocus);
        k->setGeometry(keysLeft + (i % 3) * kKeyWidth, keysTop + (i / 3) * kKeyHeight, kKeyWidth, kKeyHeight);
    }
    btnNumEnter = makeButton(pnlPass, "btnNumEnter", QStringLiteral("ENTER"));
    btnNumEnter->setFont(codeFont);
    btnNumEnter->setFocusPolicy(Qt::NoFocus);
    // Below the four key rows: 104 + 272 + 2 = 378. The key is then 440 - 2 - 378 = 60 pixels high
    // and 234 wide.
    const int enterTop = keysTop + 4 * kKeyHeight + 2;
    btnNumEnter->setGeometry(keysLeft, enterTop, 3 * kKeyWidth, kPassHeight - 2 - enterTop);

    // Both builders fill panels made above. layoutPanels comes last because it positions all of
    // them, pnlEditor included.
    buildEditorPanel();
    buildAdminPages();
    layoutPanels();
}

// Nests three tab widgets. PageControl1 holds Настройки, Админ, Корзина and Интернет. Настройки
// holds PageControl2 with "Таблица" and "Устройства", and "Таблица" holds PageControl3 with the
// eight other table pages.
void Form1::buildAdminPages()
{
    auto *adminLayout = new QVBoxLayout(pnlAdmin);
    // Zero margins let the tab widget fill the whole panel.
    adminLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(pnlAdmin);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    adminLayout->addWidget(PageControl1);

    // "Настройки": the table pages and the port table.
    auto *tsSettings = new QWidget;
    tsSettings->setObjectName(QStringLiteral("tsSettings"));
    auto *settingsLayout = new QVBoxLayout(tsSettings);
    auto *PageControl2 = new QTabWidget(tsSettings);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    settingsLayout->addWidget(PageControl2);
    auto *tsTables = new QWidget;
    tsTables->setObjectName(QStringLiteral("tsTables"));
    auto *tablesLayout = new QVBoxLayout(tsTables);
    auto *PageControl3 = new QTabWidget(tsTables);
    PageControl3->setObjectName(QStringLiteral("PageControl3"));
    tablesLayout->addWidget(PageControl3);
    PageControl2->addTab(tsTables, QStringLiteral("Таблица"));

    // One page per table: a grid over its dataset with the navigator below,
    // made when the page first shows (most stations never show most of
    // them); until then the page is empty.
    for (size_t i = 0; i < std::size(kTablePages); ++i) {
        const TablePage &p = kTablePages[i];
        auto *page = new QWidget;
        // The layout is owned by the page, so later code reaches it through page->layout().
        new QVBoxLayout(page);
        (p.inSettings ? PageControl2 : PageControl3)->addTab(page, QString::fromUtf8(p.caption));
        // Records the page and its index into kTablePages. buildShownTablePages removes the entry
        // once the page is built.
        unbuiltTablePages_.push_back({page, i});
    }
    // A change at any of the three tab levels can reveal a table page, so every level triggers the
    // check.
    for (QTabWidget *tabs : {PageControl1, PageControl2, PageControl3})
        connect(tabs, &QTabWidget::currentChanged, this, &Form1::buildShownTablePages);

    // The tool bar over the grid of "Основная", there from the start.
    QWidget *mainPage = PageControl3->widget(0);
    ToolBar1 = new QToolBar(mainPage);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    for (auto [name, caption] : {std::pair{"btnFormuls", "Формулы"},
                                 std::pair{"btnGetAllTables", "Подключение"},
                                 std::pair{"btnDBDisconnect", "Отключение от БД"}}) {
        QPushButton *b = makeButton(ToolBar1, name, QString::fromUtf8(caption));
        b->setFixedWidth(160);
        ToolBar1->addWidget(b);
    }
    // The tool bar enters the page's layout before any grid exists, so it takes the first place
    // there.
    static_cast<QVBoxLayout *>(mainPage->layout())->addWidget(ToolBar1);

    // "Админ".
    auto *tsAdmin = new QWidget;
    tsAdmin->setObjectName(QStringLiteral("tsAdmin"));
    // Column 0 holds the buttons across both rows. Column 1 holds the log above and the port
    // console below, and is the only column given stretch.
    auto *adminGrid = new QGridLayout(tsAdmin);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(makeButton(tsAdmin, "btnMax", QStringLiteral("Max")));
    buttons->addWidget(makeButton(tsAdmin, "btnMax_50", QStringLiteral("Max - 50")));
    buttons->addWidget(makeButton(tsAdmin, "btnClose", QStringLiteral("Закрыть")));
    buttons->addWidget(makeButton(tsAdmin, "btnReboot", QStringLiteral("Перезагрузка")));
    CheckBox1 = makeCheck(tsAdmin, "CheckBox1", QStringLiteral("Таймер Alarm"));
    CheckBox2 = makeCheck(tsAdmin, "CheckBox2", QStringLiteral("Таймер передачи показаний"));
    CheckBox5 = makeCheck(tsAdmin, "CheckBox5", QStringLiteral("Таймер BKT7"));
    CheckBox6 = makeCheck(tsAdmin, "CheckBox6", QStringLiteral("Таймер ВСЭ"));
    for (QCheckBox *c : {CheckBox1, CheckBox2, CheckBox5, CheckBox6})
        buttons->addWidget(c);
    buttons->addSpacing(12);
    buttons->addWidget(makeButton(tsAdmin, "btnActiveVSE", QStringLiteral("Подключение ВСЭ")));
    buttons->addWidget(makeButton(tsAdmin, "btnGetVSE", QStringLiteral("Получить данные ВСЭ")));
    buttons->addWidget(makeButton(tsAdmin, "btnActiveCorzina", QStringLiteral("Подключение корзины")));
    buttons->addWidget(makeButton(tsAdmin, "btnDisActiveCorzina", QStringLiteral("Закрыть порт корзины")));
    buttons->addWidget(makeButton(tsAdmin, "btnActiveBKT", QStringLiteral("Подключение ВКТ")));
    buttons->addWidget(makeButton(tsAdmin, "btnBktSutkiValid", QStringLiteral("Проверка суток ВКТ")));
    cbErrorCorzina = makeCheck(tsAdmin, "cbErrorCorzina", QStringLiteral("Расшифровка корзины"));
    CheckBox10 = makeCheck(tsAdmin, "CheckBox10", QStringLiteral("Показывать ошибки"));
    buttons->addWidget(cbErrorCorzina);
    buttons->addWidget(CheckBox10);
    // The stretch pushes the buttons and boxes to the top.
    buttons->addStretch(1);
    adminGrid->addLayout(buttons, 0, 0, 2, 1);

    auto *logBox = new QVBoxLayout;
    auto *logCaption = new QLabel(QStringLiteral("Исключения"), tsAdmin);
    logCaption->setObjectName(QStringLiteral("lblErrors"));
    logBox->addWidget(logCaption);
    SynEdit1 = new LogView(tsAdmin);
    // Stretch factor 1 gives the log the spare height of its column.
    logBox->addWidget(SynEdit1, 1);
    logBox->addWidget(makeButton(tsAdmin, "btnClearErrors", QStringLiteral("Очистить")));
    adminGrid->addLayout(logBox, 0, 1);

    auto *console = new QGroupBox(QStringLiteral("Ручное управление портом"), tsAdmin);
    console->setObjectName(QStringLiteral("gbSerialConsole"));
    auto *consoleLayout = new QGridLayout(console);
    cbSerialDev = new QComboBox(console);
    cbSerialDev->setObjectName(QStringLiteral("cbSerialDev"));
    cbSerialDev->addItems({QStringLiteral("Корзина"), QStringLiteral("ВКТ"), QStringLiteral("ВСЕ")});
    // "Корзина" is the device chosen at start.
    cbSerialDev->setCurrentIndex(0);
    edtSerialComand = new QLineEdit(console);
    edtSerialComand->setObjectName(QStringLiteral("edtSerialComand"));
    lbComandHistory = new QListWidget(console);
    lbComandHistory->setObjectName(QStringLiteral("lbComandHistory"));
    consoleLayout->addWidget(cbSerialDev, 0, 0);
    consoleLayout->addWidget(edtSerialComand, 0, 1);
    consoleLayout->addWidget(makeButton(console, "btnSerialSend", QStringLiteral("Отправить")), 0, 2);
    consoleLayout->addWidget(lbComandHistory, 1, 0, 1, 3);
    adminGrid->addWidget(console, 1, 1);
    adminGrid->setColumnStretch(1, 1);

    // "Корзина": the rack monitor.
    auto *tsCorzina = new QWidget;
    tsCorzina->setObjectName(QStringLiteral("tsCorzina"));
    auto *rackLayout = new QGridLayout(tsCorzina);
    rackLayout->addWidget(new QLabel(QStringLiteral("Корзина:"), tsCorzina), 0, 0);
    Memo3 = makeMemo(tsCorzina, "Memo3");
    Memo2 = makeMemo(tsCorzina, "Memo2", QStringLiteral("Memo2"));
    Memo4 = makeMemo(tsCorzina, "Memo4", QStringLiteral("Memo4"));
    // Each memo spans all three columns, one row apiece.
    rackLayout->addWidget(Memo3, 1, 0, 1, 3);
    rackLayout->addWidget(Memo2, 2, 0, 1, 3);
    rackLayout->addWidget(Memo4, 3, 0, 1, 3);
    cbCorzinaLisenerAll = makeCheck(tsCorzina, "cbCorzinaLisenerAll", QStringLiteral("Слушать все"));
    CheckBox11 = makeCheck(tsCorzina, "CheckBox11", QStringLiteral("Читать уставки"));
    CheckBox3 = makeCheck(tsCorzina, "CheckBox3", QStringLiteral("результаты парса"));
    rackLayout->addWidget(cbCorzinaLisenerAll, 4, 0);
    rackLayout->addWidget(CheckBox11, 4, 1);
    rackLayout->addWidget(CheckBox3, 4, 2);

    // "Интернет": the central-server exchange.
    auto *tsInternet = new QWidget;
    tsInternet->setObjectName(QStringLiteral("tsInternet"));
    auto *net = new QGridLayout(tsInternet);
    net->addWidget(makeButton(tsInternet, "btnSayParams", QStringLiteral("Передать показания")), 0, 0);
    net->addWidget(makeButton(tsInternet, "btnCreateMaster", QStringLiteral("Мастер таблица")), 1, 0);
    net->addWidget(makeButton(tsInternet, "btnGetDBFromServer", QStringLiteral("Скачать базу")), 2, 0);
    net->addWidget(makeButton(tsInternet, "btnGetImageFromServer", QStringLiteral("Скачать схему")), 3, 0);
    net->addWidget(makeButton(tsInternet, "btnGetSettingsFromServer", QStringLiteral("Получить команды")), 4, 0);
    net->addWidget(makeButton(tsInternet, "btnGetRefsFromServer", QStringLiteral("Получить уставки и настройки")), 5, 0);
    net->addWidget(makeButton(tsInternet, "btnGetVNC", QStringLiteral("VNC")), 6, 0);
    cbOS = new QComboBox(tsInternet);
    cbOS->setObjectName(QStringLiteral("cbOS"));
    // Editable, so a value other than the four listed can be typed.
    cbOS->setEditable(true);
    cbOS->addItems({QStringLiteral("Windows"), QStringLiteral("Raspberry"), QStringLiteral("Linux x32"),
                    QStringLiteral("Linux x64")});
    cbOS->setCurrentIndex(0);
    net->addWidget(cbOS, 6, 1);
    net->addWidget(makeButton(tsInternet, "btnUpdFromEthernet", QStringLiteral("Обновить по интернету")), 7, 0);
    net->addWidget(makeButton(tsInternet, "btnUploadDb", QStringLiteral("Отправить БД на сервер")), 8, 0);
    net->addWidget(makeButton(tsInternet, "btnUploadPic", QStringLiteral("Отправить мнемосхему на сервер")), 9, 0);
    net->addWidget(new QLabel(QStringLiteral("Имя Объекта"), tsInternet), 0, 2);
    edtObjectName = new QLineEdit(QStringLiteral("ZELM4"), tsInternet);
    edtObjectName->setObjectName(QStringLiteral("edtObjectName"));
    net->addWidget(edtObjectName, 0, 3);
    net->addWidget(new QLabel(QStringLiteral("Команды для настроек:"), tsInternet), 1, 2);
    Memo5 = makeMemo(tsInternet, "Memo5");
    // Memo5 takes rows 2 to 8 in columns 2 and 3, between its caption and the status row.
    net->addWidget(Memo5, 2, 2, 7, 2);
    net->addWidget(new QLabel(QStringLiteral("Статус"), tsInternet), 9, 2);
    cp1 = new ColorProgress(tsInternet);
    cp1->setObjectName(QStringLiteral("cp1"));
    cp1->setFixedSize(304, 20);
    net->addWidget(cp1, 9, 3);
    net->setColumnStretch(3, 1);

    // currentChanged is already connected, so adding tabs may call buildShownTablePages. pnlAdmin
    // is still hidden then, so no page counts as visible and nothing is built yet.
    PageControl1->addTab(tsSettings, QStringLiteral("Настройки"));
    PageControl1->addTab(tsAdmin, QStringLiteral("Админ"));
    PageControl1->addTab(tsCorzina, QStringLiteral("Корзина"));
    PageControl1->addTab(tsInternet, QStringLiteral("Интернет"));
    // The "Админ" tab is the one shown first when the panel opens.
    PageControl1->setCurrentWidget(tsAdmin);
}

// Places the panels by hand from the window size, with no layout manager. It runs on every resize
// and whenever pnlEditor is shown or hidden.
void Form1::layoutPanels()
{
    const int w = width();
    const int h = height();
    // qMax keeps sizes at zero for a window shorter than the bar or narrower than the editor.
    const int areaHeight = qMax(0, h - kBarHeight);
    // isVisibleTo(this) reads the panel's own shown state within the form, so it works before the
    // window is on screen. E.g. at 1432 wide with the editor shown, the area is 1262 and the
    // editor sits at x = 1262 with width 170.
    const int editorWidth = pnlEditor->isVisibleTo(this) ? kEditorWidth : 0;
    const int areaWidth = qMax(0, w - editorWidth);

    pnlGeneral->setGeometry(0, 0, areaWidth, areaHeight);
    Image1->setGeometry(0, 0, areaWidth, areaHeight);
    for (QWidget *overlay : {pnlGraf, pnlECO, pnlAdmin})
        overlay->setGeometry(0, 0, areaWidth, areaHeight);
    // A hidden editor gets zero width at the right edge.
    pnlEditor->setGeometry(areaWidth, 0, editorWidth ? kEditorWidth : 0, areaHeight);

    Panel1->setGeometry(0, h - kBarHeight, w, kBarHeight);
    int x = 0;
    for (QPushButton *b : {btnShowGeneral, btnShowRef, btnShowGraf, btnShowEditor, btnShowAdmin}) {
        // A hidden key still gets geometry at the current x; the next visible key reuses that x.
        // With Графики hidden, Редактор starts at 400.
        b->setGeometry(x, 0, kPageKeyWidth, kBarHeight);
        if (!b->isHidden())   // a hidden key takes no place in the row
            x += kPageKeyWidth;
    }

    // Raising the keypad keeps it above the overlays after a relayout.
    pnlPass->raise();
}

void Form1::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first, then the panels follow the new size.
    QWidget::resizeEvent(event);
    layoutPanels();
}

void Form1::buildShownTablePages()
{
    // A page shows when the administrator panel is open with the page's tab
    // and the tabs above it current.
    for (auto it = unbuiltTablePages_.begin(); it != unbuiltTablePages_.end();) {
        if (!it->page->isVisibleTo(this)) {
            ++it;
            continue;
        }
        const TablePage &p = kTablePages[it->table];
        // Builds the grid over the page's dataset with that table's columns and names, and stores
        // it in the Form1 member the entry points to.
        this->*p.member = fillTablePage(it->page, (*datasets).*p.dataset, p.columns(), p.grid, p.navigator);
        // erase returns the next entry, and a built page leaves the list, so it is never built
        // twice.
        it = unbuiltTablePages_.erase(it);
    }
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // The editor panel narrows the rest while it is shown, also before the
    // window itself is on screen.
    if (watched == pnlEditor && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        layoutPanels();
    // Opening the admin panel fires no currentChanged when the tabs are already current, so the
    // visible pages are checked here too.
    if (watched == pnlAdmin && event->type() == QEvent::ShowToParent)
        buildShownTablePages();
    // Every paint of the keypad recentres it in the window.
    if (watched == pnlPass && event->type() == QEvent::Paint)
        pnlPassPaint();
    // Returns the base result, so the watched panels still get their events.
    return QWidget::eventFilter(watched, event);
}
