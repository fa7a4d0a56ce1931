#include "linkprompts.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

bool PromptForLinkValue(QWidget *parent, const QString &caption, const QString &prompt, QString *value,
                        const std::function<QString(const QString &)> &refusal)
{
    for (;;) {
        bool ok = false;
        const QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, *value, &ok);
        if (!ok)
            return false;
        *value = answer;
        const QString why = refusal(answer);
        if (why.isEmpty())
            return true;
        QMessageBox::warning(parent, QStringLiteral("Tolvane"), why);
    }
}

bool ConfirmDuplicateLink(QWidget *parent, const QString &url, const QString &existingDescription)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("New Delphi Link"),
                    QStringLiteral("\"%1\" is already in the list as \"%2\".").arg(url, existingDescription),
                    QMessageBox::NoButton, parent);
    QPushButton *goTo = box.addButton(QStringLiteral("Go to existing"), QMessageBox::RejectRole);
    QPushButton *add = box.addButton(QStringLiteral("Add anyway"), QMessageBox::AcceptRole);
    box.setDefaultButton(goTo);
    box.setEscapeButton(goTo);
    box.exec();
    return box.clickedButton() == add;
}
