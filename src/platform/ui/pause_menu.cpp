/*
 * Keeps two values, whether the menu is shown and on which page, and derives the item list from
 * them. press checks an item against that list, changes the state itself for page turns and
 * closing, and returns an Action for the caller to carry out.
 */
#include "platform/ui/pause_menu.h"

#include <algorithm>
#include <array>

namespace throng {

namespace {
constexpr std::array kMain{PauseMenu::Item::PlayOn, PauseMenu::Item::Restart, PauseMenu::Item::Settings,
                           PauseMenu::Item::Quit};
constexpr std::array kSettings{PauseMenu::Item::Fullscreen,  PauseMenu::Item::ColourBlind,
                               PauseMenu::Item::Volume,      PauseMenu::Item::Mute,
                               PauseMenu::Item::CrowdDetail, PauseMenu::Item::Back};
} // namespace

void PauseMenu::toggle() {
    if (shown_)
        close();
    else
        open();
}

void PauseMenu::open() {
    shown_ = true;
    page_ = Page::Main;
}

void PauseMenu::close() {
    shown_ = false;
    page_ = Page::Main;
}

// The spans point into constant arrays that live as long as the program, so one already handed out
// stays readable after the page changes.
std::span<const PauseMenu::Item> PauseMenu::items() const {
    if (!shown_) return {};
    if (page_ == Page::Settings) return kSettings;
    return kMain;
}

PauseMenu::Action PauseMenu::press(Item item) {
    const auto shownItems = items();
    // Volume pressed on the main page ends here, as does any item while the menu is hidden and the
    // list is empty.
    if (std::find(shownItems.begin(), shownItems.end(), item) == shownItems.end()) return Action::None;
    switch (item) {
    case Item::PlayOn:
        close();
        return Action::PlayOn;
    case Item::Restart:
        close();
        return Action::Restart;
    case Item::Quit:
        close();
        return Action::Quit;
    case Item::Settings:
        page_ = Page::Settings;
        return Action::None;
    case Item::Back:
        page_ = Page::Main;
        return Action::None;
    case Item::Fullscreen:
        return Action::ToggleFullscreen;
    case Item::ColourBlind:
        return Action::ToggleColourBlind;
    case Item::Volume:
        return Action::NextVolume;
    case Item::Mute:
        return Action::ToggleMute;
    case Item::CrowdDetail:
        return Action::NextCrowdDetail;
    }
    return Action::None;
}

} // namespace throng
