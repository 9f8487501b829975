// The screenshot and picture functions of "GameUtil" over the stand-in's
// drawn test pictures: the capture argument errors; a full-screen capture
// delivered after the end of the frame while a worker job runs, scaled to
// its limit; a layer capture that sees only its layers; rectangles partly
// outside; the camera capture with transparency; pictures saved, cut and
// loaded, every written file decoded again through libpng or libjpeg and
// compared; and the render sprite.
#include "host/EntryPointFixture.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/ThreadJobForLua.h"
#include "platform/canvas/Camera.h"
#include "platform/engine/Assets.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScreenPicture.h"
#include "scriptlib/ScaleTextureBilinear.h"
#include "support/LuaText.h"
#include "support/ReadWholeFile.h"
#include "support/ReferenceImages.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using Ostrel::Color32;
using Ostrel::LayerPicture;
using Ostrel::ScreenPicture;
using Ostrel::Texture2D;
using ::testing::HasSubstr;

// The scripts below write these layers as the masks 1 << 8 and 1 << 9, so a change here must be
// made there too.
constexpr int kRedLayer = 8;
constexpr int kGreenLayer = 9;
const Color32 kRed(220, 20, 20, 255);
const Color32 kGreen(20, 220, 20, 255);
const Color32 kBlack(0, 0, 0, 255);

// Pixels of a decoded picture (top row first) as texture pixels (bottom row
// first).
std::vector<Color32> BottomUp(const ReferenceImage& image)
{
    std::vector<Color32> pixels;
    // Rows are taken from the last to the first. For a 3 x 2 picture the bytes 12 to 23 come
    // first, then 0 to 11.
    for (int row = image.height - 1; row >= 0; --row)
    {
        for (int x = 0; x < image.width; ++x)
        {
            const std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(row) * image.width + x) * 4;
            pixels.emplace_back(p[0], p[1], p[2], p[3]);
        }
    }
    return pixels;
}

// Whether every channel of the two lists is within tolerance.
bool Near(const std::vector<Color32>& a, const std::vector<Color32>& b, int tolerance, bool withAlpha)
{
    // Lists of different length are not near at all, which also keeps the loop inside b.
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
    {
        // The channels are widened to int before the subtraction, so a negative difference reaches
        // std::abs as such. Callers leave alpha out for JPEG, which does not store it.
        if (std::abs(a[k].r - b[k].r) > tolerance || std::abs(a[k].g - b[k].g) > tolerance ||
            std::abs(a[k].b - b[k].b) > tolerance || (withAlpha && std::abs(a[k].a - b[k].a) > tolerance))
            return false;
    }
    return true;
}

bool IsPng(const std::string& bytes)
{
    // Checks the first four of the eight signature bytes; the size test comes first so that a
    // truncated file gives false.
    return bytes.size() > 8 && bytes.compare(0, 4, "\x89PNG") == 0;
}

