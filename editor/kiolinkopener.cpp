#include "kiolinkopener.h"

#include "desktopopener.h"

#include <KIO/OpenUrlJob>

#include <QUrl>

void KioLinkOpener::open(const QUrl &url)
{
    // It deletes itself once it has answered. No UI delegate: a failure is
    // said by the dialog, in its own words, not by a box of KIO's.
    auto *job = new KIO::OpenUrlJob(url);
    job->setRunExecutables(false);
    connect(job, &KJob::result, this, [this, url](KJob *done) {
        Q_EMIT finished(done->error() ? LinkNotOpenedMessage(url, done->errorString()) : QString());
    });
    job->start();
}
