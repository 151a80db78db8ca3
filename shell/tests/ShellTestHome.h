#pragma once
// What every test of the whole program sets up before QApplication: a
// program folder of the run's own (named by VESPER_HOME), holding a copy of
// the shipped "Vesper.ini" when one is given, and a settings folder of its own (XDG_CONFIG_HOME), so
// that no test reads or writes the user's files. StartApplication finishes
// the set-up once QApplication exists.

#include "ui/Resources.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>

struct ShellTestHome {
    QTemporaryDir home;
    QTemporaryDir config;

    explicit ShellTestHome(const QString& shippedSettings)
    {
        qputenv("VESPER_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        if (shippedSettings.isEmpty())
            return;
        QFile::copy(shippedSettings, home.filePath("Vesper.ini"));
        QFile::setPermissions(home.filePath("Vesper.ini"), QFile::ReadOwner | QFile::WriteOwner);
    }

    // C numbers in the settings files, the program's names for QSettings,
    // and its icons.
    static void StartApplication()
    {
        setlocale(LC_NUMERIC, "C");
        QApplication::setOrganizationName("vesper");
        QApplication::setApplicationName("vesper");
        InitVesperResources();
    }
};
