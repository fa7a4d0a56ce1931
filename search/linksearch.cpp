#include "linksearch.h"

#include "linkmatch.h"

#include <algorithm>

namespace {

// A word at the start of the description counts most, then at the start of
// one of its words, then anywhere in it, then in the URL only. Plain ASCII
// values are weighed as bytes: a word that most links hold must not cost a
// decoded copy of each.
double wordRelevance(const LinkMatcher &word, std::string_view description, std::string_view url,
                     LinkEncoding encoding)
{
    QChar before;
    const qsizetype at = word.indexIn(description, encoding, &before);
    if (at == 0)
        return 1.0;
    if (at > 0 && !before.isLetterOrNumber())
        return 0.8;
    if (at > 0)
        return 0.6;
    return word.indexIn(url, encoding) >= 0 ? 0.4 : 0.0;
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
            // A word found nowhere weighs nothing: the row does not match.
            double sum = 0;
            for (const LinkMatcher &matcher : matchers) {
                const double weight = wordRelevance(matcher, description, url, encoding);
                if (weight == 0)
                    return;
                sum += weight;
            }
            const double relevance = sum / double(matchers.size());
            // Rows come in order: a later one that is no more relevant
            // than the worst kept is never kept, nor decoded.
            if (best.size() == kept && (kept == 0 || relevance <= best.front().relevance))
                return;
            FoundLink link;
            link.row = int(row);
            link.description = DecodeLinkText(description, encoding);
            link.url = DecodeLinkText(url, encoding);
            link.relevance = relevance;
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
