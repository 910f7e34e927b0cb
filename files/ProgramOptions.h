// The two options both programs answer on the terminal, before any window:
// --help (-h) prints a short usage with the data folder in use, --version (-V)
// the version. Only the first argument is looked at, and only these exact
// words: the sending program's argument text from the mailbox program always
// begins with "-FROM:", so it is never taken for one of them. Nothing is
// created or written, and no display is needed.
#pragma once

#include <QString>

struct ProgramDescription {
    QString name;         // "POP3", "SMTP"
    QString launcher;     // the installed command, "ombrix-pop3"
    QString summary;      // one line: what the program does
    QString settingsText; // which files of the data folder it reads and writes
};

// The exit code when the first argument was one of the options (its answer is
// printed), -1 when the program should start as usual.
int AnswerProgramOption(int argc, char **argv, const ProgramDescription &program);
