// The UIDL step of the POP3 command engine (RFC 1939, 7).
#include "Pop3Engine.h"

void Pop3Engine::ListUniqueIds()
{
    Uids.Clear();
    CommandStep("UIDL\r\n", QStringLiteral("UIDL\r\n"), CmdUidl, QStringLiteral("UIDL コマンドで、メイルの識別子を取得します"));
    WaitAnswerComplete();
}
