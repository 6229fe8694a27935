// VSE devices, the rack listener, rack slot configuration, serial console.
#include "station/form1.h"

#include <QListWidget>

#include "devices/console.h"
#include "devices/rack_listener.h"
#include "devices/rack_slots.h"
#include "devices/vse.h"
#include "services/dialogs.h"
#include "services/localdatasets.h"
#include "widgets/logview.h"

void Form1::createRackLinks()
{
    vse = new VseClient(*SSVSE, *ZConNiz, *SynEdit1, this);

    RackMonitor monitor;
    monitor.lastMessage = Memo3;
    monitor.workText = Memo2;
    monitor.trace = Memo4;
    monitor.listenAll = cbCorzinaLisenerAll;
    monitor.readSetpoints = CheckBox11;
    monitor.parseResults = CheckBox3;
    monitor.decode = cbErrorCorzina;
    rack = new RackListener(*SSCorzina, *ZConNiz, datasets->ZTcorzina, *SynEdit1, monitor, this);

    rackSlots = new RackSlots(*ZConNiz, datasets->ZTcorzina, datasets->ZTmain, this);

    serialConsole = new SerialConsole(*ZConNiz, {SSCorzina, SSBKT, SSVSE}, cbSerialDev, edtSerialComand,
                                      lbComandHistory, this);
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
    serialConsole->send();
}

void Form1::lbComandHistoryDblClick()
{
    serialConsole->recall();
}
