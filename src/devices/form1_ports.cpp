// Ports from table `modem` and the VKT-7 heat calculator.
#include "station/form1.h"

void Form1::createPortLinks()
{
}

void Form1::btnActiveCorzinaClick()
{
}

void Form1::btnActiveBKTClick()
{
}

void Form1::btnActiveVSEClick()
{
}

void Form1::btnDisActiveCorzinaClick()
{
}

void Form1::SSBKTRxData()
{
}

void Form1::bkt7_currentTimer()
{
}

void Form1::btnBktSutkiValidClick()
{
}
