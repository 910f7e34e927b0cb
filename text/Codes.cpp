#include "Codes.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace {

constexpr char16_t GetaMark = u'\u3013';

class Iconv {
public:
    Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Iconv() { if (ok()) iconv_close(cd_); }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }
private:
    iconv_t cd_;
};

[[noreturn]] void unknownCode(const char *code)
{
    throw std::runtime_error(std::string("文字コード ") + code + " は変換出来ません");
}

} // namespace

namespace Codes {

QString decode(const char *code, QByteArrayView bytes)
{
    Iconv cd("UTF-16LE", code);
    if (!cd.ok())
        unknownCode(code);
    QString out;
    out.reserve(bytes.size());
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char buffer[8192];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(reinterpret_cast<const QChar *>(buffer), (outPtr - buffer) / 2);
        if (r == size_t(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL (a sequence cut at the end): mark one byte and go on.
            out.append(QChar(GetaMark));
            ++in;
            --inLeft;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

QByteArray encode(const char *code, QStringView text)
{
    Iconv cd(code, "UTF-16LE");
    if (!cd.ok())
        unknownCode(code);
    QByteArray out;
    out.reserve(text.size() * 2);
    char *in = reinterpret_cast<char *>(const_cast<QChar *>(text.data()));
    size_t inLeft = size_t(text.size()) * 2;
    QByteArray geta;
    char buffer[8192];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (r == size_t(-1) && errno != E2BIG) {
            if (geta.isNull()) {
                const char16_t mark = GetaMark;
                geta = (QStringView(&mark, 1) == text) ? QByteArray("?") : encode(code, QStringView(&mark, 1));
            }
            out.append(geta);
            // Skip the character that could not be encoded (two units for a surrogate pair).
            const auto *unit = reinterpret_cast<const char16_t *>(in);
            size_t skip = (QChar::isHighSurrogate(unit[0]) && inLeft >= 4
                           && QChar::isLowSurrogate(unit[1])) ? 4 : 2;
            in += skip;
            inLeft -= std::min(skip, inLeft);
        }
    }
    return out;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) { ++i; continue; }
        int follow;
        if (c >= 0xC2 && c <= 0xDF) follow = 1;
        else if (c >= 0xE0 && c <= 0xEF) follow = 2;
        else if (c >= 0xF0 && c <= 0xF4) follow = 3;
        else return false;
        for (int k = 1; k <= follow; ++k)
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
        // Overlong three- and four-byte forms and surrogates.
        if ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] >= 0xA0)
            || (c == 0xF0 && p[i + 1] < 0x90) || (c == 0xF4 && p[i + 1] >= 0x90))
            return false;
        i += follow + 1;
    }
    return true;
}

bool isKnown(const QByteArray &code)
{
    return Iconv("UTF-16LE", code.constData()).ok();
}

} // namespace Codes
