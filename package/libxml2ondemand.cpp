// libxml2 for the store's bookmark files, opened at their first use. The
// linker sends the store's calls into libxml2 here (--wrap, CMakeLists.txt),
// so the package does not need the library to load: showing the dialog does
// not wait for a library it uses only when asked to import bookmarks.

#include <libxml/HTMLparser.h>

#include <QtGlobal>

#include <dlfcn.h>

namespace {

// Stays open once opened: what the parser sets up for itself at its first
// use lives in the library.
void *libxml2()
{
    static void *const handle = [] {
        void *opened = dlopen(LIBXML2_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!opened)
            qWarning("VdLinksExpert: bookmark files cannot be read: %s", dlerror());
        return opened;
    }();
    return handle;
}

template<typename Function>
Function resolve(const char *name)
{
    void *handle = libxml2();
    return handle ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
}

} // namespace

// Without the library there is no parser: the store then finds no bookmarks.
extern "C" htmlParserCtxtPtr __wrap_htmlNewParserCtxt()
{
    static const auto real = resolve<decltype(&htmlNewParserCtxt)>("htmlNewParserCtxt");
    return real ? real() : nullptr;
}

extern "C" void __wrap_htmlFreeParserCtxt(htmlParserCtxtPtr context)
{
    static const auto real = resolve<decltype(&htmlFreeParserCtxt)>("htmlFreeParserCtxt");
    if (real)
        real(context);
}

extern "C" htmlDocPtr __wrap_htmlCtxtReadIO(htmlParserCtxtPtr context, xmlInputReadCallback read,
                                            xmlInputCloseCallback close, void *source, const char *url,
                                            const char *encoding, int options)
{
    static const auto real = resolve<decltype(&htmlCtxtReadIO)>("htmlCtxtReadIO");
    return real ? real(context, read, close, source, url, encoding, options) : nullptr;
}

extern "C" void __wrap_xmlFreeDoc(xmlDocPtr document)
{
    static const auto real = resolve<decltype(&xmlFreeDoc)>("xmlFreeDoc");
    if (real)
        real(document);
}

extern "C" void __wrap_xmlStopParser(xmlParserCtxtPtr context)
{
    static const auto real = resolve<decltype(&xmlStopParser)>("xmlStopParser");
    if (real)
        real(context);
}

extern "C" int __wrap_xmlStrcasecmp(const xmlChar *a, const xmlChar *b)
{
    static const auto real = resolve<decltype(&xmlStrcasecmp)>("xmlStrcasecmp");
    return real ? real(a, b) : 1;
}
