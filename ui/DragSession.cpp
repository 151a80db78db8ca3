/*
 * Provides the one application-wide drag session, built on first call.
 */
#include "ui/DragSession.h"

DragSession& TheDragSession()
{
    static DragSession session;
    return session;
}
