// What a protocol engine needs of any main window: the status line and the
// protocol log. Each engine adds what its own program shows.
#pragma once

#include <QString>

class EngineView {
public:
    virtual ~EngineView() = default;
    virtual void SetStatus(const QString &text) = 0;
    // Appends to the protocol log.
    virtual void AppendLog(const QString &text) = 0;
};
