// The argument text of the hand-off: written from received values by the
// mailbox program, read by the sending program (each key at its first
// occurrence, a value up to the first blank outside double quotes, the subject
// to the end). The input is read once as a typed argument text, and once
// split at TAB into the five values the mailbox program writes.
#include "FuzzSupport.h"

#include "HandOff.h"
#include "SubjectRules.h"

namespace {

// The sending program's reading of its argument text.
void readArguments(const QString &arguments)
{
    const QString t = TrimSpaces(arguments);
    if (!t.contains(QStringLiteral("-TO:")) || !t.contains(QStringLiteral("-FROM:")))
        return;
    for (const QString &key : {QStringLiteral("-TO:"), QStringLiteral("-FROM:"), QStringLiteral("-FROMNAME:"),
                               QStringLiteral("-TONAME:")}) {
        const qsizetype p = t.indexOf(key);
        if (p >= 0)
            GetSpaceMade(t.mid(p + key.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(Fuzz::bytes(data, size));
    readArguments(input);
    const QStringList values = input.split(u'\t');
    const auto value = [&](int i) { return i < values.size() ? values[i] : QString(); };
    readArguments(HandOff::ArgumentText(value(0), value(1), value(2), value(3), value(4)));
    return 0;
}
