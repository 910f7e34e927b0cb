// The rules behind TLS and AUTH as plain values: the trust decision, the
// security setting, the loopback test, the EHLO extensions, the choice of the
// AUTH mechanism and its encodings (with the examples of RFC 4616 and 2195).
#include "EhloExtensions.h"
#include "SmtpAuth.h"
#include "TlsTrust.h"

#include <QTest>

// Checks the rule functions by calling them directly, with no server or window involved. Each slot
// ending in _data fills a table, and the slot of the same name then runs once per row and fetches
// its columns by name, so column names and types must agree on both sides. The two enums are
// registered with the meta type system because QTest keeps table cells as variants. The rows share
// no state and may be run alone or in any order. The last test compares whole encoded AUTH
// responses instead of using a table.
Q_DECLARE_METATYPE(TrustDecision)
Q_DECLARE_METATYPE(AuthMechanism)

class TestTlsRules : public QObject {
    Q_OBJECT
private slots:
    // The system's verdict wins without a pin; otherwise the pin decides. Case and surrounding
    // blanks of the pin do not count, so "aa:bb " still matches AA:BB.
    void trustDecision_data()
    {
        QTest::addColumn<bool>("systemTrusted");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<TrustDecision>("decision");
        QTest::newRow("the system vouches for it") << true << u"AA:BB"_qs << QString() << TrustDecision::Trusted;
        QTest::newRow("the pinned certificate") << false << u"AA:BB"_qs << u"AA:BB"_qs << TrustDecision::Trusted;
        QTest::newRow("a pin in lower case") << false << u"AA:BB"_qs << u"aa:bb "_qs << TrustDecision::Trusted;
        QTest::newRow("no pin yet") << false << u"AA:BB"_qs << QString() << TrustDecision::AskNew;
        QTest::newRow("another certificate than the pinned one") << false << u"AA:BC"_qs << u"AA:BB"_qs
                                                                 << TrustDecision::AskChanged;
        // An existing pin makes this a change and not a first meeting, even though there is no
        // fingerprint to show. AskNew is expected where the pin itself is empty.
        QTest::newRow("no certificate at all matches no pin") << false << QString() << u"AA:BB"_qs
                                                              << TrustDecision::AskChanged;
    }
    void trustDecision()
    {
        QFETCH(bool, systemTrusted);
        QFETCH(QString, fingerprint);
        QFETCH(QString, pin);
        QFETCH(TrustDecision, decision);
        QCOMPARE(DecideTrust(systemTrusted, fingerprint, pin), decision);
    }

    void securitySetting_data()
    {
        // -1: the value names no security (it must never pass for NONE).
        QTest::addColumn<QString>("text");
        // An int column can hold the enumerators as well as -1, for which ConnectionSecurity has
        // no value of its own.
        QTest::addColumn<int>("security");
        QTest::newRow("SSL") << u"SSL"_qs << int(ConnectionSecurity::Ssl);
        QTest::newRow("ssl in lower case") << u"ssl"_qs << int(ConnectionSecurity::Ssl);
        QTest::newRow("starttls in lower case") << u" starttls "_qs << int(ConnectionSecurity::StartTls);
        QTest::newRow("StartTLS among blanks") << u" StartTLS "_qs << int(ConnectionSecurity::StartTls);
        QTest::newRow("NONE") << u"NONE"_qs << int(ConnectionSecurity::None);
        QTest::newRow("NONE in quotes") << u"\"NONE\""_qs << int(ConnectionSecurity::None);
        // Blanks are removed outside the quotes and again inside them: " ' ssl ' " becomes ' ssl
        // ', then ssl.
        QTest::newRow("ssl in single quotes with blanks") << u" ' ssl ' "_qs << int(ConnectionSecurity::Ssl);
        QTest::newRow("TLS") << u"TLS"_qs << -1;
        QTest::newRow("STLS") << u"STLS"_qs << -1;
        QTest::newRow("yes") << u"yes"_qs << -1;
        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("blanks only") << u"  "_qs << -1;
        QTest::newRow("empty quotes") << u"\"\""_qs << -1;
        QTest::newRow("a typo") << u"STARTLS"_qs << -1;
        // Quotes are taken off only as a pair, so this text keeps its quote and matches no
        // setting.
        QTest::newRow("one quote only") << u"\"SSL"_qs << -1;
        QTest::newRow("two words") << u"SSL NONE"_qs << -1;
    }
    void securitySetting()
    {
        QFETCH(QString, text);
        QFETCH(int, security);
        const std::optional<ConnectionSecurity> read = SecurityFromText(text);
        QCOMPARE(read ? int(*read) : -1, security);
    }

