// A package for tests, built several times with different definitions:
//   TP_FLAGS, TP_RUNTIME      the package information it gives
//   TP_NO_FINALIZE            leaves out the Finalize export
//   TP_INIT_FAILS             the unit "beta" throws from its initialisation
//   TP_EXPERTS_PROBE          registers the probe experts (see Register)
//   TP_EXPERTS_DUPLICATE      registers one expert with the real package's ID
// Whatever it does is appended to the file named by TOLVANE_TEST_LOG, one
// line each, prefixed by TP_NAME.

#include "expertintf.h"
#include "packageintf.h"

#include <QByteArray>
#include <QColor>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

#ifndef TP_FLAGS
#define TP_FLAGS pfDesignOnly
#endif
#ifndef TP_RUNTIME
#define TP_RUNTIME HostRuntimeName
#endif

namespace {

void logLine(const QByteArray &line)
{
    const char *path = std::getenv("TOLVANE_TEST_LOG");
    if (!path)
        return;
    if (std::FILE *file = std::fopen(path, "a")) {
        std::fprintf(file, "%s: %s\n", TP_NAME, line.constData());
        std::fclose(file);
    }
}

enum class Behaviour { Log, Throw, ThrowUnknown };

constexpr TExpertState enabled = TExpertStateFlag::Enabled;

class TestExpert : public TIExpert
{
public:
    TestExpert(const char *id, const char *menuText, TExpertStyle style, TExpertState state, bool glyph,
               Behaviour behaviour)
        : m_id(id), m_menuText(menuText), m_style(style), m_state(state), m_glyph(glyph), m_behaviour(behaviour)
    {
    }
    ~TestExpert() override { logLine("release " + m_id); }

    QByteArray GetName() override { return "Name of " + m_id; }
    QByteArray GetAuthor() override { return QByteArray("Test author"); }
    QByteArray GetComment() override { return "Comment of " + m_id; }
    QByteArray GetPage() override { return QByteArray("Test page"); }
    QImage GetGlyph() override
    {
        if (!m_glyph)
            return {};
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(QColor(Qt::red));
        return image;
    }
    TExpertStyle GetStyle() override { return m_style; }
    TExpertState GetState() override { return m_state; }
    QByteArray GetIDString() override { return m_id; }
    QByteArray GetMenuText() override { return m_menuText; }
    void Execute() override
    {
        logLine("execute " + m_id);
        if (m_behaviour == Behaviour::Throw)
            throw std::runtime_error("the probe refused to run");
        if (m_behaviour == Behaviour::ThrowUnknown)
            throw 42;
    }

private:
    QByteArray m_id;
    QByteArray m_menuText;
    TExpertStyle m_style;
    TExpertState m_state;
    bool m_glyph;
    Behaviour m_behaviour;
};

void initAlpha() { logLine("init alpha"); }
void finalAlpha() { logLine("final alpha"); }
void initBeta()
{
#ifdef TP_INIT_FAILS
    throw std::runtime_error("beta could not start");
#endif
    logLine("init beta");
}
void finalBeta() { logLine("final beta"); }
void initGamma() { logLine("init gamma"); }
void finalGamma() { logLine("final gamma"); }
void registerBeta() { logLine("register beta"); }

void registerGamma()
{
    logLine("register gamma");
#ifdef TP_EXPERTS_PROBE
    RegisterLibraryExpert(new TestExpert("Test.Plain", "&Plain", TExpertStyle::MenuCommand, enabled, false,
                                         Behaviour::Log));
    RegisterLibraryExpert(new TestExpert("Test.Throws", "T&hrows", TExpertStyle::MenuCommand, enabled, false,
                                         Behaviour::Throw));
    RegisterLibraryExpert(new TestExpert("Test.Unknown", "&Unknown", TExpertStyle::MenuCommand, enabled, false,
                                         Behaviour::ThrowUnknown));
    RegisterLibraryExpert(new TestExpert("Test.Checked", "&Checked", TExpertStyle::MenuCommand,
                                         TExpertStateFlag::Checked, true, Behaviour::Log));
    RegisterLibraryExpert(new TestExpert("Test.Form", "&Form", TExpertStyle::FormWizard, enabled, false,
                                         Behaviour::Log));
#endif
#ifdef TP_EXPERTS_DUPLICATE
    RegisterLibraryExpert(new TestExpert("VandrellTolvane.Expert", "&Impostor", TExpertStyle::MenuCommand, enabled,
                                         false, Behaviour::Log));
    RegisterLibraryExpert(new TestExpert("Test.Extra", "&Extra", TExpertStyle::MenuCommand, enabled, false,
                                         Behaviour::Log));
#endif
}

constexpr TUnitEntry Units[] = {
    {"alpha", initAlpha, finalAlpha, nullptr},
    {"beta", initBeta, finalBeta, registerBeta},
    {"gamma", initGamma, finalGamma, registerGamma},
};

constexpr TPackageInfoTable InfoTable = {PackageInfoTableVersion, TP_FLAGS, TP_RUNTIME, int(std::size(Units)), Units};

} // namespace

extern "C" Q_DECL_EXPORT const TPackageInfoTable *GetPackageInfoTable()
{
    return &InfoTable;
}

extern "C" Q_DECL_EXPORT void Initialize()
{
    InitializePackage(&InfoTable);
}

#ifndef TP_NO_FINALIZE
extern "C" Q_DECL_EXPORT void Finalize()
{
    FinalizePackage(&InfoTable);
}
#endif
