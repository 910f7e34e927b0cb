// The timed check: a session of its own, out of sight, with the mailbox of
// the login history's first server and user.
//
// It connects (with the server's security), logs in, asks CAPA (RFC 2449)
// and, when the server lists UIDL or does not answer CAPA, UIDL; then it
// fetches with TOP n 0 the header of every mail that is new (not seen in a
// listing the user saw) and not cached yet, at most MaxHeadersPerCheck a
// check, records the listing and the headers in the mailbox's SeenMails store
// without marking anything seen, and logs out with QUIT.
//
// It runs on the socket's events, one command at a time, and never waits in a
// loop of its own, so the window goes on as if nothing ran. Its answers go
// only here: never to the body box, the header list, the log or Cc.Txt. No
// answer ends anything but this check; every failure (no connection, a
// refused login, a time-out, a store that cannot be written) ends it with a
// text for the tray's tooltip. Abort() ends it at once and quietly, for a
// login of the user's own. A server without UIDL gives no new mails.
#pragma once

#include "HeaderSummary.h"
#include "Pop3AnswerReader.h"
#include "Pop3Capabilities.h"
#include "SeenMails.h"
#include "SocketControl.h"
#include "TlsTrust.h"
#include "UidlListing.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <vector>

class MailCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxHeadersPerCheck = 200;

    struct Account {
        QString server;  // host or host:port, as in POP3.Ini
        QString user;
        QString password;
        ConnectionSecurity security = ConnectionSecurity::None;
    };
    struct NewMail {
        QByteArray uid;
        HeaderSummary header;  // empty fields when its header could not be fetched
    };
    struct Result {
        QString failure;      // empty when the check went through
        bool uidl = false;    // the server gave unique ids, so new mails are known
        int newCount = 0;     // mails not yet seen in a listing the user saw
        // New mails that no check or listing had found before this one: what a notice names.
        std::vector<NewMail> arrived;
    };

    explicit MailCheck(QObject *parent = nullptr);

    // Starts a check; returns at once. Finished comes once it has ended.
    void Start(const Account &account, int timeoutSeconds);
    // Ends the check in progress at once; no Finished follows.
    void Abort();
    bool Running() const { return step_ != Step::Idle; }
    const Result &LastResult() const { return result_; }

signals:
    void Finished();

private:
    enum class Step { Idle, Connecting, Greeting, Stls, Tls, Capa, User, Pass, Uidl, Top, Quit };

    void onConnect();
    void onData();
    void onEncrypted();
    void onClose();
    void onError(int number, const QString &description);
    void piece(const Pop3AnswerReader::Piece &piece);
    void send(const QByteArray &line, Step next, bool multiLine = false,
              qsizetype maxAnswer = Pop3AnswerReader::MaxAnswer);
    void afterLogin();
    void takeListing();
    void nextHeader();
    void quit();
    void finish(const QString &failure);

    SocketControl socket_;
    Pop3AnswerReader reader_{Pop3AnswerReader::MaxStatusLine, Pop3AnswerReader::MaxMailLine,
                             Pop3AnswerReader::MaxListing};
    QTimer silence_;
    Step step_ = Step::Idle;
    Account account_;
    QString storePath_;
    SeenMails store_;
    Pop3Capabilities caps_;
    UidlListing listing_;
    std::deque<UidlListing::Entry> headersToFetch_;
    QByteArray header_;
    Result result_;
    QString failure_;   // kept while the QUIT of a failed check goes out
};
