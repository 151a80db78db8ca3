#include "ui/Resources.h"

#include <QtGlobal>

void InitVesperResources()
{
    // The resource object lives in a static library: referencing it here
    // keeps the linker from dropping it.
    Q_INIT_RESOURCE(vesper);
}

QIcon VesperIcon(const QString& name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}
