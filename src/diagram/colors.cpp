/*
 * Unpacks a stored colour number into a QColor, red lowest.
 */
#include "diagram/colors.h"

QColor diagramColor(qint64 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