bool IsJpeg(const std::string& bytes)
{
    // The casts are needed where char is signed: the byte 0xFF would be -1 there and not equal to
    // 0xFF.
    return bytes.size() > 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

// Scripts call the picture functions and keep their results in globals, which Global fetches as
// engine objects for comparison with the drawn layer pictures. Captures deliver through
// keep(name), which stores the texture and prints "shot name"; together with the print in
// LateTickGame this puts the order of events into the trace.
class GameUtilImages : public EntryPointFixture
{
protected:
    static constexpr const char* kGame = R"(
function GetGameDataSendFilter() return {} end
function StartGame() end
function EarlyTickGame() end
function TickGame() end
function LateTickGame() print("LateTickGame") end
G = GameUtil
function keep(name) return function(t) _G[name] = t print("shot " .. name) end end
)";

    void SetUp() override
    {
        EntryPointFixture::SetUp();
        StartGame(kGame);
    }

    void TearDown() override
    {
        // A worker may still be bound to the script's DoThreadJob, so the jobs end before the base
        // class takes down the rest. This also runs after tests that did not call Init.
        ThreadJobForLua::Destroy();
        EntryPointFixture::TearDown();
    }

    // "ok", or the error text of the chunk.
    static std::string Run(const std::string& chunk) { return LuaRun(wLua::L->L(), chunk); }

    // Gives null for a nil or unset global. The pointer is only borrowed: popping the stack slot
    // does no harm, because the global still refers to the object, but a script that reassigns the
    // global may end that.
    template <class T> static T* Global(const char* name)
    {
        lua_State* L = wLua::L->L();
        LuaDLL::lua_getglobal(L, name);
        T* object = LuaDLL::lua_isnoneornil(L, -1) ? nullptr : LuaStatic::CheckObj<T>(L, -1);
        LuaDLL::lua_pop(L, 1);
        return object;
    }

    // AddSceneObject2Lua leaves the wrapped object on top of the stack and lua_setglobal pops it,
    // so the stack is as deep afterwards as before.
    template <class T> static void SetGlobal(const char* name, T* object)
    {
        lua_State* L = wLua::L->L();
        LuaStatic::AddSceneObject2Lua(L, object);
        LuaDLL::lua_setglobal(L, name);
    }

    // The screen of that size from the next frame on.
    static void ResizeScreen(int width, int height)
    {
        Ostrel::Screen::SetSize(width, height);
        RunFrames(1);
    }

    // The main camera: clears to the background, sees every layer; it
    // renders after the start-up's own cameras.
    static Ostrel::Camera* AddMainCamera(const Ostrel::Color& background)
    {
        Ostrel::SceneObject* node = Ostrel::SceneObject::Create("Main Camera");
        node->SetTag("MainCamera");
        auto* camera = node->AddComponent<Ostrel::Camera>();
        camera->SetClearFlags(Ostrel::CameraClearFlags::SolidColor);
        camera->SetBackgroundColor(background);
        camera->SetDepth(100.0f);
        return camera;
    }

    // The screen's pixels of the rectangle, black where it lies outside.
    static std::vector<Color32> ScreenArea(int left, int bottom, int width, int height)
    {
        std::vector<Color32> pixels;
        for (int y = bottom; y < bottom + height; ++y)
        {
            for (int x = left; x < left + width; ++x)
            {
                // Only the right and upper edges are tested, so left and bottom must not be
                // negative.
                const bool inside = x < ScreenPicture::Width() && y < ScreenPicture::Height();
                Color32 pixel =
                    inside ? ScreenPicture::Pixels()[static_cast<std::size_t>(y) * ScreenPicture::Width() +
                                                     static_cast<std::size_t>(x)]
                           : kBlack;
                // The captures compared with this are RGB24 and have no alpha of their own, so
                // they read back as opaque.
                pixel.a = 255;
                pixels.push_back(pixel);
            }
        }
        return pixels;
    }

    // A texture of width x height with a gradient, in the format.
    static Texture2D* GradientTexture(int width, int height, Ostrel::TextureFormat format)
    {
        // Red follows x and green follows y, so a flipped or mirrored picture does not compare
        // equal. In a 6 x 4 texture the pixel (5, 3) is (212, 191, 120, 250). A width above 256
        // would make 255 - x wrap around.
        Texture2D* texture = Texture2D::Create(width, height, format, false);
        std::vector<Color32> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.emplace_back(static_cast<std::uint8_t>(x * 255 / width),
                                    static_cast<std::uint8_t>(y * 255 / height), 120,
                                    static_cast<std::uint8_t>(255 - x));
        texture->SetPixels32(std::move(pixels));
        return texture;
    }

    std::string Scratch(const std::string& name) const { return (m_root / name).string(); }

    // Taken before and after a call, the count shows textures that the call created and did not
    // destroy.
    static std::size_t TextureCount() { return Ostrel::Object::FindAllObjectsOfType<Texture2D>().size(); }
};

