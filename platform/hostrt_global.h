#pragma once

#include <QtCore/qcompilerdetection.h>

// The host runtime is one shared library that the host and every package use,
// so that all of them see the same expert registry.
#if defined(HOSTRT_LIBRARY)
#define HOSTRT_EXPORT Q_DECL_EXPORT
#else
#define HOSTRT_EXPORT Q_DECL_IMPORT
#endif
