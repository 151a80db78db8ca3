#pragma once
// The program's icons and pictures (res/vesper.qrc), linked into vesper_ui.

#include <QIcon>
#include <QString>

// Registers the resources; call once after QApplication is made.
void InitVesperResources();

// An icon of res/icons by its base name ("new", "vslide"...).
QIcon VesperIcon(const QString& name);
