/*
 * Text helpers for the rack protocol: they find a slot's marked block in a message, cut it into
 * fixed-width fields, read a field as a number, and format the set-point list and the trace time.
 * findRackBlock does the finding, and Poisk only returns its inner text. The listener cuts a found
 * segment with cutRackFields and converts each piece with rackNumber, which runs the C-locale
 * conversion only on text that isRackNumberText accepts.
 */
#include "devices/rack.h"

#include <QLocale>

#include <cmath>

#include "services/columns.h"

std::optional<RackBlock> findRackBlock(const QString &text, const QString &start, const QString &end)
{
    if (text.isEmpty() || start.isEmpty() || end.isEmpty())
        return std::nullopt;
    const int s = text.indexOf(start);
    if (s < 0)
        return std::nullopt;
    // The end mark is searched only after the whole start mark. For "a<3<xyz>3>b" and slot 3 this
    // gives s=1, from=4, e=7, length=7+3-1=9 and inner "xyz".
    const int from = s + int(start.size());
    const int e = text.indexOf(end, from);
    if (e < 0)
        return std::nullopt;
    RackBlock block;
    block.pos = s;
    block.length = e + int(end.size()) - s;
    block.inner = text.mid(from, e - from);
    return block;
}

QString Poisk(const QString &text, const QString &start, const QString &end)
{
    const auto block = findRackBlock(text, start, end);
    return block ? block->inner : QString();
}

QString rackStartMark(const QString &num)
{
    return QLatin1Char('<') + num + QLatin1Char('<');
}

QString rackEndMark(const QString &num)
{
    return QLatin1Char('>') + num + QLatin1Char('>');
}

std::optional<QStringList> cutRackFields(const QString &segment, int width, int count)
{
    // The product is taken in qsizetype so that width times count cannot overflow int.
    // "+01.5-02.0" with width 5 and count 2 gives "+01.5" and "-02.0"; a segment of 9 or 11
    // characters gives nullopt.
    if (width <= 0 || count <= 0 || segment.size() != qsizetype(width) * count)
        return std::nullopt;
    QStringList fields;
    fields.reserve(count);
    for (int k = 0; k < count; ++k)
        fields.append(segment.mid(qsizetype(k) * width, width));
    return fields;
}

namespace {

// An optional sign, digits with an optional "." and fraction (at least one
// digit in all), an optional exponent: Latin digits only.
bool isRackNumberText(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            ++i;
        return i - from;
    };
    auto sign = [&] {
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            ++i;
    };
    sign();
    qsizetype mantissa = digits();
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        mantissa += digits();
    }
    // A bare sign or a lone "." has no digits and fails here. "1e" and "1e+" fail at the exponent,
    // and "1,5" stops at the comma, so i never reaches n.
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        sign();
        if (digits() == 0)
            return false;
    }
    return i == n;
}

} // namespace

std::optional<double> rackNumber(const QString &field)
{
    const QString text = field.trimmed();
    if (!isRackNumberText(text))
        return std::nullopt;
    bool ok = false;
    // The C locale keeps "." as the separator whatever the system locale. A value such as "1e999"
    // passes the text check but is turned away here because it is not finite.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString rackSetpointList(const QList<QVariant> &refs)
{
    QStringList items;
    items.reserve(refs.size());
    for (const QVariant &ref : refs)
        items.append(readText(ref));
    return items.join(QLatin1Char(','));
}

QString rackTraceDateTime(const QDateTime &dt)
{
    const QString date = dt.toString(QStringLiteral("d-M-yy"));
    if (dt.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + dt.toString(QStringLiteral("hh:mm:ss"));
}
