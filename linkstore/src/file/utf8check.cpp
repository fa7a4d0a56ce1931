#include "utf8check.h"

#include "linktext.h"

namespace {

bool valid(std::string_view bytes)
{
    return DetectLinkEncoding(bytes) == LinkEncoding::Utf8;
}

} // namespace

void Utf8Check::add(std::string_view piece)
{
    if (!m_valid)
        return;
    // A sequence never runs past an ASCII byte: check up to the last one.
    size_t cut = piece.size();
    while (cut > 0 && static_cast<unsigned char>(piece[cut - 1]) >= 0x80)
        --cut;
    if (cut == 0) {
        m_pending.append(piece);
        return;
    }
    if (m_pending.empty()) {
        m_valid = valid(piece.substr(0, cut));
    } else {
        m_pending.append(piece.substr(0, cut));
        m_valid = valid(m_pending);
    }
    m_pending.assign(piece.substr(cut));
}

bool Utf8Check::isUtf8() const
{
    return m_valid && valid(m_pending);
}