TEST_F(GameUtilImages, CaptureArgumentErrors)
{
    // The screen is 1280 x 720 here, so 1281 and 721 are one pixel too many. Of the positions only
    // negative ones are refused; one far beyond the right edge is accepted, as the rectangle test
    // shows. keep'a' is a Lua call that yields the callback.
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"G.ScreenShot(-1, 0, 10, 10, 0, keep'a')", "ScreenShot: size params must valid number"},
        {"G.ScreenShot(0, -1, 10, 10, 0, keep'a')", "ScreenShot: size params must valid number"},
        {"G.ScreenShot(0, 0, 0, 10, 0, keep'a')", "ScreenShot: size params must valid number"},
        {"G.ScreenShot(0, 0, 10, 0, 0, keep'a')", "ScreenShot: size params must valid number"},
        {"G.ScreenShot(0, 0, 1281, 10, 0, keep'a')", "ScreenShot: size params must valid number"},
        {"G.ScreenShot(0, 0, 10, 721, 0, keep'a')", "ScreenShot: size params must valid number"},
        {"G.ScreenShot(0, 0, 10, 10, 0, 'f')", "ScreenShot: #6 param must be function"},
        {"G.ScreenShot(0, 0, 10, 10, 0)", "ScreenShot: #6 param must be function"},
        {"G.ScreenShot('x', 0, 10, 10, 0, keep'a')",
         "bad argument #1 to 'ScreenShot' (number expected, got string)"},
        {"G.ScreenShot(0, 0, 10, 10, nil, keep'a')",
         "bad argument #5 to 'ScreenShot' (number expected, got nil)"},
        {"G.ScreenShotWithLayerMask(0, 0, 1281, 10, 0, 1, keep'a')",
         "ScreenShotWithLayerMask: size params must valid number"},
        {"G.ScreenShotWithLayerMask(0, 0, 10, 10, 0, 1, 'f')",
         "ScreenShotWithLayerMask: #7 param must be function"},
        {"G.ScreenShotWithLayerMask(0, 0, 10, 10, 0, nil, keep'a')",
         "bad argument #6 to 'ScreenShotWithLayerMask' (number expected, got nil)"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(Run(c.call), HasSubstr(c.error)) << c.call;
    // A capture that had been started in spite of its error would deliver within these frames and
    // set a.
    RunFrames(2);
    EXPECT_EQ(Eval("a"), "nil") << "no capture was started";
}

TEST_F(GameUtilImages, FullScreenCaptureComesAfterTheEndOfTheFrameWhileAWorkerJobRuns)
{
    ResizeScreen(1920, 1080);
    AddMainCamera(Ostrel::Color(0.2f, 0.4f, 0.6f, 1.0f));
    // Covers x from 100 to 139 and y from 50 to 79, so the pixel (110, 60) checked below lies
    // inside.
    ScreenPicture::SetLayerPicture(kRedLayer, LayerPicture::Filled(100, 50, 40, 30, kRed));
    ASSERT_EQ(Run("ThreadJobForLua.Init(false)"), "ok");
    RunFrames(1);
    // The job spins until its time limit is reached and only then counts itself. The first
    // callback copies that count, so a 1 in jobsAtShot means the capture waited for the job
    // instead of overtaking it. The three captures differ only in their limit: none, below the
    // longer side, and above it.
    ASSERT_EQ(Run(R"(
        jobs = 0
        function DoThreadJob()
            while not ThreadJobForLua.JobTimeLimitReached do end
            jobs = jobs + 1
        end
        ThreadJobForLua.SetHasPendingJob()
        assert(G.ScreenShot(0, 0, 1920, 1080, 0, function(t) full = t jobsAtShot = jobs print("shot full") end))
        assert(G.ScreenShot(0, 0, 1920, 1080, 512, keep'small'))
        assert(G.ScreenShot(0, 0, 1920, 1080, 4096, keep'unscaled'))
    )"),
              "ok");
    EXPECT_EQ(Eval("full"), "nil") << "not before the end of the frame";
    // Clears the trace so that it holds this one frame: LateTickGame first, then the captures in
    // the order of their calls.
    m_logs.clear();
    RunFrames(1);
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"LateTickGame", "shot full", "shot small", "shot unscaled"}));
    EXPECT_EQ(Eval("jobsAtShot"), "1") << "the job finished first";

    const Texture2D* full = Global<Texture2D>("full");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->Width(), 1920);
    EXPECT_EQ(full->Height(), 1080);
    EXPECT_EQ(full->Format(), Ostrel::TextureFormat::RGB24);
    EXPECT_EQ(full->MipmapCount(), 1);
    EXPECT_EQ(full->ApplyCount(), 1);
    // Compares the whole picture with the screen, not just the red patch; the next check makes
    // sure that the patch was drawn at all, as two empty pictures would be equal too.
    EXPECT_EQ(full->GetPixels32(), ScreenArea(0, 0, 1920, 1080));
    EXPECT_EQ(full->GetPixels32()[60 * 1920 + 110], kRed);

    const Texture2D* small = Global<Texture2D>("small");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->Width(), 512);
    // The longer side goes from 1920 to 512, a factor of 3.75, and 1080 / 3.75 is 288.
    EXPECT_EQ(small->Height(), 288);
    EXPECT_EQ(small->ApplyCount(), 1) << "the scaled texture is applied";
    const Texture2D* unscaled = Global<Texture2D>("unscaled");
    ASSERT_NE(unscaled, nullptr);
    EXPECT_EQ(unscaled->Width(), 1920) << "a limit above the longer side keeps the size";
}

