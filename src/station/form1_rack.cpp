// VSE devices, the rack listener, rack slot configuration, serial console.
#include "station/form1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include "devices/console.h"
#include "devices/rack_listener.h"
#include "devices/rack_slots.h"
#include "devices/serialport.h"
#include "devices/vse.h"
#include "services/dialogs.h"
#include "services/localdatasets.h"
#include "widgets/logview.h"

namespace {

// Keeps `option` equal to the box's state from now on.
void follow(QCheckBox *box, bool &option)
{
    option = box->isChecked();
    QObject::connect(box, &QCheckBox::toggled, box, [&option](bool on) { option = on; });
}

} // namespace

void Form1::createRackLinks()
{
    vse = std::make_unique<VseClient>(*SSVSE, *ZConNiz, *SynEdit1);
    // Failed lines close their ports as the VKT-7's does (form1_ports.cpp).
    SSVSE->setFailureHandler([this](const QString &reason) {
        toLog(QStringLiteral("Порт ВСЭ закрыт: ") + reason, true, true);
        CheckBox6->setChecked(false);
    });
    SSCorzina->setFailureHandler([this](const QString &reason) {
        toLog(QStringLiteral("Порт корзины закрыт: ") + reason, true, true);
    });

    rack = std::make_unique<RackListener>(*SSCorzina, *ZConNiz, datasets->ZTcorzina, *SynEdit1);
    RackMonitorOptions &options = rack->options();
    follow(cbCorzinaLisenerAll, options.listenAll);
    follow(CheckBox11, options.readSetpoints);
    follow(CheckBox3, options.parseResults);
    follow(cbErrorCorzina, options.decode);
    connect(rack.get(), &RackListener::messageShown, Memo3, &QPlainTextEdit::setPlainText);
    connect(rack.get(), &RackListener::messageHeard, Memo3, &QPlainTextEdit::appendPlainText);
    connect(rack.get(), &RackListener::workTextChanged, Memo2, &QPlainTextEdit::setPlainText);
    connect(rack.get(), &RackListener::traced, Memo4, &QPlainTextEdit::appendPlainText);

    rackSlots = std::make_unique<RackSlots>(*ZConNiz, datasets->ZTcorzina, datasets->ZTmain);

    serialConsole = std::make_unique<SerialConsole>(
        *ZConNiz, std::array<SerialPort *, 3>{SSCorzina.get(), SSBKT.get(), SSVSE.get()});
    connect(serialConsole.get(), &SerialConsole::sent, lbComandHistory,
            [this](const QString &line) { lbComandHistory->addItem(line); });
    connect(lbComandHistory, &QListWidget::itemDoubleClicked, this,
            [this] { dialogs::guarded([this] { lbComandHistoryDblClick(); }); });
}

void Form1::btnGetVSEClick()
{
    vse->poll();
}

void Form1::SSCorzinaRxData()
{
    rack->SSCorzinaRxData();
}

void Form1::ZTcorzinaAfterPost()
{
    rackSlots->ZTcorzinaAfterPost();
}

void Form1::btnSerialSendClick()
{
    serialConsole->send(cbSerialDev->currentIndex(), edtSerialComand->text());
}

// Puts the selected history line, prefix included, into the command edit.
void Form1::lbComandHistoryDblClick()
{
    QListWidgetItem *line = lbComandHistory->currentItem();
    if (!line || !line->isSelected())
        return;
    edtSerialComand->setText(line->text());
}
