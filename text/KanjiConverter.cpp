/*
 * Converts received bytes to Shift_JIS or text first and decodes encoded-words in that result, or
 * turns Shift_JIS into ISO-2022-JP; NkfConvert chooses by one option shared by the whole process,
 * which ReceivedConverter does not consult.
 */
#include "KanjiConverter.h"

#include "EncodedWords.h"
#include "JapaneseDecode.h"

namespace {
QByteArray &option()
{
    static QByteArray o = "sm";
    return o;
}
} // namespace

void SetNkfOption(const QByteArray &o)
{
    option() = o;
}

QByteArray NkfConvert(QByteArrayView input)
{
    const QByteArray &o = option();
    // Tested first, so 'm' has no effect beside 'j'.
    if (o.contains('j'))
        return SjisToIso2022Jp(input);
    QByteArray sjis = ReceivedToSjis(input);
    if (o.contains('m'))
        sjis = DecodeEncodedWords(sjis);
    return sjis;
}

QByteArray ReceivedConverter::Convert(QByteArrayView piece, bool headerLines, ReceivedDecoder::JisStep jisStep)
{
    return DecodeEncodedWords(decoder_.ToSjis(piece, jisStep), headerLines);
}

QString ReceivedConverter::ConvertText(QByteArrayView piece, bool headerLines, ReceivedDecoder::JisStep jisStep)
{
    return DecodeEncodedWordsInText(decoder_.ToText(piece, jisStep), headerLines);
}

QByteArray ReadConverterOutput(QByteArray output)
{
    // With this NUL in place indexOf cannot return -1, even for empty output.
    output.append('\0');
    output[output.indexOf('\0')] = ' ';
    qsizetype begin = 0, end = output.size();
    while (begin < end && output[begin] == ' ')
        ++begin;
    while (end > begin && output[end - 1] == ' ')
        --end;
    return output.sliced(begin, end - begin);
}
