#pragma once

#include "expertintf.h"

// The menu command "&Tolvane": runs the links dialog.
class TVdTolvaneExpert : public TIExpert
{
public:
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
};
