#pragma once

// Answers the modal dialogs a test triggers, one queued answer per dialog, in
// the order they appear, and records what each one showed. A dialog that
// appears with no answer queued is recorded and closed, so a test fails
// instead of hanging.

#include "widgetstep.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

struct ModalSeen
{
    QString kind;    // "input", "message" or the class name
    QString title;
    QString label;   // an input's prompt or a message's text
    QString value;   // an input's value as it opened
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool plain = false; // every label shows its text as plain text
    int width = 0;      // an input's field, in pixels
    QString defaultButton; // a message's button that Enter presses
};

class ModalAnswers : public QObject
{
public:
    using Answer = WidgetStep;
    // A table's column of answers, one per prompt in the order they come.
    using Answers = QList<Answer>;

    ModalAnswers()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::poll);
        m_timer.start(5);
    }

    ModalAnswers &then(Answer answer)
    {
        m_answers.push_back(std::move(answer));
        return *this;
    }
    ModalAnswers &then(const Answers &answers)
    {
        m_answers.insert(m_answers.end(), answers.begin(), answers.end());
        return *this;
    }

    QList<ModalSeen> seen;
    int unexpected = 0;
    bool allAnswered() const { return m_answers.empty(); }

    // Ready-made answers, acting as a user would.
    static Answer type(const QString &text)
    {
        return [text](QWidget *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>();
            edit->selectAll();
            for (const QChar c : text) {
                if (c.unicode() < 0x80)
                    QTest::keyClick(edit, char(c.unicode()));
                else // what a keyboard layout or an input method delivers
                    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
            QTest::keyClick(edit, Qt::Key_Return);
        };
    }
    // Puts text in the field as a paste would, line breaks included.
    static Answer paste(const QString &text)
    {
        return [text](QWidget *dialog) {
            static_cast<QInputDialog *>(dialog)->setTextValue(text);
            static_cast<QInputDialog *>(dialog)->accept();
        };
    }
    static Answer press(QMessageBox::StandardButton button)
    {
        return [button](QWidget *dialog) { static_cast<QMessageBox *>(dialog)->button(button)->click(); };
    }
    static Answer escape()
    {
        return [](QWidget *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); };
    }
    // Enter on the dialog: its default button.
    static Answer enter()
    {
        return [](QWidget *dialog) { QTest::keyClick(dialog, Qt::Key_Return); };
    }
    // A message's button found by its text, as a user picks one of its own.
    static Answer click(const QString &text)
    {
        return [text](QWidget *dialog) {
            for (QAbstractButton *button : static_cast<QMessageBox *>(dialog)->buttons())
                if (button->text() == text)
                    button->click();
        };
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_current || !modal->isVisible())
            return;
        // A dialog closed but not yet gone is still returning from its
        // exec(): one it was shown over is not back on top until it has.
        const bool cameBack = std::find(m_seen.begin(), m_seen.end(), modal) != m_seen.end();
        if (cameBack && m_current && !m_current->isVisible())
            return;
        m_current = modal;
        m_seen.emplace_back(modal);
        seen.append(describe(modal));
        if (m_answers.empty()) {
            ++unexpected;
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        // Answer from a fresh event: an answer may open the next dialog, and
        // this timer does not fire again until poll() returns.
        QTimer::singleShot(0, modal, [modal, answer = std::move(m_answers.front())] { answer(modal); });
        m_answers.pop_front();
    }

    static ModalSeen describe(QWidget *modal)
    {
        ModalSeen s{QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle(), {}, {}, {}, true, 0, {}};
        for (const QLabel *label : modal->findChildren<QLabel *>())
            s.plain = s.plain && (label->text().isEmpty() || label->textFormat() == Qt::PlainText);
        if (auto *input = qobject_cast<QInputDialog *>(modal)) {
            s.kind = QStringLiteral("input");
            s.label = input->labelText();
            s.value = input->textValue();
            if (const auto *edit = input->findChild<QLineEdit *>())
                s.width = edit->width();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            s.kind = QStringLiteral("message");
            s.label = box->text();
            s.icon = box->icon();
            if (const QPushButton *button = box->defaultButton())
                s.defaultButton = button->text();
        }
        return s;
    }

    QTimer m_timer;
    std::deque<Answer> m_answers;
    QPointer<QWidget> m_current;
    std::vector<QPointer<QWidget>> m_seen;
};
