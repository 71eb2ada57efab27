#include "rewinder.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace dosdeck {

bool Rewinder::take(const InputEvent& event)
{
    if (m_asked)
        m_after.push_back(event);
    else if (asks(event))
        m_asked = true;
    return m_asked;
}

std::vector<InputEvent> Rewinder::carry_out()
{
    m_asked = false;
    std::vector<InputEvent> after;
    for (const InputEvent& event : std::exchange(m_after, {})) {
        if (!asks(event))
            after.push_back(event);
    }
    return after;
}

Nanos Rewinder::spacing_at(Nanos age)
{
    for (const RewindTier& tier : kRewindPolicy.tiers) {
        if (age < tier.up_to_age)
            return tier.spacing;
    }
    return kRewindPolicy.tiers.back().spacing;
}

std::optional<std::string> Rewinder::keep(
    Nanos program_time, Nanos live_at, Activity activity, const std::function<uint64_t()>& prepare)
{
    const Nanos spacing = spacing_at(live_at - program_time);
    if (m_last && spacing != m_due_spacing) {
        m_due_spacing = spacing;
        m_due_at = (*m_last / spacing + 1) * spacing;
        if (program_time < m_due_at)
            return std::nullopt;
    }
    if (m_last && activity == m_last_activity && program_time - *m_last < kRewindPolicy.quiet) {
        // Quiet so far: looked at again a step on, or kept once the quiet
        // stretch since the last copy is as long as it may get.
        m_due_spacing = spacing;
        m_due_at = std::min((program_time / spacing + 1) * spacing, *m_last + kRewindPolicy.quiet);
        return std::nullopt;
    }
    m_last = program_time;
    m_last_activity = activity;
    m_due_spacing = spacing;
    m_due_at = (program_time / spacing + 1) * spacing;
    thin(program_time);
    const Kept kept { m_next_id++, program_time, prepare() };
    if (auto handed = m_host.keep_copy(kept.id)) {
        // Woken: a copy of itself at the next poll, so that the next
        // rewind, however soon, has one.
        m_last.reset();
        return handed;
    }
    m_kept.push_back(kept);
    return std::nullopt;
}

void Rewinder::wake(Nanos to, const std::function<std::string(uint64_t mark, Nanos from)>& input_since)
{
    while (!m_kept.empty()) {
        auto chosen = m_kept.begin();
        for (auto it = m_kept.begin(); it != m_kept.end() && it->at <= to; ++it)
            chosen = it;
        m_host.wake_copy(chosen->id, input_since(chosen->mark, chosen->at));
        m_kept.erase(chosen);
    }
}

// Keeps the first copy of each span of its age's spacing.
void Rewinder::thin(Nanos now)
{
    std::vector<Kept> kept;
    for (const Kept& candidate : m_kept) {
        const Nanos spacing = spacing_at(now - candidate.at);
        if (!kept.empty() && spacing_at(now - kept.back().at) == spacing
            && kept.back().at / spacing == candidate.at / spacing)
            m_host.drop_copy(candidate.id);
        else
            kept.push_back(candidate);
    }
    m_kept.swap(kept);
}

}  // namespace dosdeck
