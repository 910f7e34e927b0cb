"""The demo mailbox: a dozen Japanese mails in the encodings that real mail
uses (ISO-2022-JP, UTF-8, Shift_JIS, EUC-JP bodies; MIME encoded-words, B and
Q, in names and subjects), a thread of three, a long mail and one with Cc and
Reply-To. Each is a Maildir file with LF line ends. Bodies are sent as they
are (7bit or 8bit): the mailbox program shows a body without undoing a
transfer encoding."""
import base64

ME = "taro@example.jp"


def word(text, charset="ISO-2022-JP", kind="B"):
    """One encoded-word; ISO-2022-JP text ends in ASCII, as each word must."""
    codec = {"ISO-2022-JP": "iso2022_jp", "UTF-8": "utf-8", "Shift_JIS": "cp932", "EUC-JP": "euc_jp"}[charset]
    raw = text.encode(codec)
    if kind == "B":
        return "=?%s?B?%s?=" % (charset, base64.b64encode(raw).decode("ascii"))
    q = "".join(chr(b) if (chr(b).isalnum() and b < 128) else "=%02X" % b for b in raw)
    return "=?%s?Q?%s?=" % (charset, q)


def words(text, charset="ISO-2022-JP", size=10):
    """A long text as several encoded-words on folded lines."""
    parts = [word(text[i:i + size], charset) for i in range(0, len(text), size)]
    return "\n ".join(parts)


def address(name, addr, charset="ISO-2022-JP"):
    return "%s <%s>" % (word(name, charset), addr)


def mail(headers, body, charset="ISO-2022-JP", transfer="7bit"):
    """Header lines (name, value) and a body text, as the bytes of a Maildir file."""
    codec = {"ISO-2022-JP": "iso2022_jp", "UTF-8": "utf-8", "Shift_JIS": "cp932", "EUC-JP": "euc_jp"}[charset]
    encoded = body.replace("\r\n", "\n").encode(codec)
    lines = ["%s: %s" % (name, value) for name, value in headers]
    lines += ["MIME-Version: 1.0",
              "Content-Type: text/plain; charset=%s" % charset,
              "Content-Transfer-Encoding: %s" % transfer]
    return ("\n".join(lines) + "\n\n").encode("ascii") + encoded


def common(number, sender, subject, day, hour, to=ME):
    return [("From", sender), ("To", to), ("Subject", subject),
            ("Date", "%s, %02d Dec 2026 %02d:%02d:00 +0900" % (["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"][(day) % 7], day, hour, number * 3)),
            ("Message-ID", "<demo%02d@example.jp>" % number)]


def long_body():
    lines = ["年末の保守作業について、作業の手順を一日ずつお知らせします。", ""]
    for day in range(1, 41):
        lines.append("%d 日目: サーバ室の点検、バックアップの確認、ログの整理を行ひます。" % day)
        lines.append("　　担当は山田、佐藤、鈴木の三名です。作業は午前九時に始めます。")
        lines.append("")
    lines.append("以上、長文失礼いたしました。")
    return "\n".join(lines) + "\n"


