#include "linkexpert.h"

#include "linkdialog.h"

#include <QApplication>

#include <stdexcept>

TVdTolvaneExpert::TVdTolvaneExpert(const QString &linkFileName, LinkOpenerMaker openerMaker)
    : m_linkFileName(linkFileName)
    , m_openerMaker(std::move(openerMaker))
{
}

// Every string is a heap copy: the host may keep one after this package is
// unloaded, so none may point into the package's own data.

QByteArray TVdTolvaneExpert::GetName()
{
    return QByteArray("Vandrell Tolvane Expert");
}

QByteArray TVdTolvaneExpert::GetAuthor()
{
    return QByteArray("Vandrell");
}

QByteArray TVdTolvaneExpert::GetComment()
{
    return QByteArray("Vandrell's Tolvane expert");
}

QByteArray TVdTolvaneExpert::GetPage()
{
    return {};
}

QImage TVdTolvaneExpert::GetGlyph()
{
    return {};
}

TExpertStyle TVdTolvaneExpert::GetStyle()
{
    return TExpertStyle::MenuCommand;
}

TExpertState TVdTolvaneExpert::GetState()
{
    return TExpertStateFlag::Enabled;
}

QByteArray TVdTolvaneExpert::GetIDString()
{
    return QByteArray("VandrellTolvane.Expert");
}

QByteArray TVdTolvaneExpert::GetMenuText()
{
    return QByteArray("&Tolvane");
}

void TVdTolvaneExpert::Execute()
{
    // A dialog without its file is a failure for the host to report: a
    // message box here would leave a command line waiting for someone to
    // close it.
    // The host says nothing of its window: the one the command was chosen
    // in is the active one, and owns the dialog.
    QString error;
    if (!RunLinkDialog(m_linkFileName, QApplication::activeWindow(), &error, m_openerMaker))
        throw std::runtime_error(error.toStdString());
}
