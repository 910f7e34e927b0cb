/*
 * Answers the help and version options on standard output and tells the caller how to go on: 0
 * when answered, -1 to start as usual. It has to run before the program makes its own application
 * object, because the help answer builds a temporary one and Qt allows one at a time.
 */
#include "ProgramOptions.h"

#include "DataFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstring>

namespace {

bool isOption(const char *argument, const char *longName, const char *shortName)
{
    return std::strcmp(argument, longName) == 0 || std::strcmp(argument, shortName) == 0;
}

} // namespace

int AnswerProgramOption(int argc, char **argv, const ProgramDescription &program)
{
    if (argc < 2)
        return -1;
    const bool help = isOption(argv[1], "--help", "-h");
    const bool version = isOption(argv[1], "--version", "-V");
    if (!help && !version)
        return -1;
    QTextStream out(stdout);
    if (version) {
        out << program.name << " (Ombrix) " << QStringLiteral(OMBRIX_VERSION) << '\n';
        return 0;
    }
    // Only for the program's own folder, which the data folder rule looks at.
    int noArguments = 1;
    // DataFolder needs this object for applicationDirPath. Qt keeps a reference to the count, so
    // it must be a variable that outlives app; the value 1 shows Qt only argv[0].
    QCoreApplication app(noArguments, argv);
    out << "Usage: " << QFileInfo(QFile::decodeName(argv[0])).fileName() << " [--help | --version]"
        << " (installed as " << program.launcher << ")\n"
        << program.summary << "\n\n"
        << "Data folder in use: " << DataFolder() << '\n'
        << program.settingsText << "\n\n"
        << "The data folder is the folder named by " << DataFolderVariable << " when it is set;\n"
        << "else the programs' own folder when it is writable and not an installed copy;\n"
        << "else $XDG_CONFIG_HOME/ombrix (~/.config/ombrix), made on the first start.\n"
        << "  -h, --help     this text\n"
        << "  -V, --version  the version\n";
    return 0;
}
