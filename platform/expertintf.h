#pragma once

#include "hostrt_global.h"

#include <QByteArray>
#include <QFlags>
#include <QImage>

// The interface between the host and the experts that packages give it.
//
// A package creates its experts in a unit's Register entry (packageintf.h)
// and hands each to RegisterLibraryExpert(). From then on the host owns it:
// it asks for the identity, lists the menu text and calls Execute() when the
// user chooses the command. Everything runs on the GUI thread.

// Version of this interface, as GetVersion() reports it.
inline constexpr int ExpertInterfaceVersion = 1;

// A reference-counted object. It starts with one reference, owned by its
// creator; the Release() that drops the last one deletes it.
class HOSTRT_EXPORT TInterface
{
public:
    TInterface() = default;
    TInterface(const TInterface &) = delete;
    TInterface &operator=(const TInterface &) = delete;

    // Both return the new count.
    virtual int AddRef();
    virtual int Release();
    virtual int GetVersion();

protected:
    // Only Release() deletes.
    virtual ~TInterface();

private:
    int m_refCount = 1;
};

// How the host presents an expert. Only menu commands get a menu entry.
enum class TExpertStyle : int {
    MenuCommand = 0,
    FormWizard = 1,
    ProjectWizard = 2,
    AddIn = 3,
};

enum class TExpertStateFlag : unsigned {
    Enabled = 0x1,
    Checked = 0x2,
};
Q_DECLARE_FLAGS(TExpertState, TExpertStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TExpertState)

// An add-in that the host lists and runs. Strings are fresh UTF-8 copies that
// the caller owns: never QByteArrayLiteral or fromRawData, whose bytes would
// vanish with the package. Execute() may throw; the host catches and shows the
// error.
class HOSTRT_EXPORT TIExpert : public TInterface
{
public:
    virtual QByteArray GetName() = 0;
    virtual QByteArray GetAuthor() = 0;
    virtual QByteArray GetComment() = 0;
    virtual QByteArray GetPage() = 0;
    // A null image: no icon. Its pixels must be its own copy, not the
    // package's data.
    virtual QImage GetGlyph() = 0;
    virtual TExpertStyle GetStyle() = 0;
    virtual TExpertState GetState() = 0;
    // Unique among all registered experts, e.g. "Company.Product.Expert".
    virtual QByteArray GetIDString() = 0;
    // "&" marks the mnemonic.
    virtual QByteArray GetMenuText() = 0;
    virtual void Execute() = 0;

protected:
    ~TIExpert() override;
};

// Hands the expert and its reference to the host. An expert whose ID is
// already registered is refused and released; the reason goes to the
// package loader's report. Returns whether the host kept it.
HOSTRT_EXPORT bool RegisterLibraryExpert(TIExpert *expert);
