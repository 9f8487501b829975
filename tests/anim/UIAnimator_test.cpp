// The UI open and close triggers on a light-weight and on an engine
// animator, a piece without "Open", the retry while the engine animator is
// inactive, and the open at start.
#include "AnimFixture.h"
#include "AssistFixture.h"
#include "anim/LitAnimator.h"
#include "anim/UIAnimator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using OstrelAssist::UIAnimator;

namespace
{

// Builds a piece on one of the two animator kinds and reads its triggers back. Just one of m_lit
// and m_engine may be set at a time, because Set() looks at m_lit to decide which animator to ask.
class UIAnimatorTest : public AnimTesting::AssistFixture
{
protected:
    // "Piece" with the trigger parameters named, on a light-weight animator
    // (lit) or an engine animator.
    UIAnimator* MakePiece(bool lit, const std::vector<std::string>& triggers)
    {
        m_piece = Ostrel::SceneObject::Create("Piece");
        // Put together while inactive and switched on at the end, so the UIAnimator becomes active
        // only when the animator beside it already has its parameters.
        m_piece->SetActive(false);
        if (lit)
        {
            m_lit = m_piece->AddComponent<LitAnimator>();
            LitAnimatorParameters parameters;
            for (const std::string& name : triggers)
                parameters.push_back(AnimTesting::Param(LitAnimatorParameterType::Trigger, name));
            m_lit->SetParameters(std::move(parameters));
        }
        else
        {
            m_engine = m_piece->AddComponent<Ostrel::Animator>();
            std::vector<Ostrel::AnimatorControllerParameter> parameters;
            for (const std::string& name : triggers)
                parameters.push_back(
                    {name, Ostrel::AnimatorControllerParameterType::Trigger, 0.0f, 0, false});
            // The engine animator takes its parameters from the controller, so the list has to be
            // complete before the controller is created.
            m_engine->SetRuntimeAnimatorController(Ostrel::AnimatorController::Create(
                "ui", std::move(parameters), {{"Base", 1.0f, {State("Shown")}}}));
        }
        auto* ui = m_piece->AddComponent<UIAnimator>();
        m_piece->SetActive(true);
        return ui;
    }
    // Which of Open, Close and Default are set, as "OCD" with "-" for unset
    // or missing.
    std::string Set() const
    {
        std::string text;
        for (const char* name : {"Open", "Close", "Default"})
        {
            // Stays false for a parameter the animator lacks. The light-weight lookup gives null
            // for it, and the engine branch searches the list by name, so GetBool is asked only
            // about names that exist.
            bool set = false;
            if (m_lit != nullptr)
            {
                LitAnimatorParameter* p = m_lit->GetParameter(std::string(name));
                set = p != nullptr && p->defaultBool;
            }
            else
                for (const Ostrel::AnimatorControllerParameter& p : m_engine->Parameters())
                    if (p.name == name)
                        set = m_engine->GetBool(std::string_view(name));
            // One character per name in a fixed order, so a piece with only Close set reads "-C-".
            text += set ? name[0] : '-';
        }
        return text;
    }
    Ostrel::SceneObject* m_piece = nullptr;
    LitAnimator* m_lit = nullptr;
    Ostrel::Animator* m_engine = nullptr;
};

// No frame runs here, so the open at start cannot interfere and the flags come from the explicit
// calls alone. The second TriggerOpen shows that Default is reset too.
TEST_F(UIAnimatorTest, EachTriggerSetsItsOwnAndResetsTheOthers)
{
    for (const bool lit : {true, false})
    {
        SCOPED_TRACE(lit ? "light-weight animator" : "engine animator");
        Ostrel::Engine::Instance().Reset();
        // The pointers still refer to the piece of the round before. A leftover m_lit would make
        // Set() read that animator in the engine round.
        m_lit = nullptr;
        m_engine = nullptr;
        UIAnimator* ui = MakePiece(lit, {"Open", "Close", "Default"});
        EXPECT_TRUE(ui->TriggerOpen());
        EXPECT_EQ(Set(), "O--");
        EXPECT_TRUE(ui->TriggerClose());
        EXPECT_EQ(Set(), "-C-");
        EXPECT_TRUE(ui->TriggerDefault());
        EXPECT_EQ(Set(), "--D");
        EXPECT_TRUE(ui->TriggerOpen());
        EXPECT_EQ(Set(), "O--");
        // The animator kind not in use must be reported as null, which is what its fixture pointer
        // holds.
        EXPECT_EQ(ui->GetLitAnimator(), m_lit);
        EXPECT_EQ(ui->GetAnimator(), m_engine);
        EXPECT_TRUE(Warnings().empty());
    }
}

// The check for Open has to come before the others are reset: a failed TriggerOpen leaves Close
// set instead of clearing the piece.
TEST_F(UIAnimatorTest, APieceWithoutOpenReturnsFalseAndLeavesTheOtherTriggers)
{
    for (const bool lit : {true, false})
    {
        SCOPED_TRACE(lit ? "light-weight animator" : "engine animator");
        Ostrel::Engine::Instance().Reset();
        m_lit = nullptr;
        m_engine = nullptr;
        UIAnimator* ui = MakePiece(lit, {"Close", "Default"});
        EXPECT_TRUE(ui->TriggerClose());
        EXPECT_EQ(Set(), "-C-");
        EXPECT_FALSE(ui->TriggerOpen());
        EXPECT_EQ(Set(), "-C-");
    }
}

// A call that finds the engine animator disabled fails and leaves the piece uninitialised, so the
// next call tries again. The failed open is not made up for later: after TriggerClose only Close
// is set.
TEST_F(UIAnimatorTest, AnInactiveEngineAnimatorIsTriedAgainAtTheNextCall)
{
    UIAnimator* ui = MakePiece(false, {"Open", "Close"});
    m_engine->SetEnabled(false);
    EXPECT_FALSE(ui->TriggerOpen());
    EXPECT_FALSE(ui->Inited());
    m_engine->SetEnabled(true);
    EXPECT_TRUE(ui->TriggerClose());
    EXPECT_TRUE(ui->Inited());
    EXPECT_EQ(Set(), "-C-");
}

TEST_F(UIAnimatorTest, ThePieceOpensAtStart)
{
    UIAnimator* ui = MakePiece(false, {"Open", "Close"});
    // The first frame does the set-up and the opening; no trigger is called by hand before it.
    RunFrames(1);
    EXPECT_TRUE(ui->Inited());
    EXPECT_EQ(Set(), "O--");
    ui->TriggerSound("ui/open.wav"); // kept, not played
    EXPECT_TRUE(Warnings().empty());
}

} // namespace
