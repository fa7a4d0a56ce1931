// Preloaded into a program the start-up benchmark runs: at the first paint of
// a dialog it writes the monotonic clock's reading and the CPU time the
// process has used (both in ns) to stdout and ends the program, so that the
// benchmark sees when the dialog was on screen and what it cost.

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && qobject_cast<QDialog *>(static_cast<QWidget *>(watched)->window())) {
            m_seen = true;
            // The window paints its widgets in one go: report once it is done.
            QMetaObject::invokeMethod(this, &FirstPaint::report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static long long ns(clockid_t clock)
    {
        timespec now{};
        clock_gettime(clock, &now);
        return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    }

    static void report()
    {
        std::printf("%lld %lld\n", ns(CLOCK_MONOTONIC), ns(CLOCK_PROCESS_CPUTIME_ID));
        std::fflush(stdout);
        ::_exit(0);
    }

    bool m_seen = false;
};

void watchForFirstPaint()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaint);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFirstPaint)