TEST_F(GameUtilImages, LayerCaptureSeesOnlyItsLayersAndLeavesNothingBehind)
{
    AddMainCamera(Ostrel::Color(0.0f, 0.0f, 1.0f, 1.0f));
    // Red covers x from 10 to 17 and green from 30 to 37, both with y from 10 to 17. The points
    // checked below are (12, 12) in red, (32, 12) in green and (50, 40) in neither.
    ScreenPicture::SetLayerPicture(kRedLayer, LayerPicture::Filled(10, 10, 8, 8, kRed));
    ScreenPicture::SetLayerPicture(kGreenLayer, LayerPicture::Filled(30, 10, 8, 8, kGreen));
    // Counted after the main camera was added, so a difference at the end can come only from what
    // the capture created.
    const std::size_t objects = Ostrel::Object::FindAllObjectsOfType<Ostrel::SceneObject>().size();
    // The mask 1 << 8 selects the red layer alone. The call only asks for the picture; it arrives
    // with the next frame.
    ASSERT_EQ(Run("assert(G.ScreenShotWithLayerMask(0, 0, 64, 48, 0, 1 << 8, keep'layer'))"), "ok");
    EXPECT_EQ(Eval("layer"), "nil");
    RunFrames(1);
    const Texture2D* layer = Global<Texture2D>("layer");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->Width(), 64);
    ASSERT_EQ(layer->Height(), 48);
    const std::vector<Color32> pixels = layer->GetPixels32();
    EXPECT_EQ(pixels[12 * 64 + 12], kRed);
    // Where green would be, the main camera's blue has to show: the capture takes over that
    // camera's background but not the layers it sees.
    EXPECT_EQ(pixels[12 * 64 + 32], Color32(0, 0, 255, 255)) << "the green layer is not drawn";
    EXPECT_EQ(pixels[40 * 64 + 50], Color32(0, 0, 255, 255)) << "the main camera's background";
    EXPECT_EQ(Ostrel::Object::FindAllObjectsOfType<Ostrel::SceneObject>().size(), objects)
        << "the capture's camera is gone";
    EXPECT_EQ(Ostrel::RenderTexture::Active(), nullptr);
    EXPECT_EQ(Ostrel::Object::FindAllObjectsOfType<Ostrel::RenderTexture>().size(), 0u);
}

TEST_F(GameUtilImages, RectanglesPartlyOutsideReadOnlyInside)
{
    AddMainCamera(Ostrel::Color(0.0f, 0.0f, 1.0f, 1.0f));
    ScreenPicture::SetLayerPicture(kRedLayer, LayerPicture::Filled(1276, 716, 4, 4, kRed));
    ScreenPicture::SetLayerPicture(kGreenLayer, LayerPicture::Filled(60, 40, 4, 8, kGreen));
    RunFrames(1);
    const struct
    {
        const char* call;
        const char* name;
        // Counted from the capture's own lower left corner. On the 1280 x 720 screen a capture at
        // (1276, 716) has 1280 - 1276 = 4 columns and 720 - 716 = 4 rows inside; one at x = 5000
        // has none.
        int insideWidth;
        int insideHeight;
        Color32 inside;
    } cases[] = {
        {"G.ScreenShot(1276, 716, 8, 6, 0, keep'corner')", "corner", 4, 4, kRed},
        {"G.ScreenShot(5000, 0, 8, 6, 0, keep'past')", "past", 0, 0, kRed},
        // The layer capture's target is 64 x 48: only its corner (60..63,
        // 40..47) lies inside.
        {"G.ScreenShotWithLayerMask(60, 40, 64, 48, 0, 1 << 9, keep'layer')", "layer", 4, 8, kGreen},
    };
    for (const auto& c : cases)
    {
        // None of these rectangles is an error: the call succeeds and a texture is delivered even
        // when no pixel of it lies on the screen.
        ASSERT_EQ(Run(c.call), "ok") << c.call;
        RunFrames(1);
        const Texture2D* texture = Global<Texture2D>(c.name);
        ASSERT_NE(texture, nullptr) << c.call;
        const std::vector<Color32> pixels = texture->GetPixels32();
        for (int y = 0; y < texture->Height(); ++y)
        {
            for (int x = 0; x < texture->Width(); ++x)
            {
                // Each pixel of the texture is checked, so the outside part must be black, not
                // leftover memory or a repeated edge.
                const bool inside = x < c.insideWidth && y < c.insideHeight;
                EXPECT_EQ(pixels[static_cast<std::size_t>(y * texture->Width() + x)],
                          inside ? c.inside : kBlack)
                    << c.call << " at " << x << ", " << y;
            }
        }
    }
}

