#pragma once

#include "expertintf.h"
#include "linkopener.h"

#include <QString>

// The menu command "&Tolvane": runs the links dialog over `linkFileName`,
// its links opened by openers `openerMaker` makes (none: the desktop's).
class TVdTolvaneExpert : public TIExpert
{
public:
    explicit TVdTolvaneExpert(const QString &linkFileName, LinkOpenerMaker openerMaker = {});

    QByteArray GetName() override;
    QByteArray GetAuthor() override;
    QByteArray GetComment() override;
    QByteArray GetPage() override;
    QImage GetGlyph() override;
    TExpertStyle GetStyle() override;
    TExpertState GetState() override;
    QByteArray GetIDString() override;
    QByteArray GetMenuText() override;
    void Execute() override;

private:
    QString m_linkFileName;
    LinkOpenerMaker m_openerMaker;
};
