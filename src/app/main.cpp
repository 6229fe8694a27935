/*
 * Starts the station: makes the application object, loads the settings along with any warnings,
 * and shows the main form until the event loop ends.
 */
#include "services/application.h"
#include "services/settings.h"
#include "station/form1.h"

int main(int argc, char *argv[])
{
    StationApplication app(argc, argv);

    QStringList warnings;
    const Settings settings = loadSettings(settingsPath(), &warnings);

    Form1 form(settings, warnings);
    form.show();
    return app.exec();
}