    void loopbackHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("127.0.0.1") << u"127.0.0.1"_qs << true;
        QTest::newRow("127.0.1.1") << u"127.0.1.1"_qs << true;
        QTest::newRow("::1") << u"::1"_qs << true;
        QTest::newRow("localhost") << u"LocalHost"_qs << true;
        QTest::newRow("a LAN address") << u"192.168.1.10"_qs << false;
        QTest::newRow("a host name") << u"pop.example.jp"_qs << false;
        // The whole name must match; a test of the beginning alone would take this remote host for
        // the own machine.
        QTest::newRow("a name that begins like localhost") << u"localhost.example.jp"_qs << false;
    }
    void loopbackHosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, loopback);
        QCOMPARE(IsLoopbackHost(host), loopback);
    }

    void ehloExtensions_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QStringList>("mechanisms");
        // Only the keyword of a line is kept, so "SIZE 33554432" yields SIZE. The words after AUTH
        // go to the mechanisms instead, in the order of the reply.
        QTest::newRow("aiosmtpd after STARTTLS")
            << u"250-localhost\r\n250-SIZE 33554432\r\n250-8BITMIME\r\n250-AUTH LOGIN PLAIN\r\n250 HELP\r\n"_qs
            << QStringList{u"SIZE"_qs, u"8BITMIME"_qs, u"AUTH"_qs, u"HELP"_qs} << QStringList{u"LOGIN"_qs, u"PLAIN"_qs};
        // Both AUTH spellings feed one list: LOGIN comes from the first line, CRAM-MD5 is added in
        // upper case from the second, and the repeated LOGIN is dropped. The keyword AUTH too
        // appears once.
        QTest::newRow("old AUTH= line beside the new one")
            << u"250-mx greets you\r\n250-AUTH=LOGIN\r\n250-AUTH cram-md5 LOGIN\r\n250 starttls\r\n"_qs
            << QStringList{u"AUTH"_qs, u"STARTTLS"_qs} << QStringList{u"LOGIN"_qs, u"CRAM-MD5"_qs};
        QTest::newRow("one line: no extensions") << u"250 mx\r\n"_qs << QStringList() << QStringList();
        // The first line carries the server's greeting, so its first word must not be read as an
        // extension, whatever it says.
        QTest::newRow("the greeting line names no extension") << u"250-STARTTLS ready\r\n250 SIZE\r\n"_qs
                                                             << QStringList{u"SIZE"_qs} << QStringList();
    }
    void ehloExtensions()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, keywords);
        QFETCH(QStringList, mechanisms);
        const EhloExtensions ext = ParseEhloReply(reply);
        QCOMPARE(ext.keywords, keywords);
        QCOMPARE(ext.authMechanisms, mechanisms);
    }

    void authMechanismChoice_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<bool>("overTls");
        QTest::addColumn<AuthMechanism>("chosen");
        // LOGIN stands first here and PLAIN last, so the expected Plain shows that the order of
        // preference is the program's and not the server's.
        const QStringList all{u"LOGIN"_qs, u"CRAM-MD5"_qs, u"PLAIN"_qs};
        QTest::newRow("over TLS: PLAIN first") << all << true << AuthMechanism::Plain;
        QTest::newRow("over TLS: LOGIN without PLAIN") << QStringList{u"LOGIN"_qs} << true << AuthMechanism::Login;
        QTest::newRow("over TLS: CRAM-MD5 alone") << QStringList{u"CRAM-MD5"_qs} << true << AuthMechanism::CramMd5;
        QTest::newRow("in the clear: only CRAM-MD5") << all << false << AuthMechanism::CramMd5;
        // PLAIN and LOGIN would send the password merely base64-encoded, readable by anyone on the
        // line, so without TLS no mechanism is chosen at all.
        QTest::newRow("in the clear without CRAM-MD5: none")
            << QStringList{u"PLAIN"_qs, u"LOGIN"_qs} << false << AuthMechanism::None;
        QTest::newRow("nothing offered") << QStringList() << true << AuthMechanism::None;
    }
    void authMechanismChoice()
    {
        QFETCH(QStringList, offered);
        QFETCH(bool, overTls);
        QFETCH(AuthMechanism, chosen);
        QCOMPARE(ChooseAuthMechanism(offered, overTls), chosen);
    }

    // The PLAIN response is base64 over a zero byte, the user, another zero byte and the password.
    // CRAM-MD5 takes the server's challenge still in base64 and answers with user, blank and hex
    // digest. The UTF-8 case needs the explicit length 12 (1 + 4 + 1 + 6 bytes), because the
    // expected data begins with a zero byte, where a plain C string would end.
    void authEncodingsOfTheRfcExamples()
    {
        // RFC 4616: authcid "tim", password "tanstaaftanstaaf", no authzid.
        QCOMPARE(PlainResponse(u"tim"_qs, u"tanstaaftanstaaf"_qs), QByteArray("AHRpbQB0YW5zdGFhZnRhbnN0YWFm"));
        // RFC 2195.
        QCOMPARE(CramMd5Response(u"tim"_qs, u"tanstaaftanstaaf"_qs,
                                 "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+"),
                 QByteArray("dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw"));
        // Non-ASCII passwords go as UTF-8 (RFC 4616 section 2).
        QCOMPARE(QByteArray::fromBase64(PlainResponse(u"taro"_qs, u"秘密"_qs)), QByteArray("\0taro\0\xe7\xa7\x98\xe5\xaf\x86", 12));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
QTEST_MAIN(TestTlsRules)
#include "tst_tlsrules.moc"
