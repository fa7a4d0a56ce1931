#include "expertintf.h"

#include "expertregistry.h"

int TInterface::AddRef()
{
    return ++m_refCount;
}

int TInterface::Release()
{
    const int count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

int TInterface::GetVersion()
{
    return ExpertInterfaceVersion;
}

TInterface::~TInterface() = default;

TIExpert::~TIExpert() = default;
