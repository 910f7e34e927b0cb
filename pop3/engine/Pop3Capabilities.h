// The capabilities a POP3 server lists in its answer to CAPA (RFC 2449, 5):
// one per line, a name and its arguments. Names are compared without regard
// to letter case. A server that refuses CAPA has none. At most MaxNames are
// kept, each name at most 64 characters. Pure.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

class Pop3Capabilities {
public:
    static constexpr int MaxNames = 64;

    // Adds the whole lines of a piece of the answer (status line and "." not included).
    void Add(QByteArrayView lines);
    bool Has(QByteArrayView name) const { return names_.contains(name.toByteArray().toUpper()); }
    bool IsEmpty() const { return names_.isEmpty(); }

private:
    QSet<QByteArray> names_;
};
