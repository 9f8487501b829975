// The UI package's canvas group, insets, dropdown options, mask, layout
// requests, outline and line groups, the base library's folders and wait
// handle, and the packages' tween, spring bone, sliced-and-filled image,
// helper classes and follow marker, as scripts reach them through the
// registration list: a table of scripts per group, and the errors for nil
// and destroyed objects.
#include "BridgeFixture.h"

#include "anim/SpringBone.h"
#include "anim/TarlinDriveComponent.h"
#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/Mask.h"
#include "platform/canvas/Outline.h"
#include "platform/engine/Clock.h"
#include "platform/engine/RectLayoutTransform.h"
#include "ui/LayoutGroups.h"
#include "ui/RendererView.h"
#include "ui/SlicedFilledImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using Ostrel::SceneObject;
using Ostrel::TransformKind;
using ::testing::HasSubstr;

// Scripts here see the complete registration list instead of a hand-picked set of types, so a
// class missing from that list makes its case fail. Script cases set values from Lua, and the
// tests then read many of them back from the C++ objects.
class PackageBindingsTest : public BridgeFixtureBase
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }
    // The tween driver is a singleton that outlives a test, so it is reset to keep earlier tweens
    // from running on. The manual clock makes each frame last 0.25 s whatever the machine's speed,
    // which the tween test's frame counts rely on.
    void SetUp() override
    {
        BridgeFixtureBase::SetUp();
        TarlinAnimation::Core::TarlinDriveComponentSinge::ResetInstance();
        Ostrel::Engine::Instance().SetClock(std::make_unique<Ostrel::ManualClock>(0.25f));
    }
    // The driver is reset once more after the base teardown, so tweens started by this test do not
    // reach later tests in the same process.
    void TearDown() override
    {
        BridgeFixtureBase::TearDown();
        TarlinAnimation::Core::TarlinDriveComponentSinge::ResetInstance();
    }

    // Four frames make one second of engine time with the clock set in SetUp.
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Ostrel::Engine::Instance().RunFrame();
    }
    // The cast gives null for an object created without TransformKind::RectLayout. Callers use the
    // result unchecked, so pass only objects created with that kind.
    static Ostrel::RectLayoutTransform* Rect(SceneObject* obj)
    {
        return dynamic_cast<Ostrel::RectLayoutTransform*>(obj->GetTransform());
    }
};

// A chunk that must finish without an error; its own asserts do the checking.
struct ScriptCase
{
    const char* what;
    const char* chunk;
};

// A chunk that must fail.
struct ErrorCase
{
    const char* chunk;
    // Matched as a part of the error text, since the full text also carries details such as the
    // position in the chunk.
    const char* message;
};