TEST_F(GameUtilImages, CaptureCameraWithAlphaWhereTheRendersAgreeDifferFullyAndHalf)
{
    // A screen this small lets single pixels stand for the cases: pixel 0 gets the opaque picture,
    // pixel 1 nothing and pixel 2 the half transparent one.
    ResizeScreen(4, 2);
    ScreenPicture::SetLayerPicture(kRedLayer, LayerPicture::Filled(0, 0, 1, 1, Color32(200, 100, 50, 255)));
    ScreenPicture::SetLayerPicture(kGreenLayer, LayerPicture::Filled(2, 0, 1, 1, Color32(200, 100, 50, 128)));
    Ostrel::SceneObject* node = Ostrel::SceneObject::Create("shooter");
    auto* camera = node->AddComponent<Ostrel::Camera>();
    camera->SetCullingMask((1 << kRedLayer) | (1 << kGreenLayer));
    // Clear flags and background are set to values that the capture has to change for its own
    // renders, so their return to these values can be checked afterwards.
    camera->SetClearFlags(Ostrel::CameraClearFlags::Depth);
    const Ostrel::Color background(0.1f, 0.2f, 0.3f, 0.4f);
    camera->SetBackgroundColor(background);
    SetGlobal("cam", camera);
    // No frame is run in between: unlike ScreenShot, this call returns the finished texture
    // itself.
    ASSERT_EQ(Run("shot = G.CaptureCameraWithAlpha(cam)"), "ok");
    const Texture2D* shot = Global<Texture2D>("shot");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Format(), Ostrel::TextureFormat::ARGB32);
    EXPECT_EQ(shot->ApplyCount(), 1);
    ASSERT_EQ(shot->Width(), 4);
    // Alpha follows from a render over black, B, and one over white, W, as 255 - (W - B). Equal
    // renders give 255, black against white gives 0, and pixel 2 gives 255 - (227 - 100) = 128.
    // Its red is then 100 * 255 / 128, about 199, which is why a tolerance of 1 is allowed.
    const std::vector<Color32> pixels = shot->GetPixels32();
    EXPECT_EQ(pixels[0], Color32(200, 100, 50, 255)) << "agree: opaque";
    EXPECT_EQ(pixels[1], Color32(0, 0, 0, 0)) << "black over black, white over white: clear";
    // B = (100, 50, 25), W = (227, 177, 152): a = 128 / 255, colour B / a.
    EXPECT_TRUE(Near({pixels[2]}, {Color32(200, 100, 50, 128)}, 1, true)) << pixels[2];
    EXPECT_EQ(camera->ClearFlags(), Ostrel::CameraClearFlags::Depth) << "restored";
    EXPECT_EQ(camera->BackgroundColor(), background);
    EXPECT_EQ(camera->TargetTexture(), nullptr);
    EXPECT_EQ(Ostrel::RenderTexture::Active(), nullptr);
    EXPECT_EQ(Ostrel::Object::FindAllObjectsOfType<Ostrel::RenderTexture>().size(), 0u);

    EXPECT_THAT(Run("G.CaptureCameraWithAlpha(nil)"),
                HasSubstr("bad argument #1 to 'CaptureCameraWithAlpha'"));
    // The script's global still refers to the camera after this, so the call must notice that the
    // object behind it is gone and raise an error.
    Ostrel::Object::DestroyImmediate(camera);
    EXPECT_THAT(Run("G.CaptureCameraWithAlpha(cam)"), HasSubstr("the object is null or destroyed"));
}

