/*
 * Checks that a press counts only while the button can be seen and used. click runs the onClick
 * list in order and returns true if the button is enabled and its object, panel and screen are
 * active. Otherwise it runs nothing and returns false. The recorded strings show which actions
 * ran.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

using namespace throng;

namespace {

// A screen holding a panel holding a button that records its presses.
struct ButtonScene : ::testing::Test {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    GameObject* screen = nullptr;
    GameObject* panel = nullptr;
    GameObject* object = nullptr;
    Button* button = nullptr;
    std::vector<std::string> pressed;

    void SetUp() override {
        // Only registers the builder. The objects are made when loadNow runs it, so the pointers
        // stay null until then.
        scene.setLevel(0, [this](Scene& s) {
            screen = &s.createObject("Screen");
            panel = &s.createObject("Panel", &screen->transform());
            object = &s.createObject("StartButton", &panel->transform());
            button = &object->addComponent<Button>();
            button->onClick.push_back([this] { pressed.push_back("first"); });
            button->onClick.push_back([this] { pressed.push_back("second"); });
        });
        scene.loadNow(0);
        scene.tick(1.0f / 60.0f);
    }
};

TEST_F(ButtonScene, AShownButtonRunsItsActionsInOrder) {
    EXPECT_TRUE(button->isActiveAndEnabled());
    EXPECT_TRUE(button->click());
    EXPECT_EQ(pressed, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ButtonScene, APressOnAHiddenButtonIsIgnored) {
    struct Case {
        const char* what;
        // show must undo hide completely, because the next case starts from the same scene.
        std::function<void()> hide, show;
    };
    // The rows go up the hierarchy from the object to the screen, then switch off the component
    // alone.
    const Case cases[] = {
        {"the button's own object hidden", [&] { object->setActive(false); },
         [&] { object->setActive(true); }},
        {"its panel hidden", [&] { panel->setActive(false); }, [&] { panel->setActive(true); }},
        {"the whole screen hidden", [&] { screen->setActive(false); }, [&] { screen->setActive(true); }},
        {"the button switched off", [&] { button->setEnabled(false); }, [&] { button->setEnabled(true); }},
    };
    for (const Case& c : cases) {
        pressed.clear();
        c.hide();
        EXPECT_FALSE(button->isActiveAndEnabled()) << c.what;
        EXPECT_FALSE(button->click()) << c.what;
        EXPECT_TRUE(pressed.empty()) << c.what;
        c.show();
        EXPECT_TRUE(button->click()) << c.what << ", shown again";
        EXPECT_EQ(pressed.size(), 2u) << c.what;
    }
}

TEST_F(ButtonScene, AnActionThatHidesTheButtonLetsTheRestOfTheListRun) {
    // Put in front, so the screen is hidden before the two recording actions run. Visibility is
    // judged once at the start of click, not between actions.
    button->onClick.insert(button->onClick.begin(), [this] { screen->setActive(false); });
    EXPECT_TRUE(button->click());
    EXPECT_EQ(pressed.size(), 2u);
    EXPECT_FALSE(button->click()); // and then it is hidden
}

} // namespace
