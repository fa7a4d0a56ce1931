#include "linksearch.h"

#include "linkmatch.h"

#include <algorithm>

namespace {

// A word at the start of the description counts most, then at the start of
// one of its words, then anywhere in it, then in the URL only.
double wordRelevance(const QString &word, const QString &description, const QString &url)
{
    const qsizetype at = description.indexOf(word, 0, Qt::CaseInsensitive);
    if (at == 0)
        return 1.0;
    if (at > 0 && !description.at(at - 1).isLetterOrNumber())
        return 0.8;
    if (at > 0)
        return 0.6;
    return url.contains(word, Qt::CaseInsensitive) ? 0.4 : 0.0;
}

} // namespace

bool SearchLinks(LinkStore *store, const QStringList &words, int limit, std::vector<FoundLink> *found, QString *error)
{
    std::vector<LinkMatcher> matchers;
    for (const QString &word : words) {
        if (!word.isEmpty())
            matchers.emplace_back(word);
    }
    found->clear();
    if (matchers.empty())
        return true;
    // The best first; among equals, the list's own order.
    const auto better = [](const FoundLink &a, const FoundLink &b) {
        return a.relevance != b.relevance ? a.relevance > b.relevance : a.row < b.row;
    };
    // Only the best `limit` so far are kept, the worst of them on top of
    // the heap: a word every link holds costs no list of them all.
    const size_t kept = size_t(std::max(limit, 0));
    std::vector<FoundLink> best;
    best.reserve(kept + 1);
    const bool read = store->scan(
        [&](qsizetype row, std::string_view description, std::string_view url, LinkEncoding encoding) {
            for (const LinkMatcher &matcher : matchers) {
                if (!matcher.matches(description, url, encoding))
                    return;
            }
            FoundLink link;
            link.row = int(row);
            link.description = DecodeLinkText(description, encoding);
            link.url = DecodeLinkText(url, encoding);
            double sum = 0;
            for (const LinkMatcher &matcher : matchers)
                sum += wordRelevance(matcher.text(), link.description, link.url);
            link.relevance = sum / double(matchers.size());
            // Rows come in order: a later one that is no more relevant
            // than the worst kept is never kept.
            if (best.size() == kept && (kept == 0 || link.relevance <= best.front().relevance))
                return;
            best.push_back(std::move(link));
            std::push_heap(best.begin(), best.end(), better);
            if (best.size() > kept) {
                std::pop_heap(best.begin(), best.end(), better);
                best.pop_back();
            }
        },
        error);
    if (!read)
        return false;
    std::sort_heap(best.begin(), best.end(), better);
    *found = std::move(best);
    return true;
}
