// The header lines of the mail being fetched, picked for the header list.
//
// Every line of a mail's header block goes to AddHeaderLine, which decides by
// the header name what happens to it: listed at the top (From:, X-Mailer:,
// X-NewsReader:), listed at the end (Message-Id:, Cc:, To:, Reply-To:, Date:,
// Content-Type:), held back until its continuation lines are in (Subject:), or
// only remembered (References:, for the reply). On the way it finds the
// address for Cc.Txt, the one-line file through which the sending program learns
// a second recipient of a reply, and writes it once, when the header block ends
// (its empty line). Names are compared without regard to letter case.
#pragma once

#include <QString>

class HeaderList {
public:
    // The list the lines go to (the window's header list, or a test's).
    class Target {
    public:
        virtual ~Target() = default;
        virtual int Count() const = 0;
        virtual void Insert(int position, const QString &line) = 0;
        virtual void Append(const QString &line) = 0;
    };

    // Walks decoded text: a CR ends a line, an LF is dropped, CR LF CR LF ends
    // the header block (an empty line is handed on), a NUL stops the walk.
    void ListHeaderLines(Target &list, const QString &text);
    void AddHeaderLine(Target &list, const QString &line);

    // Cleared by both fetch procedures before they send: every fetch starts with
    // nothing pending from the last mail.
    void ResetForFetch();

    QString SubjectText;
    bool SubjectPending = false;
    QString ReferencesText;
    bool ReferencesPending = false;
    bool ReplyToSeen = false;

private:
    void ccFileStep(const QString &line);
    void writeCcFile();
    void subjectContinuation(Target &list, const QString &line);
    void referencesContinuation(const QString &line);

    QString ccAddress_;  // the address Cc.Txt gets at the end of the header block
    bool ccPending_ = false;
};
