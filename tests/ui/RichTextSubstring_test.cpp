// The rich-text parser's view type: its range checks, its characters and
// the null text of a default view.
#include "ui/RichTextSubstring.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace
{

using RichText::Substring;

// A view must not outlive its text: views of temporaries do not compile.
static_assert(!std::is_constructible_v<Substring, std::string&&>);
static_assert(!std::is_constructible_v<Substring, std::string&&, std::ptrdiff_t, std::ptrdiff_t>);
// Keeps the two refusals above meaningful: they would also hold if no constructor took these
// argument types at all.
static_assert(std::is_constructible_v<Substring, const std::string&, std::ptrdiff_t, std::ptrdiff_t>);

TEST(RichTextSubstringTest, RefusesRangesOutsideItsString)
{
    const std::string text = "hello";
    struct Case
    {
        std::ptrdiff_t begin;
        std::ptrdiff_t length;
        bool valid;
    };
    // The text has 5 characters, so begin may equal 5 when length is 0, while 6 is refused even
    // for an empty range. {3, 3} starts inside but would end at 6. In the PTRDIFF_MAX rows begin +
    // length overflows a signed type, so a check built on that sum could not be relied on to
    // refuse them.
    const Case cases[] = {
        {0, 5, true},
        {5, 0, true},
        {2, 3, true},
        {0, 0, true},
        {-1, 1, false},
        {0, -1, false},
        {0, 6, false},
        {6, 0, false},
        {3, 3, false},
        {1, PTRDIFF_MAX, false},
        {PTRDIFF_MAX, 1, false},
    };
    for (const Case& c : cases)
    {
        if (c.valid)
        {
            EXPECT_NO_THROW(Substring(text, c.begin, c.length)) << c.begin << "," << c.length;
            continue;
        }
        // Written out instead of EXPECT_THROW because the message is compared as well as the type.
        try
        {
            Substring view(text, c.begin, c.length);
            ADD_FAILURE() << "accepted " << c.begin << "," << c.length;
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_STREQ(e.what(), "invalid range");
        }
    }
}

TEST(RichTextSubstringTest, ViewsItsCharacters)
{
    const std::string text = "rich text";
    const Substring view(text, 5, 4);
    // Compares addresses: the view refers to the caller's string, not to a copy.
    EXPECT_EQ(view.WholeString(), &text);
    EXPECT_EQ(view.Begin(), 5);
    EXPECT_EQ(view.Length(), 4);
    EXPECT_EQ(view.End(), 9);
    EXPECT_EQ(view.Value(), "text");
    EXPECT_EQ(view.ToString(), "text");
    EXPECT_EQ(view.At(0), 't');
    EXPECT_EQ(view.At(3), 't');
    // Indexes count from the view's start and are bounded by the view: At(-1) would be index 4 of
    // the text, the space, which exists but lies outside the view.
    EXPECT_THROW(view.At(4), std::out_of_range);
    EXPECT_THROW(view.At(-1), std::out_of_range);
    EXPECT_TRUE(view.Equals("text"));
    EXPECT_FALSE(view.Equals("tex"));
    EXPECT_FALSE(view.Equals("texT"));
    const std::string other = "text";
    EXPECT_TRUE(view.Equals(Substring(other)));
    EXPECT_FALSE(view.Equals(Substring(other, 0, 3)));

    std::string sb = "a ";
    view.AppendToStringBuilder(sb);
    EXPECT_EQ(sb, "a text");
    // ASSERT, since the next line dereferences the pointer.
    ASSERT_NE(view.NullableValue(), nullptr);
    EXPECT_EQ(*view.NullableValue(), "text");
}

// HasValue and NullableValue tell the two views apart; Value, Length and Equals treat them alike.
TEST(RichTextSubstringTest, DefaultViewHasNoTextAndEmptyViewHasOne)
{
    const Substring none;
    EXPECT_FALSE(none.HasValue());
    EXPECT_EQ(none.NullableValue(), nullptr);
    EXPECT_EQ(none.Value(), "");
    EXPECT_EQ(none.Length(), 0);

    const Substring& empty = Substring::Empty();
    EXPECT_TRUE(empty.HasValue());
    ASSERT_NE(empty.NullableValue(), nullptr);
    EXPECT_EQ(*empty.NullableValue(), "");
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_TRUE(empty.Equals(none));
    EXPECT_TRUE(empty.Equals(""));
}

} // namespace
