// kanjiconv sm|j|zenkaku: converts standard input to standard output through the
// very converter the programs use.
//   sm       received mail text to Shift_JIS, encoded-words decoded; streamed
//            in pieces of about a megabyte cut at line ends (SmStream), so its
//            memory stays small however long the input is
//   j        Shift_JIS to ISO-2022-JP
//   zenkaku  half-width katakana of a Shift_JIS text to full-width
#include "KanjiConverter.h"
#include "SmStream.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
constexpr qsizetype PieceSize = 1024 * 1024;

bool writeAll(QByteArrayView bytes)
{
    return std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2 || (std::strcmp(argv[1], "sm") && std::strcmp(argv[1], "j") && std::strcmp(argv[1], "zenkaku"))) {
        std::fprintf(stderr, "usage: kanjiconv sm|j|zenkaku < input > output\n");
        return 2;
    }
    static char buffer[65536];
    if (std::strcmp(argv[1], "sm") == 0) {
        bool written = true;
        SmStream stream([&written](QByteArrayView out) { written = written && writeAll(out); }, PieceSize);
        for (ssize_t n; (n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
            stream.Add(QByteArrayView(buffer, n));
        stream.Finish();
        return written && std::fflush(stdout) == 0 ? 0 : 1;
    }
    QByteArray input;
    for (ssize_t n; (n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
        input.append(buffer, n);
    QByteArray output;
    if (std::strcmp(argv[1], "zenkaku") == 0) {
        output = ToZenkakuKana(input);
    } else {
        SetNkfOption(argv[1]);
        output = NkfConvert(input);
    }
    return writeAll(output) && std::fflush(stdout) == 0 ? 0 : 1;
}
