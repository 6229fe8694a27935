// The mnemonic diagram's entry points. The diagram itself is not built yet:
// these are the places where start-up, the timers and the keypad call it.
#include "station/form1.h"

void Form1::createDiagram()
{
}

void Form1::createObj_izBase()
{
}

void Form1::ZTperemensAfterOpen()
{
    btnFormulsClick();
}

void Form1::ZTperemensAfterPost()
{
    btnFormulsClick();
}

void Form1::btnFormulsClick()
{
}

void Form1::BitBtn5Click()
{
}

void Form1::Button18Click()
{
}

void Form1::tAlarmTimer()
{
}

void Form1::showRefOnMnemo()
{
}

void Form1::hideRefOnMnemo()
{
}
