// The mailbox program's POP3 command engine (RFC 1939), in lock-step.
//
// For every command the engine writes one command line, waits until the socket
// reports the write complete, then waits until the answer has arrived, and only
// then goes on. Which command an arriving chunk belongs to is never read from
// the data: it is the code stored in PendingCommand before the command was
// written. A negative answer is logged and ends the session at once by running
// the logout from inside the DataArrival event, while the waiting procedure
// stays suspended below it; that procedure then shows the answer.
//
// The bytes are gathered by Pop3AnswerReader, at line boundaries, so no line,
// escape sequence or double-byte character is ever cut. The multi-line answers
// of LIST, TOP and RETR are followed from their status line to the line that
// holds a single ".": the status line of LIST goes to the log and its listing
// to the mail list; the mail text of TOP and RETR, with byte-stuffed lines
// restored, goes through MailText to the body box, and the lines of its header
// block, up to the first empty line, to the header list.
//
// No wait hangs: a wait also ends when the connection fails or closes, after
// POP3.Ini [POP3] Timeout seconds in which nothing arrived, or when less than
// 1 KiB a second arrived over the last Timeout seconds (ConnectionWait), and
// then throws WaitError with a text that says what happened; when the user
// gives up (Cancel) it ends at once and throws WaitCancelled.
//
// The session is out of step, and over, when an answer comes that no command
// written so far asks for, or when the server floods a line or an answer: the
// connection is closed at once, the status line says why, and the wait in
// progress (or the next one) throws WaitError with that text.
//
// UIDL (Pop3Uidl.cpp) lists the unique ids of the mails, in lock-step after
// LIST; its listing goes to Uids, its status line to the log, nothing to the
// body box. It is asked only of a server whose CAPA lists UIDL: a refusal
// ends the session as every negative answer does.
//
// The header pass (Pop3HeaderPass.cpp) fetches the header of many mails with
// TOP n 0 for the mail list's columns, out of step with the window: it runs on
// the data events while the window is idle, a command at a time, or, when CAPA
// lists PIPELINING (RFC 2449), up to MaxHeadersInFlight at once. Its answers
// have a path of their own: they reach only HeaderArrived, never the body box
// or the header list, and a refusal of one mail's TOP skips that mail without
// ending the session. Every command step first stops the pass: what was asked
// for is read and dropped, and only then is the command written, in lock-step.
//
// TLS (Pop3Tls.cpp): the login either connects with TLS from the first byte
// (POP3S) or asks for it with STLS (RFC 2595) right after the greeting. The
// answer to STLS never ends the session by itself: the login decides, and a
// refusal ends it without a word sent in the clear.
#pragma once

#include "ConnectionWait.h"
#include "EngineView.h"
#include "MailText.h"
#include "Pop3AnswerReader.h"
#include "RawMail.h"
#include "SocketControl.h"
#include "UidlListing.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>

#include <deque>
#include <stdexcept>
#include <utility>

class WaitError : public std::runtime_error {
public:
    explicit WaitError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// The user gave up while the wait was in progress: nothing to report but that.
class WaitCancelled : public WaitError {
public:
    using WaitError::WaitError;
};

// Codes of PendingCommand.
enum Pop3Command { CmdNone = -1, CmdUser = 0, CmdPass = 1, CmdStat = 2, CmdDele = 3, CmdRetr = 4, CmdList = 5,
                   CmdTop = 6, CmdQuit = 7, CmdStls = 8, CmdHeaderPass = 9, CmdCapa = 10, CmdUidl = 11 };

class Pop3Engine : public QObject {
    Q_OBJECT
public:
    // What the engine needs of the main window.
    class View : public EngineView, public MailText::Sink {
    public:
        virtual void AppendBody(const QString &text) = 0;
        virtual void BodyCaretToEnd() = 0;
        // The received text decoded for the screen (and its header lines listed).
        virtual QString DecodeReceived(QByteArray &chunk) = 0;
        // The lines of one chunk of a LIST listing.
        virtual void FillMailList(const QString &chunk) = 0;
        // Decoded lines of the header block of the mail being fetched.
        virtual void ListHeaderLines(const QString &text) = 0;
        virtual void EnableButtons() = 0;
        // The logout procedure of the main window.
        virtual void RunLogout() = 0;
        // The header pass: the header block of the mail on mail-list line
        // `line` (at most MaxListedHeader bytes of it), or its refusal.
        virtual void HeaderArrived(int line, const QByteArray &header) { (void)line, (void)header; }
        virtual void HeaderRefused(int line) { (void)line; }
        // The pass has ended: done, stopped, or with the session.
        virtual void HeaderPassEnded() {}
    };

    Pop3Engine(SocketControl *socket, View *view, QObject *parent = nullptr);

    // Session state.
    bool Connected = false;
    bool SendCompleted = false;
    bool ReplyArrived = false;
    bool LoggedIn = false;
    bool RetrDataArrived = false;
    int PendingCommand = CmdNone;
    // What ended the session while an answer was handled (the server's
    // negative answer "-ERR ...", or an error met handling its data), for the
    // procedure that waited to show; empty when nothing since the connect.
    QString SessionEnd;
    QString TakeSessionEnd() { return std::exchange(SessionEnd, QString()); }
    // Characters of an answer line that a message box shows at most.
    static constexpr qsizetype MaxShownAnswer = 512;