TEST_F(GameUtilImages, SavePictureByExactExtension)
{
    SetGlobal("tex", GradientTexture(6, 4, Ostrel::TextureFormat::ARGB32));
    const Texture2D* texture = Global<Texture2D>("tex");
    // One colour throughout, because JPEG is lossy: an even 8 x 8 block comes back almost
    // unchanged, while the gradient is left to PNG, which must match exactly.
    Texture2D* solid = Texture2D::Create(8, 8, Ostrel::TextureFormat::RGB24, false);
    solid->SetPixels32(std::vector<Color32>(64, Color32(200, 100, 50, 255)));
    SetGlobal("solid", solid);
    const struct
    {
        const char* file;
        // The name of a script global, put into the chunk without quotes, so "nil" passes nil.
        const char* texture;
        const char* error; // null: written
    } cases[] = {
        {"pics/a/shot.png", "tex", nullptr},
        {"pics/b/shot.jpg", "solid", nullptr},
        {"pics/c/shot.JPG", "tex", "(the file name extension must be \".jpg\" or \".png\", not \".JPG\")"},
        {"pics/d/shot", "tex", "(the file name extension must be \".jpg\" or \".png\", not \"\")"},
        {"pics/e/shot.png", "nil", "bad argument #2 to 'SavePicture'"},
    };
    for (const auto& c : cases)
    {
        // Each case has a folder of its own that the test does not create, so a written file also
        // shows that missing folders are made.
        const std::string path = Scratch(c.file);
        const std::string result = Run("G.SavePicture('" + path + "', " + c.texture + ")");
        if (c.error != nullptr)
        {
            EXPECT_THAT(result, HasSubstr(c.error)) << c.file;
            // The arguments are checked before anything is written, so a refused call leaves no
            // file, not even an empty one.
            EXPECT_FALSE(std::filesystem::exists(path)) << c.file;
            continue;
        }
        ASSERT_EQ(result, "ok") << c.file;
        const std::string bytes = ReadWholeFile(path);
        if (path.ends_with(".png"))
        {
            ASSERT_TRUE(IsPng(bytes)) << c.file;
            const ReferenceImage image = ReferenceDecodePng(bytes);
            EXPECT_EQ(image.width, 6);
            EXPECT_EQ(BottomUp(image), texture->GetPixels32()) << c.file;
        }
        else
        {
            ASSERT_TRUE(IsJpeg(bytes)) << c.file;
            const ReferenceImage image = ReferenceDecodeJpeg(bytes);
            EXPECT_EQ(image.width, 8);
            EXPECT_TRUE(Near(BottomUp(image), solid->GetPixels32(), 3, false)) << c.file;
        }
    }
}

TEST_F(GameUtilImages, SavePictureReplacesAFileAndAFailedWriteLeavesTheOldOne)
{
    SetGlobal("tex", GradientTexture(6, 4, Ostrel::TextureFormat::ARGB32));
    const std::string path = Scratch("shot.png");
    // The old content is no picture, so a successful decode proves that it was replaced as a
    // whole.
    std::ofstream(path) << "old";
    ASSERT_EQ(Run("G.SavePicture('" + path + "', tex)"), "ok");
    EXPECT_EQ(ReferenceDecodePng(ReadWholeFile(path)).width, 6);

    const std::string blocked = Scratch("blocked.png");
    std::ofstream(blocked) << "old";
    // The temporary file's place is taken by a folder.
    std::filesystem::create_directories(blocked + ".tmp/x");
    EXPECT_THAT(Run("G.SavePicture('" + blocked + "', tex)"), HasSubstr("Could not write file"));
    // The new picture goes to the temporary file first, so when that fails the existing file has
    // not been touched.
    EXPECT_EQ(ReadWholeFile(blocked), "old");
}

