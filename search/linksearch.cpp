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
    std::vector<FoundLink> all;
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
            all.push_back(std::move(link));
        },
        error);
    if (!read)
        return false;
    // The best first; among equals, the list's own order.
    const auto better = [](const FoundLink &a, const FoundLink &b) {
        return a.relevance != b.relevance ? a.relevance > b.relevance : a.row < b.row;
    };
    const size_t kept = std::min(all.size(), size_t(std::max(limit, 0)));
    std::partial_sort(all.begin(), all.begin() + qsizetype(kept), all.end(), better);
    all.resize(kept);
    *found = std::move(all);
    return true;
}
