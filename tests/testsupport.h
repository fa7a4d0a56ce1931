#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// A package built for the tests, by target name.
QString TestPackage(const char *name);

// The lines of a text file; none when it does not exist.
QStringList ReadLines(const QString &fileName);

// Whether the file is mapped into this process, i.e. a library still loaded.
bool IsMapped(const QString &fileName);

// Watches for the next modal widget and hands it to the answer, which must
// close it. Create it before the call that runs the modal loop.
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(QWidget *)> answer);
    bool answered() const { return m_answered; }

private:
    QTimer m_timer;
    std::function<void(QWidget *)> m_answer;
    bool m_answered = false;
};
