// Pattern groups (union-find sets of nodes freed together) and the counted
// handle into them.
#include "peg/Pattern.h"

#include "peg/Peg.h"

#include <algorithm>

namespace peg
{

// One set of nodes. A root group counts the handles into the whole set and
// owns the groups merged into it; a merged group points to its parent.
class PatternGroup
{
public:
    // Meaningful in a root only: after a merge the count moves to the new root and this one is no
    // longer read.
    std::atomic<long> m_handles{0};
    PatternGroup* m_parent = nullptr;
    std::size_t m_size = 0;
    std::vector<std::unique_ptr<Pattern>> m_nodes;
    std::vector<std::unique_ptr<PatternGroup>> m_merged;

    // Follows the parent links without shortening them. As it writes nothing, threads matching the
    // same grammar can copy and drop handles at once.
    PatternGroup* Root()
    {
        PatternGroup* group = this;
        while (group->m_parent != nullptr)
            group = group->m_parent;
        return group;
    }
};

namespace
{

void AddHandle(Pattern* node, PatternGroup* group)
{
    if (node != nullptr && group != nullptr)
        group->Root()->m_handles.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

Pattern::~Pattern() = default;

void Pattern::StackOver(const Pattern* const* children, std::size_t count)
{
    // The cap keeps tallest + 1 from overflowing in deeply stacked grammars: a child already at 1
    // << 24 gives its parent the same height.
    constexpr int kTallest = 1 << 24;
    int tallest = 0;
    for (std::size_t i = 0; i < count; ++i)
        tallest = std::max(tallest, children[i]->m_frameHeight);
    m_frameHeight = std::min(tallest + 1, kTallest);
}

void Pattern::SettleOver(std::initializer_list<const Pattern*> children)
{
    int deepest = 0;
    for (const Pattern* child : children)
    {
        // One child that cannot be settled leaves the node at -1. Otherwise children of depth 0
        // and 2 give 3, while a deepest child of 6 is at the limit and also leaves -1.
        if (child->m_settleDepth < 0)
            return;
        deepest = std::max(deepest, child->m_settleDepth);
    }
    if (deepest < kSettleDepth)
        m_settleDepth = deepest + 1;
}

PatternPtr::PatternPtr(const PatternPtr& other) : m_node(other.m_node)
{
    if (m_node != nullptr)
        AddHandle(m_node, m_node->m_group);
}

PatternPtr& PatternPtr::operator=(PatternPtr other) noexcept
{
    // The parameter is already a counted copy or a moved handle. After the swap it holds the old
    // node and releases it on return, which also covers self-assignment.
    std::swap(m_node, other.m_node);
    return *this;
}

PatternPtr::~PatternPtr()
{
    if (m_node == nullptr || m_node->m_group == nullptr)
        return;
    PatternGroup* root = m_node->m_group->Root();
    // Whoever takes the count from 1 to 0 frees the root, and with it its nodes and the merged
    // groups it owns.
    if (root->m_handles.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete root;
}

PatternPtr PatternPtr::Adopt(std::unique_ptr<Pattern> node, std::initializer_list<const Pattern*> children)
{
    auto* group = new PatternGroup();
    group->m_size = 1;
    node->m_group = group;
    Pattern* raw = node.get();
    group->m_nodes.push_back(std::move(node));
    // Counted before the merges, so that the new handle is carried along if a child's group
    // becomes the root.
    PatternPtr result = Share(raw);
    for (const Pattern* child : children)
        MergePatternGroups(raw, child);
    return result;
}

PatternPtr PatternPtr::Immortal(Pattern* node)
{
    PatternPtr result;
    result.m_node = node;
    return result;
}

PatternPtr PatternPtr::Share(Pattern* node)
{
    PatternPtr result;
    result.m_node = node;
    AddHandle(node, node != nullptr ? node->m_group : nullptr);
    return result;
}

void MergePatternGroups(const Pattern* into, const Pattern* other)
{
    if (into == nullptr || other == nullptr || into->m_group == nullptr || other->m_group == nullptr)
        return;
    PatternGroup* a = into->m_group->Root();
    PatternGroup* b = other->m_group->Root();
    if (a == b)
        return;
    // The larger set stays root, which keeps parent chains short; either argument's group may
    // therefore survive.
    if (a->m_size < b->m_size)
        std::swap(a, b);
    b->m_parent = a;
    a->m_size += b->m_size;
    // Handles into b must now keep the whole set alive: 3 on a and 1 on b make 4.
    a->m_handles.fetch_add(b->m_handles.load(std::memory_order_relaxed), std::memory_order_relaxed);
    a->m_merged.emplace_back(b);
}

std::unique_ptr<IMatchResult> Pattern::Match(std::u16string_view subject,
                                             const std::any& matchTimeProcessParam, int maxStackDepth) const
{
    // The shared handle keeps the grammar alive while the match uses it.
    return Peg::Match(PatternPtr::Share(const_cast<Pattern*>(this)), subject, matchTimeProcessParam,
                      maxStackDepth);
}

} // namespace peg