def demo_mails():
    """(file name, bytes) of every demo mail, oldest first."""
    guide = address("Ombrix 案内係", "guide@example.jp")
    hanako = address("佐藤 花子", "hanako@example.jp", "UTF-8")
    ichiro = address("鈴木 一郎", "ichiro@example.jp")
    mails = [
        mail(common(1, guide, word("ようこそ Ombrix へ"), 14, 9),
             "山田 太郎 様\n\nOmbrix のデモへようこそ。\n"
             "このメイルボックスには、日本語のメイルが十二通入つてゐます。\n"
             "「ログイン」の後、「メイル一覧」で一覧を取り、番号を選んで「ヘッダ受信」で読めます。\n"
             "「返信」で返事を書くと、デモの SMTP サーバがこのメイルボックスへ届けます。\n"
             "もう一度一覧を取ると、返事が届いてゐるのが見えます。\n\n"
             "-- \nOmbrix 案内係\n"),
        mail(common(2, hanako, word("会議の日程について", "UTF-8"), 15, 10),
             "山田さん\n\nお疲れさまです。佐藤です。\n"
             "来月の定例会議は、一月十二日（月）午後二時からに決まりました。\n"
             "場所は本社三階の第二会議室です。\n\nよろしくお願いします。\n佐藤 花子\n",
             "UTF-8", "8bit"),
        mail(common(3, address("株式会社サンプル 営業部", "sales@sample.example.jp", "Shift_JIS"),
                    word("見積書送付のお知らせ", "Shift_JIS"), 15, 14),
             "山田 太郎 様\n\nいつもお世話になつております。\n"
             "ご依頼の件、お見積りをお送りします。\n\n"
             "  ① 保守契約（一年）  120,000 円\n"
             "  ② 設置作業          30,000 円\n"
             "  ③ ﾊﾝｶｸｶﾅの品名      5,000 円\n\n"
             "ご検討のほど、よろしくお願ひ申し上げます。\n",
             "Shift_JIS", "8bit"),
    ]
    # A thread of three: each answer names what it answers.
    first = common(4, ichiro, word("来週の打ち合わせ"), 16, 9)
    second = common(5, address("山田 太郎", ME), word("Re: 来週の打ち合わせ"), 16, 11, "ichiro@example.jp")
    second += [("In-Reply-To", "<demo04@example.jp>"), ("References", "<demo04@example.jp>")]
    third = common(6, ichiro, word("Re: Re: 来週の打ち合わせ"), 16, 15)
    third += [("In-Reply-To", "<demo05@example.jp>"), ("References", "<demo04@example.jp> <demo05@example.jp>")]
    mails += [
        mail(first, "山田さん\n\n来週の打ち合わせですが、火曜と水曜のどちらが良いですか。\n鈴木\n"),
        mail(second, "鈴木さん\n\n> 来週の打ち合わせですが、火曜と水曜のどちらが良いですか。\n\n水曜の午後でお願いします。\n山田\n"),
        mail(third, "山田さん\n\n> 水曜の午後でお願いします。\n\n了解しました。水曜の十五時に伺ひます。\n鈴木\n"),
        mail(common(7, address("情報システム部", "it@example.jp"), word("年末の保守作業のお知らせ（長文）"), 17, 8),
             long_body()),
    ]
    party = common(8, ichiro, word("忘年会のご案内"), 18, 12)
    party += [("Cc", "%s, %s" % (hanako, address("高橋 次郎", "jiro@example.jp"))),
              ("Reply-To", "bonenkai@example.jp")]
    mails += [
        mail(party, "皆さま\n\n今年の忘年会は十二月二十六日（土）十八時から、駅前の「和食 さくら」で行ひます。\n"
             "出欠のお返事は幹事宛て（bonenkai@example.jp）にお願ひします。\n\n幹事 鈴木\n"),
        mail(common(9, hanako, word("ﾃｽﾄ送信 と 全角", "UTF-8", "Q"), 18, 16),
             "半角カナ ﾃｽﾄ と 全角 テスト が混じつたメイルです。\n記号: 〒 ※ 〜 ー\n",
             "UTF-8", "8bit"),
        mail(common(10, address("古い端末", "old@example.jp", "EUC-JP"), word("EUC-JP のメイル", "EUC-JP"), 19, 10),
             "これは EUC-JP で書かれた古いメイルです。\n漢字: 亜 唖 娃 阿 哀\n", "EUC-JP", "8bit"),
        mail(common(11, guide, words("とても長い件名のメイルです。件名が複数の符号化語に分かれて折り返されてゐます"), 19, 18),
             "件名が長いので、ヘッダの中で何行かに折り返されてゐます。\n"),
        mail(common(12, address("佐藤 花子", "hanako@example.jp", "UTF-8"), word("写真を送ります", "UTF-8"), 20, 9),
             "山田さん\n\n先日の写真です。（デモなので添付はありません）\n佐藤\n", "UTF-8", "8bit"),
    ]
    return [("%d.demo%02d.example" % (1797000000 + i * 60, i + 1), m) for i, m in enumerate(mails)]
