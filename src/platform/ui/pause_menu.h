#pragma once
// The pause menu as a model: which page is shown and what its items do. The window draws it
// and hands the pressed item back; a press while the menu is hidden does nothing, so a stray
// click can never restart or quit a match in play.
#include <span>

namespace throng {

class PauseMenu {
public:
    enum class Page { Main, Settings };
    enum class Item {
        PlayOn,
        Restart,
        Settings,
        Quit,
        Fullscreen,  // settings: full screen on or off
        ColourBlind, // settings: the alternative team colours
        Volume,      // settings: the next step of the sound volume
        Mute,        // settings: sound off or on
        CrowdDetail, // settings: the next step of how much of the player's crowd is drawn in full
        Back,
    };
    enum class Action {
        None,
        PlayOn,
        Restart,
        Quit,
        ToggleFullscreen,
        ToggleColourBlind,
        NextVolume,
        ToggleMute,
        NextCrowdDetail
    };

    bool shown() const { return shown_; }
    Page page() const { return page_; }
    // Esc / the gamepad's Start: opens the menu, or closes it from either page.
    void toggle();
    void open();
    void close();
    // The items of the page shown, top to bottom; none while hidden.
    std::span<const Item> items() const;
    // What pressing an item does. Only the shown page's items act, and only while shown;
    // Play on, Restart and Quit close the menu.
    Action press(Item item);

private:
    bool shown_ = false;
    Page page_ = Page::Main;
};

} // namespace throng
