// tolvane-native-host: the browser extension's way to the links file. The
// browser starts it when the extension connects and ends its input when the
// extension lets go; in between, every message is answered through the link
// store, under the same lock as the dialog, the editor plugin and tolvane.
//
// What the messages hold is the user's browsing: it is never logged. Only a
// broken stream is reported, on stderr, which the browser keeps.
#include "browserrequests.h"
#include "nativeframes.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

void report(const char *what)
{
    std::fprintf(stderr, "tolvane-native-host: %s\n", what);
}

bool send(const QJsonObject &reply)
{
    return WriteFrame(STDOUT_FILENO, QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

} // namespace

int main(int argc, char *argv[])
{
    // A browser that closed the pipe makes a write fail, not the host die.
    std::signal(SIGPIPE, SIG_IGN);
    // The browser passes its own arguments (the caller's origin, the host's
    // manifest): none of them changes what the host does.
    QCoreApplication app(argc, argv);
    BrowserRequests requests(LinkStore::forUser(QCoreApplication::applicationDirPath()));

    for (;;) {
        QByteArray message;
        quint32 length = 0;
        switch (ReadFrame(STDIN_FILENO, &message, &length)) {
        case FrameRead::Frame:
            if (!send(requests.answer(message))) {
                report("the browser stopped reading.");
                return 1;
            }
            break;
        case FrameRead::End:
            return 0;
        case FrameRead::CutShort:
            report("the input ended inside a message.");
            return 1;
        case FrameRead::Failed:
            report("the input could not be read.");
            return 1;
        case FrameRead::TooLong:
            // What follows the length cannot be told from the next message:
            // the stream ends here, with an answer saying why.
            send({{QStringLiteral("ok"), false},
                  {QStringLiteral("error"), QStringLiteral("A message of %1 bytes is over the limit of %2 bytes.")
                                                .arg(length)
                                                .arg(MaxRequestSize)}});
            report("a message was over the size limit.");
            return 1;
        }
    }
}
