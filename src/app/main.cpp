#include <QApplication>

#include "station/dialogs.h"
#include "station/form1.h"
#include "station/settings.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("velmora1"));

    QStringList warnings;
    const Settings settings = loadSettings(settingsPath(), &warnings);

    Form1 form(settings, warnings);
    form.show();
    return app.exec();
}
