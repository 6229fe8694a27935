#pragma once

#include <QColor>

// A colour of the diagram: 24 bits with red in the low byte, green in the
// middle byte and blue in the high byte; higher bits are ignored.
QColor diagramColor(qint64 value);
