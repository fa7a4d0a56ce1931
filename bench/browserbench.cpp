// The browser extension's add beside the terminal's, on the same file:
//   an add through tolvane-native-host, from the message written to the
//   answer read (the answer follows the rename)   at most 1.5x `tolvane add`
// at 6 and at 10^6 links. The host is timed twice: already running, as it
// is once the popup has opened (the browser starts it then), and started
// for the add alone, as a browser that starts it per message would. Each
// time is the median of several runs of the real binaries.
//
//   browserbench [--links N]

#include "benchlinks.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int Repeats = 9;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "browserbench: FAILED: %s\n", what);
    std::exit(1);
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

pid_t spawn(const std::vector<QByteArray> &command, posix_spawn_file_actions_t *actions)
{
    std::vector<char *> argv;
    for (const QByteArray &argument : command)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
        fail(command.front().constData());
    return pid;
}

void waitFor(pid_t pid, const char *what)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(what);
}

// tolvane-native-host with pipes on its standard input and output.
class Host
{
public:
    Host()
    {
        int toHost[2];
        int fromHost[2];
        if (pipe2(toHost, O_CLOEXEC) != 0 || pipe2(fromHost, O_CLOEXEC) != 0)
            fail("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toHost[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromHost[1], STDOUT_FILENO);
        m_pid = spawn({QByteArrayLiteral(NATIVE_HOST_PATH), QByteArrayLiteral("chrome-extension://bench/")}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(toHost[0]);
        close(fromHost[1]);
        m_in = toHost[1];
        m_out = fromHost[0];
    }

    ~Host()
    {
        close(m_in);
        close(m_out);
        waitFor(m_pid, "tolvane-native-host did not end well");
    }

    // Sends one message and reads its answer.
    QByteArray ask(const QByteArray &json)
    {
        const auto length = quint32(json.size());
        QByteArray frame(sizeof length, Qt::Uninitialized);
        std::memcpy(frame.data(), &length, sizeof length);
        frame += json;
        if (write(m_in, frame.constData(), size_t(frame.size())) != frame.size())
            fail("write to the host");
        quint32 replyLength = 0;
        readFully(&replyLength, sizeof replyLength);
        QByteArray reply(qsizetype(replyLength), Qt::Uninitialized);
        readFully(reply.data(), reply.size());
        return reply;
    }

private:
    void readFully(void *data, qsizetype size)
    {
        auto *bytes = static_cast<char *>(data);
        while (size > 0) {
            const ssize_t got = read(m_out, bytes, size_t(size));
            if (got <= 0)
                fail("read from the host");
            bytes += got;
            size -= got;
        }
    }

    pid_t m_pid = 0;
    int m_in = -1;
    int m_out = -1;
};

QByteArray addMessage(int run)
{
    return QByteArrayLiteral("{\"command\":\"add\",\"url\":\"https://bench.example/host/") + QByteArray::number(run)
           + QByteArrayLiteral("\",\"description\":\"A page to keep\"}");
}

void checkAdded(const QByteArray &reply)
{
    if (!reply.contains("\"ok\":true"))
        fail(reply.constData());
}

void compare(int links, const QString &file)
{
    std::vector<double> cli;
    std::vector<double> running;
    std::vector<double> started;
    QElapsedTimer clock;
    int run = 0;
    for (int i = 0; i < Repeats; ++i) {
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        clock.start();
        const pid_t pid = spawn({QByteArrayLiteral(TOLVANE_PATH), QByteArrayLiteral("--file"), QFile::encodeName(file),
                                 QByteArrayLiteral("add"), "https://bench.example/cli/" + QByteArray::number(i),
                                 QByteArrayLiteral("A page to keep")},
                                &quiet);
        waitFor(pid, "tolvane add");
        cli.push_back(double(clock.nsecsElapsed()) / 1e6);
        posix_spawn_file_actions_destroy(&quiet);

        {
            Host host;
            // The popup asks whether the page is in before the user adds it.
            host.ask(QByteArrayLiteral("{\"command\":\"has\",\"url\":\"https://bench.example/\"}"));
            clock.start();
            checkAdded(host.ask(addMessage(run++)));
            running.push_back(double(clock.nsecsElapsed()) / 1e6);
        }

        clock.start();
        {
            Host host;
            checkAdded(host.ask(addMessage(run++)));
        }
        started.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const double floor = median(cli);
    const auto line = [floor](const char *what, double ms, double goal) {
        std::printf("  %-44s %8.1f ms  %5.2fx  %s\n", what, ms, ms / floor,
                    goal == 0 ? "" : ms / floor <= goal ? "(goal 1.5x: met)" : "(goal 1.5x: MISSED)");
    };
    std::printf("Add at %d links:\n", links);
    std::printf("  %-44s %8.1f ms\n", "tolvane add", floor);
    line("host already running, message to answer", median(running), 1.5);
    line("host started for the add, start to its end", median(started), 1.5);
}

} // namespace

int main(int argc, char *argv[])
{
    const std::vector<int> sizes = BenchSizes(argc, argv, {6, 1000000});
    QTemporaryDir dir;
    if (!dir.isValid())
        fail("temporary folder");
    const QString data = dir.filePath(QStringLiteral("data"));
    if (!QDir().mkpath(data + QStringLiteral("/tolvane")))
        fail("data folder");
    // The host finds the user's file as every client does.
    setenv("XDG_DATA_HOME", QFile::encodeName(data).constData(), 1);
    setenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("config"))).constData(), 1);
    const QString file = data + QStringLiteral("/tolvane/VdTolvane.dat");

    for (const int links : sizes) {
        if (!WriteBenchLinks(file, links))
            fail("write the links file");
        compare(links, file);
    }
    return 0;
}
