// "merge" on a real renderer: what the widget draws stays in the target's image.

#include "AnimationTestSupport.h"
#include "ScriptTestSupport.h"
#include "animation/AnimationDefinition.h"
#include "animation/DynamicWidget.h"
#include "widgets/WidgetRendererFixture.h"

namespace {

class ScriptMergeDrawTest : public WidgetRendererTest {
protected:
    void TearDown() override
    {
        // Works on a copy of the list, since removing a widget changes the list being walked.
        for (Widget* widget : std::vector<Widget*>(mManager.mWidgets.begin(), mManager.mWidgets.end()))
            mManager.RemoveWidget(widget);
        {
            // The end of this empty pass completes the removals while the definitions, the trace
            // and the renderer still exist.
            WidgetPassScope flush;
        }
        gAnimationDefinitionMap().Clear();
        WidgetRendererTest::TearDown();
    }

    TempFolder mFolder;
    WidgetManager mManager;
    std::vector<std::wstring> mTrace;
};

} // namespace

TEST_F(ScriptMergeDrawTest, TheMergedPictureIsKeptInTheTargetImage)
{
    WriteFileBytes(mFolder.File("scripts.xml"),
                   R"(<animations><animation name="main"><merge id="a" with="b"/></animation></animations>)");
    AnimationStats stats(false, mFolder.Path() + "/", "scripts.xml");

    std::unique_ptr<Image> red(MakeSheet(4, 4, 1, 1, [](int, int) { return 0xFFFF0000u; }, mRenderer.get()));
    auto* target = new Image(mRenderer.get(), false);
    target->Create(8, 8);
    auto* script = new TracingWidget(L"main", &mTrace);
    script->Resize(0, 0, 8, 8);
    auto* a = new DynamicWidget(2, 2, red.get(), 1.0f);
    auto* b = new DynamicWidget(0, 0, target, 1.0f);
    // The widget takes over the target, which is why the test holds it by a plain pointer and
    // never deletes it. The red image stays with its unique_ptr.
    b->mOwnsImage = true;
    script->AddWidget(a);
    script->AddWidget(b);
    script->RegisterObject(L"a", a);
    script->RegisterObject(L"b", b);
    {
        WidgetPassScope pass;
        mManager.AddWidget(script);
    }
    // The merge must draw into the existing image, not replace it, or the bits read below would
    // belong to another picture.
    ASSERT_EQ(b->mImage, target);
    const uint32_t* bits = target->GetBits();
    ASSERT_NE(bits, nullptr);
    // The red widget covers columns and rows 2 to 5 of the 8 x 8 target, so (3, 3), index 27, lies
    // inside it and (0, 0) outside.
    EXPECT_EQ(bits[3 * 8 + 3], 0xFFFF0000u) << "inside the merged widget";
    EXPECT_EQ(bits[0], 0u) << "outside it the target stays clear";
}
