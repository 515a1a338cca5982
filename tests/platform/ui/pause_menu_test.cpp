#include <gtest/gtest.h>

#include "platform/ui/pause_menu.h"

using namespace throng;

using Item = PauseMenu::Item;
using Action = PauseMenu::Action;

// Hidden, the menu's items do nothing: no stray click restarts or quits a match in play.
TEST(PauseMenu, ItemsActOnlyWhileShown) {
    PauseMenu menu;
    EXPECT_TRUE(menu.items().empty());
    for (const Item item : {Item::PlayOn, Item::Restart, Item::Settings, Item::Quit, Item::Fullscreen,
                            Item::ColourBlind, Item::Volume, Item::Mute, Item::CrowdDetail, Item::Back})
        EXPECT_EQ(menu.press(item), Action::None);
    EXPECT_FALSE(menu.shown());

    menu.toggle(); // Esc
    ASSERT_TRUE(menu.shown());
    EXPECT_EQ(menu.items().size(), 4u);
    // The settings page's items do nothing from the main page.
    EXPECT_EQ(menu.press(Item::ColourBlind), Action::None);
    EXPECT_EQ(menu.press(Item::Restart), Action::Restart);
    EXPECT_FALSE(menu.shown()); // closed: a second press is nothing
    EXPECT_EQ(menu.press(Item::Restart), Action::None);
}

TEST(PauseMenu, SettingsPageAndTheWaysOut) {
    struct Case {
        Item item;
        Action action;
        bool stillShown;
    };
    const Case cases[] = {
        {Item::PlayOn, Action::PlayOn, false},
        {Item::Quit, Action::Quit, false},
    };
    for (const Case& c : cases) {
        PauseMenu menu;
        menu.open();
        EXPECT_EQ(menu.press(c.item), c.action);
        EXPECT_EQ(menu.shown(), c.stillShown);
    }

    PauseMenu menu;
    menu.open();
    EXPECT_EQ(menu.press(Item::Settings), Action::None);
    EXPECT_EQ(menu.page(), PauseMenu::Page::Settings);
    EXPECT_EQ(menu.press(Item::Quit), Action::None); // not on this page
    EXPECT_EQ(menu.press(Item::Fullscreen), Action::ToggleFullscreen);
    EXPECT_EQ(menu.press(Item::ColourBlind), Action::ToggleColourBlind);
    EXPECT_EQ(menu.press(Item::Volume), Action::NextVolume);
    EXPECT_EQ(menu.press(Item::Mute), Action::ToggleMute);
    EXPECT_EQ(menu.press(Item::CrowdDetail), Action::NextCrowdDetail);
    EXPECT_TRUE(menu.shown());
    EXPECT_EQ(menu.press(Item::Back), Action::None);
    EXPECT_EQ(menu.page(), PauseMenu::Page::Main);
    menu.press(Item::Settings);
    menu.toggle(); // Esc closes from the settings page too, and the menu opens on its main page
    EXPECT_FALSE(menu.shown());
    menu.toggle();
    EXPECT_EQ(menu.page(), PauseMenu::Page::Main);
}