TEST_F(GameUtilImages, LuaCutImageByQualitySizeAndLimit)
{
    // A 40 x 20 source picture.
    std::vector<std::uint8_t> rgba;
    // The factors keep the gradient within a byte: 39 * 6 is 234 and 19 * 12 is 228.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 12), 90, 255});
    const std::vector<std::uint8_t> png = ReferenceEncodePng(40, 20, rgba);
    const std::string source = Scratch("source.png");
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const std::vector<Color32> sourcePixels = BottomUp(ReferenceDecodePng(png));
    // The expected pixels come from the same scaling functions that scriptlib offers, so these
    // cases test which limit and reference are chosen, not the filter itself. With limit 10 and
    // reference 40 the step is 4 source pixels per target pixel, and 40 x 20 becomes 10 x 5.
    const auto scaled = [&](int limit, int reference)
    {
        const int width = ScaledSide(40, limit, reference);
        const int height = ScaledSide(20, limit, reference);
        std::vector<Color32> to(static_cast<std::size_t>(width * height));
        ScaleBilinearPixels(sourcePixels, 40, 20, to, width, height,
                            static_cast<float>(reference) / static_cast<float>(limit));
        return to;
    };
    const struct
    {
        const char* args; // width, height, limit; then source, destination, quality
        // Appended to the argument list as it stands, comma included; an empty text leaves the
        // argument out. Missing, 0 and a non-number give PNG, and 80 gives JPEG.
        const char* quality;
        bool jpeg;
        int width;
        int height;
        std::vector<Color32> expected;
    } cases[] = {
        {"0, 0, 0", "", false, 40, 20, sourcePixels},
        {"0, 0, 0", ", 0", false, 40, 20, sourcePixels},
        {"0, 0, 0", ", 'x'", false, 40, 20, sourcePixels},
        {"0, 0, 0", ", 80", true, 40, 20, sourcePixels},
        {"0, 0, 10", "", false, 10, 5, scaled(10, 40)},
        // The given width only sets the reference of the limit.
        {"80, 0, 40", "", false, 20, 10, scaled(40, 80)},
        {"0, 0, 40", "", false, 40, 20, sourcePixels},
    };
    const std::size_t textures = TextureCount();
    int n = 0;
    for (const auto& c : cases)
    {
        // The extension says nothing about the format, so only the quality can decide it, and a
        // new name per case keeps an earlier result from being read again.
        const std::string destination = Scratch("cut" + std::to_string(n++) + ".out");
        ASSERT_EQ(Run(std::string("r = G.LuaCutImage(") + c.args + ", '" + source + "', '" + destination +
                      "'" + c.quality + ")"),
                  "ok")
            << c.args << c.quality;
        EXPECT_EQ(Eval("r"), "true") << c.args << c.quality << LogText();
        const std::string bytes = ReadWholeFile(destination);
        ASSERT_EQ(c.jpeg ? IsJpeg(bytes) : IsPng(bytes), true) << c.args << c.quality;
        const ReferenceImage image = c.jpeg ? ReferenceDecodeJpeg(bytes) : ReferenceDecodePng(bytes);
        EXPECT_EQ(image.width, c.width) << c.args << c.quality;
        EXPECT_EQ(image.height, c.height) << c.args << c.quality;
        // The tolerance is wide because JPEG loses detail on a gradient; PNG has to match to the
        // bit, alpha included.
        if (c.jpeg)
            EXPECT_TRUE(Near(BottomUp(image), c.expected, 24, false)) << c.args << c.quality;
        else
            EXPECT_EQ(BottomUp(image), c.expected) << c.args << c.quality;
    }
    // Objects may be destroyed only at the end of a frame, so the count is taken after one.
    RunFrames(1);
    EXPECT_EQ(TextureCount(), textures) << "no texture is left behind";
}

