#include "linkprompts.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

} // namespace

QString UrlRefusal(const QString &url)
{
    if (hasLineBreak(url))
        return QStringLiteral("A URL cannot contain a line break: the links file holds one link per line.");
    return {};
}

QString DescriptionRefusal(const QString &description)
{
    if (hasLineBreak(description))
        return QStringLiteral("A description cannot contain a line break: the links file holds one link per line.");
    if (description.contains(QLatin1Char('|')))
        return QStringLiteral("A description cannot contain \"|\": the links file uses it to separate the "
                              "description from the URL.");
    return {};
}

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

QString FirstEntryIsFixed()
{
    return QStringLiteral("The first link cannot be edited, just as it cannot be deleted: it is put back at the top "
                          "of the list whenever the list is read.");
}
