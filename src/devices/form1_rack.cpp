// VSE devices, the rack listener, rack slot configuration, serial console.
#include "station/form1.h"

void Form1::createRackLinks()
{
}

void Form1::btnGetVSEClick()
{
}

void Form1::SSCorzinaRxData()
{
}

void Form1::ZTcorzinaAfterPost()
{
}

void Form1::btnSerialSendClick()
{
}

void Form1::lbComandHistoryDblClick()
{
}
