#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "services/settings.h"
#include "support/mariadb.h"

class Form1;

// Settings for a window under test: the test's own database, a temporary
// GPIO directory with the files the station writes, a harmless reboot and
// monitor command, no start-up wait.
Settings testSettings(const TestDatabase &db, const QTemporaryDir &dir);
// The same with the local connection's settings given.
Settings testSettings(const DbSettings &local, const QTemporaryDir &dir);

// Creates the GPIO files the station writes into, so that a test can read
// what was written.
void makeGpioFiles(const QString &gpioDir);

// Reads a whole file as text; empty when missing.
QString readTextFile(const QString &path);

// The administrator's table pages make their grids when they first show:
// opens the administrator panel and shows the table pages one after the
// other, so that every grid exists.
void openTablePages(Form1 &form);

// The window with its start-up run, for tests that need the whole station.
// Its 5 s diagram tick (tUpdMnemo) is stopped.
struct StationUnderTest {
    explicit StationUnderTest(bool withDemo = true);
    ~StationUnderTest();
    TestDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<Form1> form;
};
