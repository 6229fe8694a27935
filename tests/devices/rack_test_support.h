// Helpers shared by the device tests of the VSE, rack and console.
#pragma once

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <ostream>

#include "devices/rack_listener.h"
#include "pty_device.h"
#include "services/dialogs.h"

// Lets the window handle its events until `done` holds or `timeoutMs` pass.
inline bool pumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

// Lets the window handle its events for `ms`.
inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

inline QString ptyPath(const PtyDevice &device)
{
    return QString::fromStdString(device.slavePath());
}

inline QByteArray receivedBytes(const PtyDevice &device)
{
    const auto bytes = device.received();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// The rack monitor's controls, standing alone, wired to a listener as the
// window wires its own.
struct RackMonitorWidgets {
    RackMonitorWidgets()
    {
        memo2.setPlainText(QStringLiteral("Memo2"));
        memo4.setPlainText(QStringLiteral("Memo4"));
    }
    void attach(RackListener &listener)
    {
        RackMonitorOptions &options = listener.options();
        const std::pair<QCheckBox *, bool *> switches[] = {{&listenAll, &options.listenAll},
                                                           {&readSetpoints, &options.readSetpoints},
                                                           {&parseResults, &options.parseResults},
                                                           {&decode, &options.decode}};
        for (const auto &[box, option] : switches) {
            *option = box->isChecked();
            QObject::connect(box, &QCheckBox::toggled, box, [option = option](bool on) { *option = on; });
        }
        QObject::connect(&listener, &RackListener::messageShown, &memo3, &QPlainTextEdit::setPlainText);
        QObject::connect(&listener, &RackListener::messageHeard, &memo3, &QPlainTextEdit::appendPlainText);
        QObject::connect(&listener, &RackListener::workTextChanged, &memo2, &QPlainTextEdit::setPlainText);
        QObject::connect(&listener, &RackListener::traced, &memo4, &QPlainTextEdit::appendPlainText);
    }
    QPlainTextEdit memo2, memo3, memo4;
    QCheckBox listenAll, readSetpoints, parseResults, decode;
};

// Scripted answers to the confirmation box, and the texts shown, for the
// life of the object.
struct ScriptedDialogs {
    ScriptedDialogs()
    {
        dialogs::setConfirmHandler([this](const QString &text) {
            questions << text;
            return answer;
        });
        dialogs::setInformHandler([this](const QString &text) { messages << text; });
    }
    ~ScriptedDialogs()
    {
        dialogs::setConfirmHandler(nullptr);
        dialogs::setInformHandler(nullptr);
    }
    bool answer = true;
    QStringList questions;
    QStringList messages;
};