    // One command step: status, code, log, write, both waits.
    void CommandStep(const QByteArray &line, const QString &logText, int code, const QString &status);
    void WaitSendComplete();
    void WaitReceive();
    // Waits until the multi-line answer in progress has ended with its "." line;
    // an answer cut off by the end of the connection throws WaitError.
    void WaitAnswerComplete();
    // A multi-line answer has begun and not yet ended.
    bool InAnswer() const { return answerOpen_; }
    // Starts connecting; the connect wait ends on the Connect or the Error event.
    // With tlsFromStart the Connect event comes once TLS is up; `pin` is the
    // fingerprint the user trusts for the server's certificate.
    void StartConnect(const QString &host, int port, bool tlsFromStart = false, const QString &pin = QString());
    // STLS, then TLS over the open connection; throws WaitError when the server
    // refuses or TLS does not come up.
    void StartTls();
    // TLS came up over the open connection (the Encrypted event).
    bool Encrypted = false;
    // Waits for the Connect event; false (with the error's text) when the Error event came instead.
    // Throws WaitCancelled when the user gave up meanwhile.
    bool WaitConnect(QString *errorText);
    // Closes the socket and clears its host and ports.
    void ResetSocket();
    // The user gives up on the session being opened: the socket closes at once
    // (no time-out or other event of it follows), the status line says `why`,
    // and the wait in progress, like every one until the next connect, throws
    // WaitCancelled with that text.
    void Cancel(const QString &why);

    // The raw mail text of the last RETR answer, as far as the MIME view needs it
    // (RawMail), and what the body box showed of its status line and header block;
    // complete once the "." line has arrived, unless the mail outgrew MaxMimeMailBytes.
    struct FetchedMail {
        QString head;
        RawMail raw;
        bool complete = false;
    };
    FetchedMail Fetched;

    // UIDL, then a wait for the whole listing; throws WaitError as every wait.
    void ListUniqueIds();
    // The listing of the last UIDL.
    UidlListing Uids;

    // CAPA (RFC 2449), once a session; a refusal is no error, only no capabilities.
    void AskCapabilities();
    bool CapabilitiesKnown = false;
    bool Pipelining = false;
    bool Uidl = false;  // CAPA lists UIDL: the list may ask for the unique ids
    QByteArrayList Capabilities;  // the lines of the answer
    static constexpr qsizetype MaxCapabilities = qsizetype(64) << 10;

    // One mail of the header pass.
    struct HeaderMail {
        int line;
        quint32 number;
    };
    static constexpr int MaxHeadersInFlight = 100;
    static constexpr qsizetype MaxListedHeader = qsizetype(256) << 10;
    // Starts fetching these headers, in this order, or adds them ahead of those
    // not yet asked for; returns at once. Only between command procedures.
    void FetchHeaders(const std::vector<HeaderMail> &mails);
    // Stops the pass: nothing more is asked for, and the answers already asked
    // for are read and dropped. Throws WaitError when they do not come.
    void StopHeaderPass();
    bool HeaderPassRunning() const { return !headerQueue_.empty() || !headerSent_.empty(); }

    // Seconds a wait may go without the awaited event (POP3.Ini [POP3] Timeout, default 60).
    static int TimeoutSeconds();

    // The handlers of the socket events.
    void WSock_Connect();
    void WSock_DataArrival(qint64 bytesTotal);
    void WSock_SendComplete();
    void WSock_SendProgress(qint64 bytesSent, qint64 bytesRemaining);
    void WSock_Close();
    void WSock_Encrypted();
    void WSock_Error(int number, const QString &description, qint32 scode, const QString &source,
                     const QString &helpFile, qint32 helpContext, bool *cancelDisplay);

private:
    void dataArrival(qint64 bytesTotal);
    // A data event failed: the session ends and the wait in progress fails with `failure`.
    void endSessionAfter(const QString &failure);
    void classify(QByteArray chunk);
    void takeStlsAnswer(const QByteArray &chunk);
    void beginAnswer(QByteArray status);
    void answerLines(const QByteArray &lines);
    void endAnswer();
    // Waits until `done`, the end of the connection or the time-out; throws WaitError.
    void waitFor(const std::function<bool()> &done, const QString &what);
    // Ends the session: the server is out of step.
    void protocolFailure(const QString &why);
    void headerPiece(Pop3AnswerReader::Piece &piece);
    void sendHeaderCommands();
    void endHeaderPass();
    void throwIfFailed();

    SocketControl *socket_;
    View *view_;
    ConnectionWatch watch_;
    // The longest answer a listing is; the others are bounded by their commands.
    Pop3AnswerReader reader_{Pop3AnswerReader::MaxStatusLine, Pop3AnswerReader::MaxMailLine, Pop3AnswerReader::MaxListing};
    int awaited_ = 0;           // answers asked for and not yet begun
    quint64 session_ = 0;       // changes whenever the connection is started or reset
    int multiLineCommand_ = CmdNone;  // the command whose multi-line answer may come next
    int answerCommand_ = CmdNone;
    MailText mailText_;         // the mail text of the TOP or RETR answer in progress
    bool answerOpen_ = false;   // a multi-line answer has begun and its "." line not yet come
    QString failure_;           // why the server is out of step
    bool errorSeen_ = false;
    QString cancelled_;         // why the user gave up; empty while nobody has
    QString errorText_;
    QByteArray stlsAnswer_;     // the answer to STLS, kept for the login to judge
    bool clearAfterStls_ = false;  // STLS answered, TLS not begun: what comes now is dropped
    bool plainDropped_ = false;    // something was, and the log is to say so
    std::deque<HeaderMail> headerQueue_;  // not asked for yet
    std::deque<HeaderMail> headerSent_;   // asked for, answer not ended; the first is the one arriving
    QByteArray header_;                   // of the answer arriving, up to MaxListedHeader
    bool headerDropping_ = false;         // stopping: answers are read and dropped
    int headersDone_ = 0;
    int headersTotal_ = 0;
};
