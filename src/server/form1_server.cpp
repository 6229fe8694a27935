// The central-server exchange: readings, layout, downloads, uploads.
#include "station/form1.h"

// Each handler in this file returns at once, touching neither the server, the window nor any
// state.
void Form1::createServer()
{
}

void Form1::btnSayParamsClick()
{
}

void Form1::btnCreateMasterClick()
{
}

void Form1::btnGetDBFromServerClick()
{
}

void Form1::btnGetImageFromServerClick()
{
}

void Form1::btnGetSettingsFromServerClick()
{
}

void Form1::btnGetVNCClick()
{
}

// Returns immediately, like the other handlers here.
void Form1::btnUpdFromEthernetClick()
{
}

void Form1::btnUploadDbClick()
{
}

void Form1::btnUploadPicClick()
{
}
