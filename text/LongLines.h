// Mail lines too long to show. A line of more than MaxShownLine bytes as
// received (its line end not counted) is shown as its first MaxShownLine bytes,
// cut back to where a character of its code ends (never inside a multi-byte
// character or an ISO-2022-JP escape sequence or pair), and then LeftOutMarker
// with the count of the line's bytes not shown. Laying out one line of tens of
// megabytes would hold the window for many seconds and take gigabytes.
#pragma once

#include "JapaneseDecode.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

inline constexpr qsizetype MaxShownLine = 1024 * 1024;

// How many bytes of `line` (at least `limit` of them, without its line end)
// can be shown: `limit`, or less so that no character of `code` is cut.
qsizetype LineCutPoint(QByteArrayView line, InputCode code, qsizetype limit = MaxShownLine);

// "…（以下 N バイト省略）": what stands after a cut line.
QString LeftOutMarker(qint64 bytes);

// The code a MIME charset's bytes are cut by; an unknown or missing charset by
// the line's own look.
InputCode CharsetLineCode(const QByteArray &charset, QByteArrayView line);

// Text of `bytes`, each line cut as above: the runs of lines shown whole and
// the kept part of each cut line are converted by `convert` (each run and each
// kept part ending at a line end or at the cut), and `code` says where a line
// may be cut.
QString TextWithLongLinesCut(QByteArrayView bytes, const std::function<InputCode(QByteArrayView)> &code,
                             const std::function<QString(QByteArrayView)> &convert);