TEST_F(GameUtilImages, LuaCutImageFailuresWarnAndGiveFalse)
{
    const std::string corrupt = Scratch("corrupt.png");
    // The signature is right but no picture follows, so the file gets past a look at its first
    // bytes and has to fail in the decoder.
    std::ofstream(corrupt) << "\x89PNG\r\n\x1a\n not really";
    // Used as if it were a folder by the third case, whose destination therefore cannot be
    // written.
    std::ofstream(Scratch("file")) << "a plain file";
    const std::vector<std::uint8_t> png = ReferenceEncodePng(2, 2, std::vector<std::uint8_t>(16, 255));
    const std::string good = Scratch("good.png");
    std::ofstream(good, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const std::size_t textures = TextureCount();
    const struct
    {
        std::string source;
        std::string destination;
        const char* why;
    } cases[] = {
        {Scratch("missing.png"), Scratch("out1.png"), "Could not read file"},
        {corrupt, Scratch("out2.png"), "no PNG or JPEG picture"},
        {good, Scratch("file/out3.png"), "Could not write file"},
    };
    for (const auto& c : cases)
    {
        m_logs.clear();
        // A file problem is no script error: the chunk runs through and r is false. An argument of
        // the wrong type does raise one, as the checks after the loop show.
        ASSERT_EQ(Run("r = G.LuaCutImage(0, 0, 0, '" + c.source + "', '" + c.destination + "')"), "ok");
        EXPECT_EQ(Eval("r"), "false") << c.source;
        EXPECT_TRUE(Logged(Ostrel::LogType::Warning, {"LuaCutImage", c.destination, c.why})) << LogText();
        EXPECT_FALSE(std::filesystem::exists(c.destination));
    }
    EXPECT_EQ(Run("G.LuaCutImage(0, 0, 0, nil, 'x')"), "LuaCutImage: param 4 must be string");
    EXPECT_EQ(Run("G.LuaCutImage(0, 0, 0, 'x', {})"), "LuaCutImage: param 5 must be string");
    EXPECT_EQ(TextureCount(), textures);
}

TEST_F(GameUtilImages, LoadTexture2TakesThePicturesSize)
{
    std::vector<std::uint8_t> rgba;
    // Alpha runs from 100 to 105, so a loader that dropped it or set it to 255 would be noticed.
    for (int k = 0; k < 3 * 2; ++k)
        rgba.insert(rgba.end(),
                    {static_cast<std::uint8_t>(k * 40), 7, 9, static_cast<std::uint8_t>(100 + k)});
    const std::vector<std::uint8_t> png = ReferenceEncodePng(3, 2, rgba);
    const std::string path = Scratch("pic.png");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Only the two bytes that open a JPEG are right, so the decoder has to reject the rest.
    std::ofstream(Scratch("corrupt.jpg")) << "\xFF\xD8 broken";
    const std::size_t textures = TextureCount();
    // The sizes passed here must not decide anything: at four bytes per pixel, a texture of 100000
    // x 100000 would take 40 gigabytes.
    ASSERT_EQ(Run("pic = G.LoadTexture2('" + path + "', 100000, 100000)"), "ok");
    const Texture2D* pic = Global<Texture2D>("pic");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->Width(), 3);
    EXPECT_EQ(pic->Height(), 2);
    EXPECT_EQ(pic->GetPixels32(), BottomUp(ReferenceDecodePng(png)));

    EXPECT_THAT(Run("G.LoadTexture2('" + Scratch("none.png") + "', 4, 4)"), HasSubstr("Could not read file"));
    EXPECT_THAT(Run("G.LoadTexture2('" + Scratch("corrupt.jpg") + "', 4, 4)"),
                HasSubstr("no PNG or JPEG picture"));
    EXPECT_THAT(Run("G.LoadTexture2(nil, 4, 4)"), HasSubstr("ArgumentNullException"));
    // The one extra texture is pic, which the script still holds; the two files that could not be
    // loaded must not add to it.
    EXPECT_EQ(TextureCount(), textures + 1) << "failures leave no texture";
}

TEST_F(GameUtilImages, GetRenderTexGivesA30By30Sprite)
{
    // Covers 5 to 14 in both directions, so the pixel (7, 7) checked below is red if the new
    // camera rendered this layer.
    ScreenPicture::SetLayerPicture(kRedLayer, LayerPicture::Filled(5, 5, 10, 10, kRed));
    ASSERT_EQ(Run("sprite = G.GetRenderTex(1, 2, 3)"), "ok");
    const Ostrel::Sprite* sprite = Global<Ostrel::Sprite>("sprite");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetRect(), Ostrel::Rect(0.0f, 0.0f, 30.0f, 30.0f));
    EXPECT_EQ(sprite->Pivot(), Ostrel::Vector2(0.0f, 0.0f));
    const Texture2D* texture = sprite->Texture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 30);
    EXPECT_EQ(texture->Height(), 30);
    // The picture is drawn and applied within the call, as no frame has run since.
    EXPECT_EQ(texture->ApplyCount(), 1);
    EXPECT_EQ(texture->GetPixels32()[7 * 30 + 7], kRed) << "the new camera drew every layer on the screen";
    EXPECT_EQ(Run("assert(sprite.rect.width == 30 and sprite.texture.width == 30)"), "ok");
    // The camera's node outlives the call because its destruction takes effect with the end of the
    // frame; the frame run next has to remove it.
    EXPECT_NE(Ostrel::SceneObject::Find("modelcam"), nullptr) << "until the end of the frame";
    RunFrames(1);
    EXPECT_EQ(Ostrel::SceneObject::Find("modelcam"), nullptr);
}

} // namespace