// The C++ side builds the objects, scripts change them through globals, and the C++ side then
// checks what arrived. The cases share these objects and run in table order.
TEST_F(PackageBindingsTest, ScriptsReachTheUIPackageClasses)
{
    // A 100 x 100 column with two children, and the other components on it.
    SceneObject* panel = SceneObject::Create("Panel", TransformKind::RectLayout);
    // The size is fixed here because the child heights checked at the end are worked out from
    // these 100 units.
    Rect(panel)->SetSizeDelta({100.0f, 100.0f});
    auto* column = panel->AddComponent<Ostrel::UI::VerticalLayoutGroup>();
    SceneObject* first = SceneObject::Create("First", TransformKind::RectLayout);
    SceneObject* second = SceneObject::Create("Second", TransformKind::RectLayout);
    first->GetTransform()->SetParent(panel->GetTransform(), false);
    second->GetTransform()->SetParent(panel->GetTransform(), false);
    auto* group = panel->AddComponent<Ostrel::UI::CanvasGroup>();
    panel->AddComponent<Ostrel::UI::Image>();
    auto* mask = panel->AddComponent<Ostrel::UI::Mask>();
    auto* outline = panel->AddComponent<Ostrel::UI::Outline>();
    // A view's canvas group is its canvas's own.
    SceneObject* screen = SceneObject::Create("Screen", TransformKind::RectLayout);
    // The canvas, its group and the view sit on one object, so the script can compare
    // view.canvasGroup with the very group added here.
    screen->AddComponent<Ostrel::Canvas>();
    auto* screenGroup = screen->AddComponent<Ostrel::UI::CanvasGroup>();
    auto* view = screen->AddComponent<Ostrel::UI::RendererView>();
    SceneObject* other = SceneObject::Create("Lists", TransformKind::RectLayout);
    auto* linear = other->AddComponent<Ostrel::UI::LinearLayoutGroup>();
    auto* dropdown = other->AddComponent<Ostrel::UI::Dropdown>();
    // Two options make 0 and 1 the valid indexes, so the script's GetValue(2) has to raise an
    // error.
    dropdown->AddOptions({"a", "b"});
    // The globals refer to the same objects the local pointers do, which is why the checks after
    // the loop can see what the scripts wrote.
    SetGlobal("panel", panel);
    SetGlobal("column", column);
    SetGlobal("group", group);
    SetGlobal("mask", mask);
    SetGlobal("outline", outline);
    SetGlobal("view", view);
    SetGlobal("screenGroup", screenGroup);
    SetGlobal("linear", linear);
    SetGlobal("dropdown", dropdown);

    // Order matters. The layout request comes last because it uses the padding, spacing and height
    // settings that earlier cases gave the column; moved up, it would lay the children out with
    // other numbers. The inset case also shows that padding is handed over by value: writing 9 to
    // the copy leaves the column at 5.
    const ScriptCase cases[] = {
        {"canvas group", R"(
            group.alpha = 0.5
            group.interactable = false
            group.blocksRaycasts = false
            group.ignoreParentGroups = true
            assert(group.alpha == 0.5 and not group.interactable and not group.blocksRaycasts)
            assert(group.ignoreParentGroups and CanvasGroup == package.loaded['Ostrel.CanvasGroup']))"},
        {"the renderer view's canvas group",
         "assert(view.canvasGroup == screenGroup and view.canvas ~= nil)"},
        {"insets are values", R"(
            local p = RectOffset.RectOffset_2(1, 2, 3, 4)
            assert(p.left == 1 and p.right == 2 and p.top == 3 and p.bottom == 4)
            assert(p.horizontal == 3 and p.vertical == 7 and RectOffset.RectOffset().horizontal == 0)
            p.left = 5
            column.padding = p
            local copy = column.padding
            copy.left = 9
            assert(column.padding.left == 5 and copy.left == 9))"},
        {"the linear group's paddings", R"(
            linear.horizontalPadding = RectOffset.RectOffset_2(1, 1, 2, 2)
            linear.verticalPadding = RectOffset.RectOffset_2(3, 3, 0, 0)
            assert(linear.horizontalPadding.top == 2 and linear.verticalPadding.horizontal == 6))"},
        {"dropdown options", R"(
            local options = dropdown.options
            assert(options:GetValue(0).text == 'a' and options:GetValue(1).text == 'b')
            assert(not pcall(function() return options:GetValue(2) end))
            local made = OptionData.OptionData_2('c')
            assert(made.text == 'c' and OptionData.OptionData().text == '')
            made.text = 'd'
            assert(made.text == 'd' and package.loaded['Ostrel.UI.Dropdown.OptionData'] == OptionData))"},
        {"mask", R"(
            assert(mask.showMaskGraphic and mask:MaskEnabled())
            mask.showMaskGraphic = false
            assert(not mask.showMaskGraphic and mask:MaskEnabled()))"},
        {"outline is a shadow", R"(
            outline.effectDistance = _Vector2Ctor_(2, 3)
            outline.useGraphicAlpha = false
            assert(outline.effectDistance.y == 3 and not outline.useGraphicAlpha))"},
        {"line group settings on the shared base", R"(
            column.spacing = 4
            column.childForceExpandHeight = true
            column.childControlHeight = true
            assert(HorizontalOrVerticalLayoutGroup.get_spacing(column) == 4)
            linear.spacing = 2
            assert(linear.spacing == 2 and linear.childAlignment == 0))"},
        {"layout requests", R"(
            LayoutRebuilder.MarkLayoutForRebuild(panel.transform)
            LayoutRebuilder.ForceRebuildLayoutImmediate(panel.transform))"},
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(Run(c.chunk), "ok") << c.what;

    // From here on the C++ getters are asked, which proves that the assignments reached the
    // objects and were not merely kept on the Lua side.
    EXPECT_FLOAT_EQ(group->GetAlpha(), 0.5f);
    EXPECT_TRUE(group->IgnoreParentGroups());
    // The left inset is 5, as p was changed before it was assigned. A 9 here would mean the getter
    // had handed the script the column's own insets.
    EXPECT_EQ(column->Padding(), (Ostrel::RectOffset{5, 2, 3, 4}));
    EXPECT_EQ(linear->HorizontalPadding(), (Ostrel::RectOffset{1, 1, 2, 2}));
    EXPECT_FALSE(mask->ShowMaskGraphic());
    // The script looked only at y, so x is checked here; swapped components would otherwise go
    // unnoticed.
    EXPECT_FLOAT_EQ(outline->EffectDistance().x, 2.0f);
    EXPECT_FLOAT_EQ(column->Spacing(), 4.0f);
    // The column's 100 units less the top and bottom insets (3 + 4) and the
    // spacing, shared by the two children.
    EXPECT_FLOAT_EQ(Rect(first)->GetRect().height, (100.0f - 7.0f - 4.0f) / 2.0f);
    // Both children come to 44.5 units. Checking the second one too shows that the space was split
    // evenly and not given to the first child alone.
    EXPECT_FLOAT_EQ(Rect(second)->GetRect().height, (100.0f - 7.0f - 4.0f) / 2.0f);
}

// Two kinds of bad object have to end as Lua errors: nil, which is refused as an argument, and a
// handle whose object has been destroyed, which is refused by the member itself.
TEST_F(PackageBindingsTest, UIPackageMembersRefuseNilAndDestroyedObjects)
{
    SceneObject* panel = SceneObject::Create("Panel", TransformKind::RectLayout);
    SetGlobal("group", panel->AddComponent<Ostrel::UI::CanvasGroup>());
    SetGlobal("mask", panel->AddComponent<Ostrel::UI::Mask>());
    SetGlobal("outline", panel->AddComponent<Ostrel::UI::Outline>());
    SetGlobal("column", panel->AddComponent<Ostrel::UI::VerticalLayoutGroup>());
    // The components are destroyed from Lua while the globals keep their handles, so the chunks
    // below reach the members with a handle that is not nil but has no live object behind it.
    EXPECT_EQ(Run(R"(
        local destroy = package.loaded['Ostrel.Object'].DestroyImmediate
        destroy(group); destroy(mask); destroy(outline); destroy(column))"),
              "ok");

    // The type in the message is the one that declares the member, not the object's own: an
    // outline's effectDistance reports Shadow, and a column's spacing reports
    // HorizontalOrVerticalLayoutGroup. The nil cases call the getter as a plain function, because
    // indexing nil would fail in Lua before reaching the binding.
    const ErrorCase cases[] = {
        {"LayoutRebuilder.ForceRebuildLayoutImmediate(nil)", "bad argument #1"},
        {"LayoutRebuilder.MarkLayoutForRebuild(nil)", "Ostrel.RectLayoutTransform expected"},
        {"group.alpha = 1", "Ostrel.CanvasGroup: the object is null or destroyed"},
        {"return mask:MaskEnabled()", "Ostrel.UI.Mask: the object is null or destroyed"},
        {"return outline.effectDistance", "Ostrel.UI.Shadow: the object is null or destroyed"},
        {"return column.spacing",
         "Ostrel.UI.HorizontalOrVerticalLayoutGroup: the object is null or destroyed"},
        {"return CanvasGroup.get_alpha(nil)", "bad argument #1"},
        {"return RectOffset.get_left(nil)", "bad argument #1"},
    };
    for (const ErrorCase& c : cases)
        EXPECT_THAT(Run(c.chunk), HasSubstr(c.message)) << c.chunk;
}

// The scripts work on a real folder under the test's temporary directory, and the order of the
// cases is part of the test.
TEST_F(PackageBindingsTest, ScriptsReachTheBaseLibraryFolders)
{
    const fs::path base = fs::path(::testing::TempDir()) / "kt_package_bindings";
    // A run that was cut short may have left its folder behind, and an old entry could take index
    // 0 in the listings.
    fs::remove_all(base);
    fs::create_directories(base);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before a script looks for it.
    std::ofstream(base / "plain.txt") << "a file";
    const std::string root = base.string();
    // The path is handed over as a Lua value and not pasted into the chunks, so no character in it
    // needs escaping.
    LuaDLL::lua_pushstring(L, root.c_str());
    LuaDLL::lua_setglobal(L, "root");

    // The first case makes x/y, the second finds x in the listing, and the fourth removes it.
    // Making x/y twice shows that an existing folder is no error. Delete refuses x while y is
    // inside it, and only Delete_2 with true takes both. GetValue(1) must fail on the file list,
    // which proves that x is not listed among the files.
    const ScriptCase cases[] = {
        {"a nested folder is made with its parents", R"(
            Directory.CreateDirectory(root .. '/x/y')
            Directory.CreateDirectory(root .. '/x/y')
            assert(Directory.Exists(root .. '/x/y') and Directory.Exists(root .. '/x')))"},
        {"files and folders are listed apart, by name", R"(
            local files = Directory.GetFiles(root)
            assert(files:GetValue(0) == root .. '/plain.txt')
            assert(not pcall(function() return files:GetValue(1) end))
            local folders = Directory.GetDirectories(root)
            assert(folders:GetValue(0) == root .. '/x'))"},
        {"a file and nothing are no folders", R"(
            assert(not Directory.Exists(root .. '/plain.txt') and not Directory.Exists(root .. '/none'))
            assert(not Directory.Exists('')))"},
        {"a full folder goes only when recursive", R"(
            assert(not pcall(Directory.Delete, root .. '/x'))
            Directory.Delete_2(root .. '/x', true)
            assert(not Directory.Exists(root .. '/x')))"},
        {"an empty folder goes", R"(
            Directory.CreateDirectory(root .. '/empty')
            Directory.Delete(root .. '/empty')
            assert(not Directory.Exists(root .. '/empty')))"},
        {"the wait handle is a type scripts can name",
         "assert(WaitHandle ~= nil and package.loaded['Core.WaitHandle'] == WaitHandle)"},
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(Run(c.chunk), "ok") << c.what;

    // These run after the cases, so root holds only plain.txt. A file cannot be the parent of a
    // folder, and Delete treats a file as a folder that was not found. Exists gives false for an
    // empty path, but nil is an argument error.
    const ErrorCase errors[] = {
        {"Directory.CreateDirectory(root .. '/plain.txt/sub')", "Could not create the folder"},
        {"Directory.Delete(root .. '/none')", "Could not find the folder"},
        {"Directory.Delete(root .. '/plain.txt')", "Could not find the folder"},
        {"return Directory.GetFiles(root .. '/none')", "Could not find a part of the path"},
        {"return Directory.Exists(nil)", "bad argument #1"},
    };
    for (const ErrorCase& c : errors)
        EXPECT_THAT(Run(c.chunk), HasSubstr(c.message)) << c.chunk;
    // Directory.Delete was called on this file above; the error must have come without the file
    // being removed.
    EXPECT_TRUE(fs::is_regular_file(base / "plain.txt"));
    fs::remove_all(base);
}

// One box goes through the whole life of a tween: forward, reversed, stopped and collected. Each
// step starts from the position the one before it left, so the steps cannot be reordered.
TEST_F(PackageBindingsTest, ScriptTweensMoveAndTurnTransforms)
{
    SceneObject* box = SceneObject::Create("Box");
    SetGlobal("box", box->GetTransform());

    // Linear over one second in 0.25 s frames.
    EXPECT_EQ(Run("move = Tween.MoveTo(box, _Vector3Ctor_(4, 0, 0), 1, 0)"), "ok");
    // Half of the one second has passed. Only the bounds 0 and 4 are checked, so the test does not
    // depend on whether the first frame already counts towards the duration.
    Frames(2);
    const float halfway = box->GetTransform()->LocalPosition().x;
    EXPECT_GT(halfway, 0.0f);
    EXPECT_LT(halfway, 4.0f);
    // Eight frames in all are two seconds, twice the duration, so the box must rest at 4 and not
    // run past it.
    Frames(6);
    EXPECT_FLOAT_EQ(box->GetTransform()->LocalPosition().x, 4.0f);
    // A tween that has finished reads as paused; PlayReverse below clears that state again.
    EXPECT_EQ(Run("assert(move.progress == 1 and move.isPause)"), "ok");

    // Back from the end to the start, then stopped at the reversed end.
    EXPECT_EQ(Run("move:PlayReverse(); assert(not move.isPause)"), "ok");
    // Eight frames again leave a full second to spare, enough for the way back to 0.
    Frames(8);
    EXPECT_FLOAT_EQ(box->GetTransform()->LocalPosition().x, 0.0f);
    // No frame runs between these calls and the check, so the jump from 0 to 4 is the work of the
    // calls themselves and not of passing time.
    EXPECT_EQ(Run("move:Play(); move:Pause(true); move:Stop()"), "ok");
    EXPECT_FLOAT_EQ(box->GetTransform()->LocalPosition().x, 4.0f);

    EXPECT_EQ(Run("turn = Tween.RotationTo(box, _Vector3Ctor_(0, 90, 0), 1, 0)"), "ok");
    Frames(8);
    // The tolerance covers the rounding between a rotation and the angles read back from it.
    EXPECT_NEAR(box->GetTransform()->LocalEulerAngles().y, 90.0f, 1e-3f);

    // A collected handle ends its tween.
    EXPECT_EQ(Run("move = Tween.MoveTo(box, _Vector3Ctor_(8, 0, 0), 1, 0); move = nil; turn = nil"), "ok");
    // Without a forced collection the handles would die at some later moment and the tween could
    // still move the box.
    FullCollect();
    // The box is put at 1, which is neither the old target 4 nor the new target 8. A tween still
    // alive would carry it to 8 within the next eight frames.
    box->GetTransform()->SetLocalPosition({1.0f, 0.0f, 0.0f});
    Frames(8);
    EXPECT_FLOAT_EQ(box->GetTransform()->LocalPosition().x, 1.0f);

    // A nil target is refused when the tween is created, and a nil tween when it is played.
    const ErrorCase errors[] = {
        {"Tween.MoveTo(nil, _Vector3Ctor_(1, 0, 0), 1, 0)", "Ostrel.Transform expected"},
        {"Tween.RotationTo(nil, _Vector3Ctor_(1, 0, 0), 1, 0)", "bad argument #1"},
        {"Tween.Play(nil)", "bad argument #1"},
    };
    for (const ErrorCase& c : errors)
        EXPECT_THAT(Run(c.chunk), HasSubstr(c.message)) << c.chunk;
}

// Covers the classes from the other packages: settings written by scripts and read back in C++,
// then the errors once the bone and the image are destroyed.
TEST_F(PackageBindingsTest, ScriptsReachTheOtherPackageClasses)
{
    SceneObject* arm = SceneObject::Create("Arm");
    SceneObject* tip = SceneObject::Create("Tip");
    auto* bone = arm->AddComponent<Brisa::SpringBone>();
    SceneObject* panel = SceneObject::Create("Bar", TransformKind::RectLayout);
    auto* image = panel->AddComponent<SlicedFilledImage>();
    SetGlobal("bone", bone);
    // tip is published as a transform because bone.child takes one, while arm is published as the
    // scene object because the script adds a component to it.
    SetGlobal("tip", tip->GetTransform());
    SetGlobal("image", image);
    SetGlobal("arm", arm);

    // The bone's starting radius is compared with a range because 0.05 has no exact binary form;
    // 0.25 and 0.5 do, so they can be compared with ==. The fill amount is held between 0 and 1:
    // writing 2 reads back as 1, and writing -1 reads back as 0.
    const ScriptCase cases[] = {
        {"spring bone settings", R"(
            assert(bone.radius > 0.049 and bone.radius < 0.051 and bone.boneAxis.x == -1 and bone.debug)
            bone.radius = 0.25
            bone.stiffnessForce = 0.5
            bone.springForce = _Vector3Ctor_(0, -1, 0)
            bone.child = tip
            bone.isUseEachBoneForceSettings = true
            assert(bone.radius == 0.25 and bone.springForce.y == -1 and bone.child == tip)
            bone:UpdateSpring()
            assert(SpringBone == package.loaded['Motion.SpringBone']))"},
        {"sliced-and-filled image", R"(
            assert(image.fillAmount == 1 and image.fillCenter and image.sprite == nil)
            image.fillAmount = 2
            assert(image.fillAmount == 1)
            image.fillAmount = -1
            assert(image.fillAmount == 0)
            image.fillAmount = 0.5
            image.fillCenter = false
            image.color = _ColorCtor_(1, 0, 0, 1)
            assert(image.fillAmount == 0.5 and not image.fillCenter and image.color.g == 0))"},
        {"the follow marker", R"(
            local follow = arm:AddComponent('Follow')
            assert(follow ~= nil and arm:GetComponent('Follow') == follow and follow.enabled))"},
        {"the UI helper classes", R"(
            assert(MathHelpers ~= nil and package.loaded['UIKit.MathHelpers'] == MathHelpers)
            assert(TextHelpers ~= nil and package.loaded['UIKit.TextHelpers'] == TextHelpers))"},
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(Run(c.chunk), "ok") << c.what;
    EXPECT_FLOAT_EQ(bone->radius, 0.25f);
    EXPECT_FLOAT_EQ(bone->springForce.y, -1.0f);
    // The field holds a reference to the transform, so Get is needed to compare it with the plain
    // pointer.
    EXPECT_EQ(bone->child.Get(), tip->GetTransform());
    // 0.5 is the last value the script wrote, after the two that were brought back into range.
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.5f);
    EXPECT_FALSE(image->FillCenter());

    // This has to follow the checks above, which still read the bone and the image through their
    // pointers.
    EXPECT_EQ(Run(R"(
        local destroy = package.loaded['Ostrel.Object'].DestroyImmediate
        destroy(bone); destroy(image))"),
              "ok");
    // A method, a property setter and a nil argument are all covered, because each can reach the
    // binding by its own way.
    const ErrorCase errors[] = {
        {"bone:UpdateSpring()", "Motion.SpringBone: the object is null or destroyed"},
        {"SpringBone.UpdateSpring(nil)", "bad argument #1"},
        {"bone.radius = 1", "Motion.SpringBone: the object is null or destroyed"},
        {"image.fillAmount = 1", "SlicedFilledImage: the object is null or destroyed"},
        {"return SlicedFilledImage.get_fillCenter(nil)", "bad argument #1"},
    };
    for (const ErrorCase& c : errors)
        EXPECT_THAT(Run(c.chunk), HasSubstr(c.message)) << c.chunk;
}

} // namespace
