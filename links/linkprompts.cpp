#include "linkprompts.h"

#include "linkvalues.h"
#include "plainmessage.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// About this many characters of a long URL show at once.
constexpr int VisibleCharacters = 60;

// One prompt: its caption and prompt shown as they are (the caption may be
// a typed URL), its field wide enough for a long URL yet on the screen.
bool askOnce(QWidget *parent, const QString &caption, const QString &prompt, QString *value)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(prompt);
    dialog.setTextValue(*value);
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    if (auto *edit = dialog.findChild<QLineEdit *>()) {
        const QScreen *screen = parent ? parent->screen() : dialog.screen();
        const int wanted = edit->fontMetrics().averageCharWidth() * VisibleCharacters;
        edit->setMinimumWidth(qMin(wanted, screen->availableGeometry().width() * 3 / 4));
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *value = dialog.textValue();
    return true;
}

} // namespace

bool PromptForLinkValue(QWidget *parent, const QString &caption, const QString &prompt, QString *value,
                        const std::function<QString(const QString &)> &refusal)
{
    for (;;) {
        if (!askOnce(parent, caption, prompt, value))
            return false;
        const QString why = refusal(*value);
        if (why.isEmpty()) {
            *value = TrimmedLinkValue(*value);
            return true;
        }
        ShowPlainMessage(parent, QMessageBox::Warning, QStringLiteral("Tolvane"), why);
    }
}

bool ConfirmDuplicateLink(QWidget *parent, const QString &url, const QString &existingDescription)
{
    PlainMessageBox box(QMessageBox::Question, QStringLiteral("New Delphi Link"),
                        QCoreApplication::translate("LinkPrompts", "\"%1\" is already in the list as \"%2\".").arg(url, existingDescription),
                        QMessageBox::NoButton, parent);
    QPushButton *goTo = box.addButton(QCoreApplication::translate("LinkPrompts", "Go to existing"), QMessageBox::RejectRole);
    QPushButton *add = box.addButton(QCoreApplication::translate("LinkPrompts", "Add anyway"), QMessageBox::AcceptRole);
    box.setDefaultButton(goTo);
    box.setEscapeButton(goTo);
    box.exec();
    return box.clickedButton() == add;
}
