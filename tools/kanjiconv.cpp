// kanjiconv sm|j|zenkaku: converts standard input to standard output through the
// very converter the programs use.
//   sm       received mail text to Shift_JIS, encoded-words decoded
//   j        Shift_JIS to ISO-2022-JP
//   zenkaku  half-width katakana of a Shift_JIS text to full-width
#include "KanjiConverter.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 2 || (std::strcmp(argv[1], "sm") && std::strcmp(argv[1], "j") && std::strcmp(argv[1], "zenkaku"))) {
        std::fprintf(stderr, "usage: kanjiconv sm|j|zenkaku < input > output\n");
        return 2;
    }
    QByteArray input;
    char buffer[65536];
    for (ssize_t n; (n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
        input.append(buffer, n);
    QByteArray output;
    if (std::strcmp(argv[1], "zenkaku") == 0) {
        output = ToZenkakuKana(input);
    } else {
        SetNkfOption(argv[1]);
        output = NkfConvert(input);
    }
    return std::fwrite(output.constData(), 1, size_t(output.size()), stdout) == size_t(output.size()) ? 0 : 1;
}
